#include "wallpaper_plasma.h"

#include <cstdio>

#include "plasma_script_literal.h"
#include "platform/linux/c_owner.h"
#include "platform/linux/processes/glib_calls.h"

namespace zorim::platform {

namespace {

constexpr const char* kService = "org.kde.plasmashell";
constexpr const char* kObject = "/PlasmaShell";
constexpr const char* kInterface = "org.kde.PlasmaShell";

// Selects the image plugin's settings on desktop `d`; shared by both scripts.
constexpr const char* kSelectImageSettings =
    "d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];";

constexpr const char* kReadScript =
    "var all = desktops();\n"
    "if (all.length > 0) {\n"
    "    var d = all[0];\n"
    "    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
    "    print('image:' + d.readConfig('Image', ''));\n"
    "}\n";

// The URL Plasma expects for a local file; names are percent-encoded bytes, so any file name
// gives an ASCII URL.
std::optional<std::string> FileUrl(const std::string& path) {
    const GTextOwner uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!uri) return std::nullopt;
    return uri.get();
}

// The path a picture setting names: a file URL, or a plain path as older settings hold.
std::optional<std::string> PathOfSetting(const std::string& value) {
    if (value.empty() || value.front() == '/') return value;
    const GTextOwner file(g_filename_from_uri(value.c_str(), nullptr, nullptr));
    if (!file) return std::nullopt;  // not a local file
    return file.get();
}

// What a script printed after "image:", without the line end print() adds.
std::optional<std::string> PrintedImage(const std::string& output) {
    const std::string marker = "image:";
    const std::size_t start = output.find(marker);
    if (start == std::string::npos) return std::nullopt;
    std::string value = output.substr(start + marker.size());
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

}  // namespace

std::optional<std::string> PlasmaSetScript(const std::string& url) {
    const std::optional<std::string> literal = PlasmaScriptLiteral(url);
    if (!literal) return std::nullopt;
    return "var image = " + *literal +
           ";\n"
           "var all = desktops();\n"
           "for (var i = 0; i < all.length; i++) {\n"
           "    var d = all[i];\n"
           "    d.wallpaperPlugin = 'org.kde.image';\n"
           "    " +
           kSelectImageSettings +
           "\n"
           "    d.writeConfig('Image', image);\n"
           "}\n"
           "if (all.length > 0) {\n"
           "    var d = all[0];\n"
           "    " +
           kSelectImageSettings +
           "\n"
           "    print('image:' + d.readConfig('Image', ''));\n"
           "}\n";
}

PlasmaWallpaper::PlasmaWallpaper(const Environment& environment)
    : m_bus(environment), m_links(WallpaperCacheFolder(environment)) {}

std::string PlasmaWallpaper::Describe() const {
    return "KDE Plasma (a desktop script through org.kde.plasmashell sets the image on every "
           "desktop; each bitmap is handed over under a fresh name in " +
           m_links.folder() + ")";
}

std::optional<std::string> PlasmaWallpaper::Evaluate(const std::string& script) {
    const GVariantOwner reply(m_bus.Call(kService, kObject, kInterface, "evaluateScript",
                                         g_variant_new("(s)", script.c_str()),
                                         G_VARIANT_TYPE("(s)")));
    if (!reply) {
        std::fprintf(stderr, "zorim: KDE Plasma: %s\n", m_bus.problem().c_str());
        return std::nullopt;
    }
    const gchar* printed = nullptr;
    g_variant_get(reply.get(), "(&s)", &printed);
    return printed;
}

bool PlasmaWallpaper::Set(const std::string& path) {
    const GLibCalls calls;
    std::string url;  // the empty picture gives the desktop's own default
    std::optional<PendingLink> link;
    if (!path.empty()) {
        link.emplace(m_links, path);
        if (!*link) return false;
        const std::optional<std::string> linkUrl = FileUrl(**link);
        if (!linkUrl) return false;
        url = *linkUrl;
    }
    const std::optional<std::string> script = PlasmaSetScript(url);
    const std::optional<std::string> output =
        script ? Evaluate(*script) : std::optional<std::string>();
    // No desktop (nothing printed) or a picture that did not stick is no success.
    const bool done = output && PrintedImage(*output) == url;
    if (link && done) link->Keep();
    return done;
}

std::optional<std::string> PlasmaWallpaper::Current() {
    const GLibCalls calls;
    const std::optional<std::string> output = Evaluate(kReadScript);
    if (!output) return std::nullopt;
    const std::optional<std::string> image = PrintedImage(*output);
    if (!image) return std::nullopt;  // the shell has no desktop yet
    const std::optional<std::string> path = PathOfSetting(*image);
    if (!path) return std::nullopt;
    return m_links.Original(*path);
}

}  // namespace zorim::platform
