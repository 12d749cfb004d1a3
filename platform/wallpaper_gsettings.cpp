#include "wallpaper_gsettings.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "converted_copies.h"

namespace zorim::platform {

namespace {

// Splits a colon-separated list of folders, dropping empty entries.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The schema folders in the order GIO searches them: GSETTINGS_SCHEMA_DIR, then the user's data
// folder, then the system's data folders.
std::vector<std::string> SchemaFolders(const Environment& environment) {
    std::vector<std::string> folders = SplitList(environment.Get("GSETTINGS_SCHEMA_DIR"));
    std::string dataHome = environment.Get("XDG_DATA_HOME");
    if (dataHome.empty() || dataHome.front() != '/') {
        dataHome = environment.Get("HOME") + "/.local/share";
    }
    folders.push_back(dataHome + "/glib-2.0/schemas");
    std::string dataDirs = environment.Get("XDG_DATA_DIRS");
    if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
    for (const std::string& folder : SplitList(dataDirs)) {
        folders.push_back(folder + "/glib-2.0/schemas");
    }
    return folders;
}

// A chain of schema sources over the folders, the first folder searched first; null when no
// folder holds compiled schemas.
GSettingsSchemaSource* NewSchemaSource(const Environment& environment) {
    const std::vector<std::string> folders = SchemaFolders(environment);
    GSettingsSchemaSource* source = nullptr;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::error_code error;
        if (!std::filesystem::exists(*folder + "/gschemas.compiled", error)) continue;
        GSettingsSchemaSource* next =
            g_settings_schema_source_new_from_directory(folder->c_str(), source, TRUE, nullptr);
        if (next == nullptr) continue;
        if (source != nullptr) g_settings_schema_source_unref(source);
        source = next;
    }
    return source;
}

bool HasStringKey(GSettingsSchema* schema, const char* name) {
    if (!g_settings_schema_has_key(schema, name)) return false;
    GSettingsSchemaKey* key = g_settings_schema_get_key(schema, name);
    const bool isString =
        g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_STRING);
    g_settings_schema_key_unref(key);
    return isString;
}

bool InRange(GSettingsSchema* schema, const char* name, const char* value) {
    GSettingsSchemaKey* key = g_settings_schema_get_key(schema, name);
    GVariant* variant = g_variant_ref_sink(g_variant_new_string(value));
    const bool inRange = g_settings_schema_key_range_check(key, variant);
    g_variant_unref(variant);
    g_settings_schema_key_unref(key);
    return inRange;
}

std::string GetString(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    std::string text = value != nullptr ? value : "";
    g_free(value);
    return text;
}

}  // namespace

struct GSettingsWallpaper::State {
    GSettingsFamily family;
    ConvertedCopies copies;
    std::string schemaId;
    std::vector<const char*> keys;  // written with each wallpaper; the first is read back
    bool hasOptions = false;
    std::string problem;  // why every wallpaper is refused; empty when the settings are usable
    GSettingsBackend* backend = nullptr;
    GSettings* settings = nullptr;
};

GSettingsWallpaper::GSettingsWallpaper(GSettingsFamily family, std::string name,
                                       const Environment& environment)
    : m_name(std::move(name)),
      m_state(new State{family,
                        ConvertedCopies(CacheFolder(environment) + "/zorim/wallpapers"),
                        "",
                        {},
                        false,
                        "",
                        nullptr,
                        nullptr}) {
    State& state = *m_state;
    const char* mainKey = family == GSettingsFamily::Mate ? "picture-filename" : "picture-uri";
    state.schemaId = family == GSettingsFamily::Gnome      ? "org.gnome.desktop.background"
                     : family == GSettingsFamily::Cinnamon ? "org.cinnamon.desktop.background"
                                                           : "org.mate.background";

    // A schema or key that is missing would abort the process inside GIO, so each is looked up
    // before the settings are opened, and a missing one turns into refusals.
    GSettingsSchemaSource* source = NewSchemaSource(environment);
    GSettingsSchema* schema =
        source != nullptr ? g_settings_schema_source_lookup(source, state.schemaId.c_str(), TRUE)
                          : nullptr;
    if (source != nullptr) g_settings_schema_source_unref(source);
    if (schema == nullptr) {
        state.problem = "the settings schema " + state.schemaId + " is not installed";
        return;
    }
    if (!HasStringKey(schema, mainKey)) {
        state.problem =
            "the settings schema " + state.schemaId + " has no text key " + std::string(mainKey);
        g_settings_schema_unref(schema);
        return;
    }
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
        const std::string file = ConfigFolder(environment) + "/glib-2.0/settings/keyfile";
        state.backend = g_keyfile_settings_backend_new(file.c_str(), "/", nullptr);
    } else if (backendName == "memory") {
        state.backend = g_memory_settings_backend_new();
    } else {
        state.backend = G_SETTINGS_BACKEND(g_object_ref(g_settings_backend_get_default()));
    }
    // GIO falls back to settings kept in memory when no real backend is installed: a wallpaper
    // written there would read back fine and never reach the desktop.
    const char* type = G_OBJECT_TYPE_NAME(state.backend);
    if (std::strcmp(type, "GMemorySettingsBackend") == 0 ||
        std::strcmp(type, "GNullSettingsBackend") == 0) {
        state.problem = "GSettings keeps its settings only in memory here (no settings backend)";
    }
    state.settings = g_settings_new_full(schema, state.backend, nullptr);
    g_settings_schema_unref(schema);
}

GSettingsWallpaper::~GSettingsWallpaper() {
    if (m_state->settings != nullptr) g_object_unref(m_state->settings);
    if (m_state->backend != nullptr) g_object_unref(m_state->backend);
}

std::string GSettingsWallpaper::Describe() const {
    const State& state = *m_state;
    if (!state.problem.empty()) {
        return m_name + " (every wallpaper will be refused: " + state.problem + ")";
    }
    std::string keys;
    for (const char* key : state.keys) keys += (keys.empty() ? "" : ", ") + std::string(key);
    return m_name + " (GSettings " + state.schemaId + ": " + keys +
           "; bitmaps are set as PNG copies in " + state.copies.folder() + ")";
}

bool GSettingsWallpaper::Set(const std::string& path) {
    State& state = *m_state;
    if (!state.problem.empty()) return false;

    std::string value;  // the empty value asks the desktop for no picture
    std::optional<std::string> copy;
    if (!path.empty()) {
        copy = state.copies.Make(path);
        if (!copy) return false;
        if (state.family == GSettingsFamily::Mate) {
            // A GSettings text must be UTF-8; the copy's name is, unless the cache folder is not.
            if (!g_utf8_validate(copy->c_str(), -1, nullptr)) {
                state.copies.Discard(*copy);
                return false;
            }
            value = *copy;
        } else {
            gchar* uri = g_filename_to_uri(copy->c_str(), nullptr, nullptr);
            if (uri == nullptr) {
                state.copies.Discard(*copy);
                return false;
            }
            value = uri;
            g_free(uri);
        }
    }

    bool written = true;
    for (const char* key : state.keys) {
        written = g_settings_set_string(state.settings, key, value.c_str()) && written;
    }
    // "none" shows no picture at all; every other placement is the user's choice and stays.
    if (written && !value.empty() && state.hasOptions &&
        GetString(state.settings, "picture-options") == "none") {
        g_settings_set_string(state.settings, "picture-options", "zoom");
    }
    g_settings_sync();
    for (const char* key : state.keys) {
        written = written && GetString(state.settings, key) == value;
    }
    if (copy) {
        if (!written) {
            state.copies.Discard(*copy);
        } else {
            state.copies.Prune();
        }
    }
    return written;
}

std::optional<std::string> GSettingsWallpaper::Current() {
    State& state = *m_state;
    if (!state.problem.empty()) return std::nullopt;
    const std::string value = GetString(state.settings, state.keys.front());
    if (value.empty()) return "";  // no picture set
    if (state.family == GSettingsFamily::Mate) return state.copies.Original(value);
    gchar* file = g_filename_from_uri(value.c_str(), nullptr, nullptr);
    if (file == nullptr) return std::nullopt;  // not a local file
    std::string path = file;
    g_free(file);
    return state.copies.Original(path);
}

}  // namespace zorim::platform
