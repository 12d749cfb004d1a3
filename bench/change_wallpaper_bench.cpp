// One wallpaper change on the largest folder the listing takes (32,760 bitmaps among 1,000 other
// files), with the built-in desktop, against the floor of any such change: reading that folder
// once with readdir, keeping the names that end in ".bmp", and recording the chosen one as the
// built-in desktop must, by replacing a small file atomically (written under a temporary name
// and renamed over the old one).

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "bench/temporary_home.h"
#include "platform/posix/linux_system.h"
#include "platform/posix/wallpaper_builtin.h"
#include "rotation/rotation.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBitmaps = 32'760;
constexpr int kOtherFiles = 1'000;

// A private home with the settings folder and the bitmap folder, removed at exit.
class Workspace {
public:
    Workspace() {
        fs::create_directories(bitmaps());

        // One real bitmap, linked under every name, so that each name is one the desktop takes.
        const fs::path source = m_home.path() / "source.bmp";
        WriteBitmap(source);
        char name[32];
        for (int i = 0; i < kBitmaps; ++i) {
            std::snprintf(name, sizeof name, "p%05d.bmp", i);
            Link(source, bitmaps() / name);
        }
        for (int i = 0; i < kOtherFiles; ++i) {
            std::snprintf(name, sizeof name, "n%04d.%s", i, i % 2 == 0 ? "txt" : "bmpx");
            Link(source, bitmaps() / name);
        }
    }

    fs::path bitmaps() const { return m_home.path() / "bitmaps"; }
    zorim::platform::Environment environment() const { return m_home.environment(); }

private:
    static void Link(const fs::path& from, const fs::path& to) {
        if (::link(from.c_str(), to.c_str()) != 0) {
            throw std::runtime_error("link failed");
        }
    }
    static void WriteBitmap(const fs::path& path) {
        // A 1 x 1, 24-bit bitmap: file header, info header, one padded row.
        static const unsigned char kBitmap[] = {
            'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0, 0,   0, 1, 0,
            0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0, 0,   0, 0, 0,
            0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0,  0, 255, 0};
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(kBitmap), sizeof kBitmap);
    }

    zorim::bench::TemporaryHome m_home;
};

Workspace* workspace = nullptr;

// A window that shows nothing; any message means the change failed, which is not what is measured.
class SilentView : public zorim::MainView {
public:
    int Value(zorim::CheckBox) const override { return 0; }
    void SetValue(zorim::CheckBox, int) override {}
    std::string Text(zorim::TextBox) const override { return {}; }
    void SetText(zorim::TextBox, const std::string&) override {}
    void SetCaption(zorim::Label, const std::string&) override {}
    void SetTitle(const std::string&) override {}
    void Repaint() override {}
    void MsgBox(const std::string& text) override { failure = text; }

    std::string failure;
};

void ChangeWallpaper(benchmark::State& state) {
    const zorim::platform::Environment environment = workspace->environment();
    zorim::platform::LinuxSystem system(
        environment, std::make_unique<zorim::platform::BuiltinWallpaper>(environment));
    SilentView view;
    zorim::RotationState start;
    start.settings.BitmapPath = workspace->bitmaps().string() + "/";
    start.settings.RandomChange = 0;
    zorim::Rotation rotation(system, view, start);

    for (auto _ : state) {
        rotation.ChangeWallpaper();
        if (!view.failure.empty()) {
            state.SkipWithError(view.failure.c_str());
            break;
        }
    }
}

// Writes the record of the wallpaper to a temporary name and renames it over the old record.
bool ReplaceRecord(const std::string& record, const std::string& temporary,
                   const std::string& wallpaper) {
    const std::string text = "[Desktop]\nWallpaper=" + wallpaper + "\n";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written && ::rename(temporary.c_str(), record.c_str()) == 0;
}

void ListFolderAndReplace(benchmark::State& state) {
    const std::string folder = workspace->bitmaps().string() + "/";
    const std::string record = workspace->environment().Get("XDG_CONFIG_HOME") + "/floor.ini";
    const std::string temporary = record + ".new";
    std::string chosen;
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            state.SkipWithError("opendir failed");
            break;
        }
        int matches = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::size_t length = std::strlen(entry->d_name);
            if (length >= 4 && ::strcasecmp(entry->d_name + length - 4, ".bmp") == 0 &&
                ++matches == 1) {
                chosen = entry->d_name;
            }
        }
        ::closedir(dir);
        if (!ReplaceRecord(record, temporary, folder + chosen)) {
            state.SkipWithError("the record could not be replaced");
            break;
        }
    }
}

BENCHMARK(ChangeWallpaper)->Unit(benchmark::kMillisecond);
BENCHMARK(ListFolderAndReplace)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Workspace folder;
    workspace = &folder;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
