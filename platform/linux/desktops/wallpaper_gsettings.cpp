#include "wallpaper_gsettings.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/linux/c_owner.h"
#include "platform/linux/handover/desktop_picture.h"
#include "platform/linux/handover/fresh_links.h"
#include "platform/linux/handover/image_loader.h"
#include "platform/linux/processes/glib_calls.h"

namespace zorim::platform {

namespace {

using SchemaSourceOwner = COwner<GSettingsSchemaSource, g_settings_schema_source_unref>;
using SchemaOwner = COwner<GSettingsSchema, g_settings_schema_unref>;
using SchemaKeyOwner = COwner<GSettingsSchemaKey, g_settings_schema_key_unref>;

// The schema folders in the order GIO searches them: GSETTINGS_SCHEMA_DIR, then the user's data
// folder, then the system's data folders.
std::vector<std::string> SchemaFolders(const Environment& environment) {
    std::vector<std::string> folders = SplitList(environment.Get("GSETTINGS_SCHEMA_DIR"));
    folders.push_back(DataFolder(environment) + "/glib-2.0/schemas");
    for (const std::string& folder : SystemDataFolders(environment)) {
        folders.push_back(folder + "/glib-2.0/schemas");
    }
    return folders;
}

// A chain of schema sources over the folders, the first folder searched first; null when no
// folder holds compiled schemas.
SchemaSourceOwner NewSchemaSource(const Environment& environment) {
    const std::vector<std::string> folders = SchemaFolders(environment);
    SchemaSourceOwner source;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::error_code error;
        if (!std::filesystem::exists(*folder + "/gschemas.compiled", error)) continue;
        // The new source holds its own reference to the one it falls back on.
        GSettingsSchemaSource* next = g_settings_schema_source_new_from_directory(
            folder->c_str(), source.get(), TRUE, nullptr);
        if (next != nullptr) source.reset(next);
    }
    return source;
}

// The schema of that id, or null where no schema folder holds it.
SchemaOwner LookUpSchema(const Environment& environment, const std::string& id) {
    const SchemaSourceOwner source = NewSchemaSource(environment);
    if (!source) return {};
    return SchemaOwner(g_settings_schema_source_lookup(source.get(), id.c_str(), TRUE));
}

bool HasStringKey(GSettingsSchema* schema, const char* name) {
    if (!g_settings_schema_has_key(schema, name)) return false;
    const SchemaKeyOwner key(g_settings_schema_get_key(schema, name));
    return g_variant_type_equal(g_settings_schema_key_get_value_type(key.get()),
                                G_VARIANT_TYPE_STRING);
}

bool InRange(GSettingsSchema* schema, const char* name, const char* value) {
    const SchemaKeyOwner key(g_settings_schema_get_key(schema, name));
    const GVariantOwner variant(g_variant_ref_sink(g_variant_new_string(value)));
    return g_settings_schema_key_range_check(key.get(), variant.get());
}

std::string GetString(GSettings* settings, const char* key) {
    const GTextOwner value(g_settings_get_string(settings, key));
    return value ? value.get() : "";
}

}  // namespace

struct GSettingsWallpaper::State {
    State(GSettingsFamily f, Drawer d, const Environment& environment)
        : family(f),
          bus(environment),
          drawer(d, environment),
          pictures(environment),
          links(WallpaperCacheFolder(environment)) {}

    GSettingsFamily family;
    SessionBus bus;
    WallpaperDrawer drawer;
    DesktopPictures pictures;
    std::optional<FreshLinks> links;  // only for a desktop that caches by path
    std::string schemaId;
    std::vector<const char*> keys;  // written with each wallpaper; the first is read back
    bool hasOptions = false;
    std::string problem;  // why every wallpaper is refused; empty when the settings are usable
    std::string keyfile;  // the keyfile backend's file, or empty for the session's backend
    // Freed in the reverse order: the settings before the backend and schema they were made of.
    SchemaOwner schema;
    GObjectOwner<GSettingsBackend> backend;
    GObjectOwner<GSettings> settings;
};

GSettingsWallpaper::GSettingsWallpaper(GSettingsFamily family, std::string name, Drawer drawer,
                                       const Environment& environment, Caching caching)
    : m_name(std::move(name)), m_state(std::make_unique<State>(family, drawer, environment)) {
    State& state = *m_state;
    // A converted copy has a fresh name already: links are made only for bitmaps handed over.
    if (caching != Caching::ByPath || !ImageLoaderReadsBmp(environment)) state.links.reset();
    const char* mainKey = family == GSettingsFamily::Mate ? "picture-filename" : "picture-uri";
    state.schemaId = family == GSettingsFamily::Gnome      ? "org.gnome.desktop.background"
                     : family == GSettingsFamily::Cinnamon ? "org.cinnamon.desktop.background"
                                                           : "org.mate.background";

    // A schema or key that is missing would abort the process inside GIO, so each is looked up
    // before the settings are opened, and a missing one turns into refusals.
    SchemaOwner found = LookUpSchema(environment, state.schemaId);
    if (!found) {
        state.problem = "the settings schema " + state.schemaId + " is not installed";
        return;
    }
    if (!HasStringKey(found.get(), mainKey)) {
        state.problem =
            "the settings schema " + state.schemaId + " has no text key " + std::string(mainKey);
        return;
    }
    state.schema = std::move(found);
    GSettingsSchema* schema = state.schema.get();
    state.keys.push_back(mainKey);
    // With a dark style the desktop shows the dark key's picture: it changes too, or the
    // wallpaper would not change at all for the user.
    if (family == GSettingsFamily::Gnome && HasStringKey(schema, "picture-uri-dark")) {
        state.keys.push_back("picture-uri-dark");
    }
    state.hasOptions =
        HasStringKey(schema, "picture-options") && InRange(schema, "picture-options", "zoom");

    const std::string backendName = environment.Get("GSETTINGS_BACKEND");
    if (backendName == "keyfile") {
        state.keyfile = ConfigFolder(environment) + "/glib-2.0/settings/keyfile";
    } else if (backendName == "memory") {
        state.problem = "GSettings keeps its settings only in memory here (no settings backend)";
    } else {
        // GIO falls back to settings kept in memory when no real backend is installed: a
        // wallpaper written there would read back fine and never reach the desktop.
        state.backend.reset(G_SETTINGS_BACKEND(g_object_ref(g_settings_backend_get_default())));
        const char* type = G_OBJECT_TYPE_NAME(state.backend.get());
        if (std::strcmp(type, "GMemorySettingsBackend") == 0 ||
            std::strcmp(type, "GNullSettingsBackend") == 0) {
            state.problem =
                "GSettings keeps its settings only in memory here (no settings backend)";
        }
    }
}

GSettingsWallpaper::~GSettingsWallpaper() = default;

std::string GSettingsWallpaper::Describe() const {
    const State& state = *m_state;
    if (!state.problem.empty()) {
        return m_name + " (every wallpaper will be refused: " + state.problem + ")";
    }
    std::string keys;
    for (const char* key : state.keys) keys += (keys.empty() ? "" : ", ") + std::string(key);
    const std::string pictures =
        state.links ? "each bitmap is handed over under a fresh name in " + state.links->folder()
                    : state.pictures.Describe();
    const std::string drawer = state.drawer.Name();
    return m_name + " (GSettings " + state.schemaId + ": " + keys +
           (drawer.empty() ? "" : ", drawn by " + drawer) + "; " + pictures + ")";
}

bool GSettingsWallpaper::Open() {
    State& state = *m_state;
    if (!state.problem.empty()) return false;
    if (state.settings) return true;
    // Opened by the first call rather than at construction: the keyfile backend watches its file
    // from the thread that creates it, and that is the thread that makes every call.
    if (!state.keyfile.empty()) {
        state.backend.reset(g_keyfile_settings_backend_new(state.keyfile.c_str(), "/", nullptr));
    }
    state.settings.reset(g_settings_new_full(state.schema.get(), state.backend.get(), nullptr));
    // The keys of one wallpaper go to the backend together, in one write of its store.
    g_settings_delay(state.settings.get());
    return true;
}

bool GSettingsWallpaper::Set(const std::string& path) {
    const GLibCalls calls;
    State& state = *m_state;
    if (!Open()) return false;
    // Asked first, so that no copy is made for a picture nobody would show.
    if (const std::optional<std::string> missing = state.drawer.Missing(state.bus)) {
        std::fprintf(stderr, "zorim: %s: %s\n", m_name.c_str(), missing->c_str());
        return false;
    }

    std::string value;  // the empty value asks the desktop for no picture
    std::optional<DesktopPictures::Picture> picture;
    std::optional<PendingLink> link;  // the picture, for a desktop that caches by path
    if (!path.empty()) {
        const bool plainPath = state.family == GSettingsFamily::Mate;
        // A GSettings text must be UTF-8: a URI escapes any name, a plain path must be UTF-8.
        // GNOME Shell takes the URI of a name that is not UTF-8 and then fails in its JavaScript
        // while loading it, leaving the old picture on screen: it gets a copy of a UTF-8 name.
        const bool utf8Names = plainPath || state.family == GSettingsFamily::Gnome;
        if (state.links) {
            link.emplace(*state.links, path);
            if (!*link) return false;
            // The link is no copy of the desktop pictures': PendingLink removes it unless kept.
            picture = DesktopPictures::Picture{**link, false};
        } else {
            picture = state.pictures.For(
                path, utf8Names ? DesktopPictures::Names::Utf8 : DesktopPictures::Names::AnyBytes);
        }
        if (!picture) return false;
        if (plainPath) {
            value = picture->path;
        } else {
            const GTextOwner uri(g_filename_to_uri(picture->path.c_str(), nullptr, nullptr));
            if (!uri) {
                state.pictures.Refused(*picture);
                return false;
            }
            value = uri.get();
        }
    }

    bool written = true;
    for (const char* key : state.keys) {
        written = g_settings_set_string(state.settings.get(), key, value.c_str()) && written;
    }
    // "none" shows no picture at all; every other placement is the user's choice and stays.
    if (written && !value.empty() && state.hasOptions &&
        GetString(state.settings.get(), "picture-options") == "none") {
        g_settings_set_string(state.settings.get(), "picture-options", "zoom");
    }
    g_settings_apply(state.settings.get());
    g_settings_sync();
    // The keys went in one write, all or none: the first tells for all.
    written = written && GetString(state.settings.get(), state.keys.front()) == value;
    if (!written && picture) state.pictures.Refused(*picture);
    if (written && link) link->Keep();
    return written;
}

std::optional<std::string> GSettingsWallpaper::Current() {
    const GLibCalls calls;
    State& state = *m_state;
    if (!Open()) return std::nullopt;
    const std::string value = GetString(state.settings.get(), state.keys.front());
    if (value.empty()) return "";  // no picture set
    if (state.family == GSettingsFamily::Mate) return state.pictures.Original(value);
    const GTextOwner file(g_filename_from_uri(value.c_str(), nullptr, nullptr));
    if (!file) return std::nullopt;  // not a local file
    if (state.links) return state.links->Original(file.get());
    return state.pictures.Original(file.get());
}

}  // namespace zorim::platform
