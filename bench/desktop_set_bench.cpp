// Setting the wallpaper of a running desktop through the program's backend, as the program does
// it (one backend kept for many sets), against the floor: a bare D-Bus client that keeps one
// connection and makes only the desktop's own call.
//   PlasmaSet / PlasmaFloor   one evaluateScript that writes the image of every desktop
//   XfceSet / XfceFloor       SetProperty of every last-image property under /backdrop
//   LxqtSet / LxqtFloor       pcmanfm-qt's setWallpaper
// Each set takes turns between two bitmaps, ZORIM_BENCH_BITMAP and ZORIM_BENCH_OTHER_BITMAP, so
// that the desktop really changes its picture every time. The session (bus, screen, home) is the
// process's own: bench/desktop_set.sh starts the desktop and picks its two benchmarks.
#include <benchmark/benchmark.h>
#include <gio/gio.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/c_owner.h"
#include "platform/linux/desktops/wallpaper_lxqt.h"
#include "platform/linux/desktops/wallpaper_plasma.h"
#include "platform/linux/desktops/wallpaper_xfce.h"

namespace {

using namespace zorim::platform;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

std::array<std::string, 2> Bitmaps() {
    return {Variable("ZORIM_BENCH_BITMAP"), Variable("ZORIM_BENCH_OTHER_BITMAP")};
}

// The program's set, with the backend kept from one set to the next as the program keeps it.
template <typename Backend>
void SetRepeatedly(benchmark::State& state) {
    Backend wallpaper(Environment::FromProcess());
    const std::array<std::string, 2> bitmaps = Bitmaps();
    std::size_t turn = 0;
    for (auto _ : state) {
        if (!wallpaper.Set(bitmaps[turn++ % 2])) {
            state.SkipWithError("the set failed");
            return;
        }
    }
}

// A bare client of the session bus: one connection, each call synchronous, as a small tool of
// the desktop's own would make it.
class BareClient {
public:
    BareClient() : m_connection(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        if (!m_connection) throw std::runtime_error("no session bus");
    }
    // The reply, or null when the call failed.
    GVariantOwner Call(const char* service, const char* object, const char* interface,
                       const char* method, GVariant* arguments) {
        return GVariantOwner(g_dbus_connection_call_sync(
            m_connection.get(), service, object, interface, method, arguments, nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
    }

private:
    GObjectOwner<GDBusConnection> m_connection;
};

template <typename Call>
void CallRepeatedly(benchmark::State& state, const Call& call) {
    const std::array<std::string, 2> bitmaps = Bitmaps();
    std::size_t turn = 0;
    for (auto _ : state) {
        if (!call(bitmaps[turn++ % 2])) {
            state.SkipWithError("the desktop refused the call");
            return;
        }
    }
}

void PlasmaSet(benchmark::State& state) {
    SetRepeatedly<PlasmaWallpaper>(state);
}
BENCHMARK(PlasmaSet)->Unit(benchmark::kMillisecond);

// The script every guide to a Plasma wallpaper from the command line gives.
void PlasmaFloor(benchmark::State& state) {
    BareClient client;
    CallRepeatedly(state, [&](const std::string& bitmap) {
        const std::string script =
            "var all = desktops();\n"
            "for (var i = 0; i < all.length; i++) {\n"
            "    var d = all[i];\n"
            "    d.wallpaperPlugin = 'org.kde.image';\n"
            "    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
            "    d.writeConfig('Image', 'file://" +
            bitmap + "');\n}\n";
        return client
                   .Call("org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell",
                         "evaluateScript", g_variant_new("(s)", script.c_str()))
                   .get() != nullptr;
    });
}
BENCHMARK(PlasmaFloor)->Unit(benchmark::kMillisecond);

void XfceSet(benchmark::State& state) {
    SetRepeatedly<XfceWallpaper>(state);
}
BENCHMARK(XfceSet)->Unit(benchmark::kMillisecond);

GVariantOwner Xfconf(BareClient& client, const char* method, GVariant* arguments) {
    return client.Call("org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", method, arguments);
}

// The desktop's properties, known beforehand: the floor only writes them.
void XfceFloor(benchmark::State& state) {
    BareClient client;
    std::vector<std::string> properties;
    const GVariantOwner all =
        Xfconf(client, "GetAllProperties", g_variant_new("(ss)", "xfce4-desktop", "/backdrop"));
    if (all) {
        COwner<GVariantIter, g_variant_iter_free> iter;
        g_variant_get(all.get(), "(a{sv})", iter.out());
        const gchar* name = nullptr;
        GVariantOwner value;
        while (g_variant_iter_next(iter.get(), "{&sv}", &name, value.out())) {
            if (g_str_has_suffix(name, "/last-image")) properties.emplace_back(name);
        }
    }
    if (properties.empty()) {
        state.SkipWithError("the desktop stored no backdrop");
        return;
    }
    CallRepeatedly(state, [&](const std::string& bitmap) {
        for (const std::string& property : properties) {
            const GVariantOwner reply =
                Xfconf(client, "SetProperty",
                       g_variant_new("(ssv)", "xfce4-desktop", property.c_str(),
                                     g_variant_new_string(bitmap.c_str())));
            if (!reply) return false;
        }
        return true;
    });
}
BENCHMARK(XfceFloor)->Unit(benchmark::kMillisecond);

void LxqtSet(benchmark::State& state) {
    SetRepeatedly<LxqtWallpaper>(state);
}
BENCHMARK(LxqtSet)->Unit(benchmark::kMillisecond);

void LxqtFloor(benchmark::State& state) {
    BareClient client;
    CallRepeatedly(state, [&](const std::string& bitmap) {
        return client
                   .Call("org.pcmanfm.PCManFM", "/Application", "org.pcmanfm.Application",
                         "setWallpaper", g_variant_new("(ss)", bitmap.c_str(), "stretch"))
                   .get() != nullptr;
    });
}
BENCHMARK(LxqtFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
