#include "image_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/linux/c_owner.h"
#include "platform/linux/images/bitmap_image.h"
#include "platform/posix/files.h"

namespace zorim::platform {

namespace {

// The list of formats owns its links, not the formats in them.
using FormatListOwner = COwner<GSList, g_slist_free>;

bool AskLoaderForBmp() {
    const FormatListOwner formats(gdk_pixbuf_get_formats());
    bool found = false;
    for (GSList* item = formats.get(); item != nullptr && !found; item = item->next) {
        auto* format = static_cast<GdkPixbufFormat*>(item->data);
        const GTextOwner name(gdk_pixbuf_format_get_name(format));
        found =
            name && std::strcmp(name.get(), "bmp") == 0 && !gdk_pixbuf_format_is_disabled(format);
    }
    return found;
}

struct HeaderSize {
    int width = 0;
    int height = 0;
};

// The header is all that is wanted: a size of 0 x 0 asks the loader to stop there, before it
// sets aside memory for the pixels.
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* found = static_cast<HeaderSize*>(data);
    found->width = width;
    found->height = height;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

}  // namespace

bool ImageLoaderReadsBmp(const Environment& environment) {
    const std::string forced = environment.Get("ZORIM_IMAGE_LOADER_READS_BMP");
    if (forced == "1") return true;
    if (forced == "0") return false;
    // The loader's modules are installed with the system and do not change during a run.
    static const bool readsBmp = AskLoaderForBmp();
    return readsBmp;
}

bool ImageLoaderTakesBitmap(const std::string& path) {
    // Opened without waiting, and taken only as a regular file: a named pipe or a device in a
    // bitmap's place would hold the reader up, or worse.
    const RegularFile file(path);
    if (!file.open()) return false;
    // The file header and the largest info header (14 + 124 bytes) are all the loader needs.
    unsigned char head[512];
    const ssize_t size = ::pread(file.fd(), head, sizeof head, 0);
    if (size <= 0) return false;

    // Made before the loader, so that it outlives the loader's handler, which writes into it.
    HeaderSize found;
    // The BMP module itself reads the header, as it will for the desktop: asking gdk-pixbuf to
    // guess the file's type first would cost more than the rest of the set.
    const GObjectOwner<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("bmp", nullptr));
    if (!loader) return false;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &found);
    gdk_pixbuf_loader_write(loader.get(), head, static_cast<gsize>(size), nullptr);
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    // A bitmap larger than the program itself takes would cost the desktop as much.
    return found.width > 0 && found.height > 0 &&
           std::int64_t{found.width} * found.height <= kMaxBitmapPixels;
}

}  // namespace zorim::platform
