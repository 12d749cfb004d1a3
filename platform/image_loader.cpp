#include "image_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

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
    // A named pipe or a device in a bitmap's place would hold the reader up, or worse.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    int width = 0;
    int height = 0;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
    if (format == nullptr || width <= 0 || height <= 0) return false;
    gchar* name = gdk_pixbuf_format_get_name(format);
    const bool bmp = name != nullptr && std::strcmp(name, "bmp") == 0;
    g_free(name);
    return bmp;
}

}  // namespace zorim::platform
