#include "wallpaper_xfce.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdio>

#include "platform/linux/c_owner.h"
#include "platform/linux/processes/glib_calls.h"
#include "platform/linux/x11/x11_screen.h"

namespace zorim::platform {

namespace {

constexpr const char* kService = "org.xfce.Xfconf";
constexpr const char* kObject = "/org/xfce/Xfconf";
constexpr const char* kInterface = "org.xfce.Xfconf";
constexpr const char* kChannel = "xfce4-desktop";
constexpr const char* kBackdrop = "/backdrop";

using GVariantIterOwner = COwner<GVariantIter, g_variant_iter_free>;

GVariantOwner Call(SessionBus& bus, const char* method, GVariant* arguments,
                   const GVariantType* replyType) {
    return GVariantOwner(bus.Call(kService, kObject, kInterface, method, arguments, replyType));
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The "last-image" properties of the channel in name order; nothing when the settings daemon
// could not be asked. A channel without any backdrop property gives the empty list.
std::optional<std::vector<std::string>> LastImageProperties(SessionBus& bus) {
    const GVariantOwner reply =
        Call(bus, "GetAllProperties", g_variant_new("(ss)", kChannel, kBackdrop),
             G_VARIANT_TYPE("(a{sv})"));
    if (!reply) {
        // The daemon answers a channel or folder it has never stored with an error of its own;
        // any other error means it could not be reached.
        if (bus.remoteError().find("NotFound") != std::string::npos) {
            return std::vector<std::string>();
        }
        std::fprintf(stderr, "zorim: xfce: %s\n", bus.problem().c_str());
        return std::nullopt;
    }
    std::vector<std::string> names;
    GVariantIterOwner iter;
    g_variant_get(reply.get(), "(a{sv})", iter.out());
    const gchar* name = nullptr;
    // Each entry's value is freed as the next one is read into its place.
    GVariantOwner value;
    while (g_variant_iter_next(iter.get(), "{&sv}", &name, value.out())) {
        if (EndsWith(name, "/last-image")) names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The last-image properties xfdesktop reads for the session's monitors and workspaces. Since 4.20
// it stores none before the user picks a backdrop, so they are named here; a home may meanwhile
// hold older properties (desktop-base brings /backdrop/screen0/monitor0/last-image) that it
// ignores. Nothing when the display cannot be reached.
std::optional<std::vector<std::string>> PropertiesXfdesktopReads(const Environment& environment) {
    const std::optional<MonitorsAndWorkspaces> screen =
        ReadMonitorsAndWorkspaces(environment.Get("DISPLAY"));
    if (!screen) return std::nullopt;
    // A server without RandR is one monitor to GTK, named by its number.
    const std::vector<std::string> connectors =
        screen->connectors.empty() ? std::vector<std::string>{"0"} : screen->connectors;
    std::vector<std::string> properties;
    for (const std::string& connector : connectors) {
        for (int workspace = 0; workspace < screen->workspaces; ++workspace) {
            properties.push_back(std::string(kBackdrop) + "/screen0/monitor" + connector +
                                 "/workspace" + std::to_string(workspace) + "/last-image");
        }
    }
    return properties;
}

}  // namespace

XfceWallpaper::XfceWallpaper(const Environment& environment)
    : m_environment(environment),
      m_bus(environment),
      m_drawer(Drawer::Xfdesktop, environment),
      m_pictures(environment) {}

const std::optional<std::vector<std::string>>& XfceWallpaper::Properties() {
    if (m_properties && m_bus.watching()) return m_properties;
    // The watch comes first, so that no property stored while the list is read goes unheard.
    // Where it cannot be made, the read says why.
    m_bus.Watch(kInterface, kObject, kChannel,
                [this](const char* signal, GVariant* arguments) { Heard(signal, arguments); });
    m_properties = LastImageProperties(m_bus);
    return m_properties;
}

void XfceWallpaper::Heard(const char* signal, GVariant* arguments) {
    if (!m_properties || g_variant_n_children(arguments) < 2) return;
    const GVariantOwner child(g_variant_get_child_value(arguments, 1));
    if (!g_variant_is_of_type(child.get(), G_VARIANT_TYPE_STRING)) return;
    const std::string property = g_variant_get_string(child.get(), nullptr);
    // The echo of each write names a property that is kept already; a new monitor or workspace
    // names one that is not. A removal may be of a whole folder, so any one is taken as news.
    const bool known = std::ranges::find(*m_properties, property) != m_properties->end();
    const bool news = std::string(signal) == "PropertyRemoved" ||
                      (!known && property.starts_with(std::string(kBackdrop) + "/") &&
                       EndsWith(property, "/last-image"));
    if (news) m_properties.reset();
}

std::string XfceWallpaper::Describe() const {
    const std::string properties =
        "xfconf channel xfce4-desktop, the last-image properties under /backdrop";
    return "XFCE (" + properties + ", drawn by " + m_drawer.Name() + "; " + m_pictures.Describe() +
           ")";
}

bool XfceWallpaper::Set(const std::string& path) {
    const GLibCalls calls;
    // The desktop is asked first, so that no copy is made for a desktop that cannot be reached.
    if (const std::optional<std::string> missing = m_drawer.Missing(m_bus)) {
        std::fprintf(stderr, "zorim: xfce: %s\n", missing->c_str());
        return false;
    }
    std::optional<std::vector<std::string>> properties = Properties();
    if (!properties) return false;
    // Those stored are written as they are; those xfdesktop reads are added where missing.
    const std::optional<std::vector<std::string>> read = PropertiesXfdesktopReads(m_environment);
    if (!read) {
        std::fprintf(stderr,
                     "zorim: xfce: the X display \"%s\" cannot be reached to name the monitors "
                     "xfdesktop shows\n",
                     m_environment.Get("DISPLAY").c_str());
        return false;
    }
    for (const std::string& property : *read) {
        if (std::ranges::find(*properties, property) == properties->end()) {
            properties->push_back(property);
        }
    }
    std::sort(properties->begin(), properties->end());

    std::string value;  // the empty value asks the desktop for no picture
    std::optional<DesktopPictures::Picture> picture;
    if (!path.empty()) {
        // A D-Bus text must be UTF-8.
        picture = m_pictures.For(path, DesktopPictures::Names::Utf8);
        if (!picture) return false;
        value = picture->path;
    }
    bool done = true;
    for (const std::string& property : *properties) {
        const GVariantOwner reply = Call(
            m_bus, "SetProperty",
            g_variant_new("(ssv)", kChannel, property.c_str(), g_variant_new_string(value.c_str())),
            nullptr);
        if (!reply) {
            std::fprintf(stderr, "zorim: xfce: %s\n", m_bus.problem().c_str());
            done = false;
        }
    }
    if (done) {
        // The daemon holds each of them now, those a desktop without a backdrop reads included.
        m_properties = std::move(properties);
    } else {
        // What failed may be the daemon's change of its properties: they are read anew.
        m_properties.reset();
        if (picture) m_pictures.Refused(*picture);
    }
    return done;
}

std::optional<std::string> XfceWallpaper::Current() {
    const GLibCalls calls;
    const std::optional<std::vector<std::string>>& properties = Properties();
    if (!properties) return std::nullopt;
    if (properties->empty()) return "";  // no backdrop stored yet
    const std::string first = properties->front();
    const GVariantOwner reply =
        Call(m_bus, "GetProperty", g_variant_new("(ss)", kChannel, first.c_str()),
             G_VARIANT_TYPE("(v)"));
    if (!reply) {
        m_properties.reset();
        return std::nullopt;
    }
    GVariantOwner value;
    g_variant_get(reply.get(), "(v)", value.out());
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return std::nullopt;
    const std::string path = g_variant_get_string(value.get(), nullptr);
    if (path.empty()) return "";
    return m_pictures.Original(path);
}

}  // namespace zorim::platform
