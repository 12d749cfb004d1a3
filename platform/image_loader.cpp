#include "image_loader.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace zorim::platform {

namespace {

bool AskLoaderForBmp() {
    GSList* formats = gdk_pixbuf_get_formats();
    bool found = false;
    for (GSList* item = formats; item != nullptr && !found; item = item->next) {
        auto* format = static_cast<GdkPixbufFormat*>(item->data);
        gchar* name = gdk_pixbuf_format_get_name(format);
        found = name != nullptr && std::strcmp(name, "bmp") == 0 &&
                !gdk_pixbuf_format_is_disabled(format);
        g_free(name);
    }
    g_slist_free(formats);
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    // The file header and the largest info header (14 + 124 bytes) are all the loader needs.
    unsigned char head[512];
    ssize_t size = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) size = ::read(fd, head, sizeof head);
    ::close(fd);
    if (size <= 0) return false;

    // The BMP module itself reads the header, as it will for the desktop: asking gdk-pixbuf to
    // guess the file's type first would cost more than the rest of the set.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
    if (loader == nullptr) return false;
    HeaderSize found;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &found);
    gdk_pixbuf_loader_write(loader, head, static_cast<gsize>(size), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return found.width > 0 && found.height > 0;
}

}  // namespace zorim::platform
