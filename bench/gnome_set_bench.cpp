// Setting a GNOME wallpaper through GSettings' keyfile backend, against the floor of any such
// set: a bare GIO program that writes "picture-uri" with the bitmap's URI and syncs.
//   GioFloor         the bare GIO write
//   GioClientFloor   the same write from a GIO client that keeps its settings open and takes in
//                    what comes to its main context before each write, as a long-running program
//                    must: the keyfile backend's echo of its own previous write included. The
//                    goals are against this floor; GioFloor is kept for the record
//   BitmapItself     the program's set where the image loader reads BMP: the bitmap is handed
//                    over as it is
//   CopyMadeBefore   the program's set where the image loader reads no BMP, of a bitmap that was
//                    set before: its PNG copy is found and handed over again
// The bitmap is ZORIM_BENCH_BITMAP; the screen, if any, is the session's DISPLAY, and the bus the
// session's, on which a stand-in owns GNOME Shell's name (bench/gnome_wallpaper.sh).

#define G_SETTINGS_ENABLE_BACKEND
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/temporary_home.h"
#include "platform/linux/desktops/wallpaper_gsettings.h"

namespace {

using zorim::bench::TemporaryHome;
using zorim::platform::Drawer;
using zorim::platform::Environment;
using zorim::platform::GSettingsFamily;
using zorim::platform::GSettingsWallpaper;

std::string Bitmap() {
    const char* bitmap = std::getenv("ZORIM_BENCH_BITMAP");
    if (bitmap == nullptr) throw std::runtime_error("ZORIM_BENCH_BITMAP is not set");
    return bitmap;
}

Environment SessionOf(const TemporaryHome& home, const char* loaderReadsBmp) {
    Environment environment = home.environment();
    environment.variables["GSETTINGS_BACKEND"] = "keyfile";
    environment.variables["XDG_DATA_DIRS"] = "/usr/share";
    environment.variables["ZORIM_IMAGE_LOADER_READS_BMP"] = loaderReadsBmp;
    // The session's own screen, and its bus, where a stand-in owns GNOME Shell's name.
    for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
        if (const char* value = std::getenv(name)) environment.variables[name] = value;
    }
    return environment;
}

// The bare GIO write of the bitmap's URI, repeated. The client first takes in what came to its
// main context since its last write; the one-shot floor never looks.
void WriteWithGio(benchmark::State& state, bool client) {
    const TemporaryHome home;
    const std::string keyfile = (home.config() / "glib-2.0/settings/keyfile").string();
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GSettingsBackend* backend = g_keyfile_settings_backend_new(keyfile.c_str(), "/", nullptr);
    GSettings* settings = g_settings_new_with_backend("org.gnome.desktop.background", backend);
    const std::string bitmap = Bitmap();
    for (auto _ : state) {
        while (client && g_main_context_iteration(context, FALSE)) {
        }
        gchar* uri = g_filename_to_uri(bitmap.c_str(), nullptr, nullptr);
        g_settings_set_string(settings, "picture-uri", uri);
        g_settings_sync();
        g_free(uri);
    }
    g_object_unref(settings);
    g_object_unref(backend);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void GioFloor(benchmark::State& state) {
    WriteWithGio(state, false);
}
BENCHMARK(GioFloor)->Unit(benchmark::kMicrosecond);

void GioClientFloor(benchmark::State& state) {
    WriteWithGio(state, true);
}
BENCHMARK(GioClientFloor)->Unit(benchmark::kMicrosecond);

void SetRepeatedly(benchmark::State& state, const char* loaderReadsBmp) {
    const TemporaryHome home;
    GSettingsWallpaper wallpaper(GSettingsFamily::Gnome, "GNOME", Drawer::GnomeShell,
                                 SessionOf(home, loaderReadsBmp));
    const std::string bitmap = Bitmap();
    if (!wallpaper.Set(bitmap)) {
        state.SkipWithError("the set failed");
        return;
    }
    for (auto _ : state) {
        if (!wallpaper.Set(bitmap)) state.SkipWithError("the set failed");
    }
}

void BitmapItself(benchmark::State& state) {
    SetRepeatedly(state, "1");
}
BENCHMARK(BitmapItself)->Unit(benchmark::kMicrosecond);

void CopyMadeBefore(benchmark::State& state) {
    SetRepeatedly(state, "0");
}
BENCHMARK(CopyMadeBefore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
