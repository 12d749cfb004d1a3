// The folder dialog's count of a folder of 10,000 bitmaps among 2,000 other files, against the
// floor of any count: one pass of readdir over the same folder, matching the names by hand.
// Also opening a folder of 2,000 subfolders in the directory list, reported as a figure.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <strings.h>

#include <QApplication>
#include <QLabel>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/directory_list.h"
#include "app/frmMain.h"
#include "app/frmSelectPath.h"
#include "bench/temporary_home.h"
#include "platform/posix/linux_system.h"
#include "platform/posix/wallpaper_builtin.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBitmaps = 10'000;
constexpr int kOthers = 2'000;
constexpr int kSubfolders = 2'000;

// A private home with the two folders, removed at exit.
class Workspace {
public:
    Workspace() {
        fs::create_directories(bitmaps());
        for (int i = 0; i < kBitmaps; ++i) {
            std::ofstream(bitmaps() / ("IMG_" + std::to_string(i) + (i % 2 ? ".bmp" : ".BMP")));
        }
        for (int i = 0; i < kOthers; ++i) {
            std::ofstream(bitmaps() / ("IMG_" + std::to_string(i) + ".jpg"));
        }
        for (int i = 0; i < kSubfolders; ++i) {
            fs::create_directories(folders() / ("Album " + std::to_string(i)));
        }
    }

    fs::path bitmaps() const { return m_home.path() / "bitmaps"; }
    fs::path folders() const { return m_home.path() / "folders"; }
    fs::path settingsFile() const { return m_home.config() / "Zorim.INI"; }
    zorim::platform::Environment environment() const { return m_home.environment(); }

private:
    zorim::bench::TemporaryHome m_home;
};

Workspace* workspace = nullptr;

void CountHowManyBitmaps(benchmark::State& state) {
    const zorim::platform::Environment environment = workspace->environment();
    zorim::platform::LinuxSystem system(
        environment, std::make_unique<zorim::platform::BuiltinWallpaper>(environment));
    zorim::app::frmMain window(system);
    std::ofstream(workspace->settingsFile())
        << "[Settings]\nBitmapPath=" << workspace->bitmaps().string() << "/\n";
    window.Form_Load();
    window.cmdSetPath_Click();
    zorim::app::frmSelectPath* dialog = window.selectPathDialog();
    const QString expected = QString::number(kBitmaps) + QStringLiteral(" bitmaps found.");
    if (dialog->findChild<QLabel*>(QStringLiteral("lblHowManyFiles"))->text() != expected) {
        state.SkipWithError("the count is wrong");
        return;
    }
    for (auto _ : state) dialog->CountHowManyBitmaps();
    dialog->hide();
}

// One readdir pass that counts regular files ending in ".bmp" in any case.
void ReaddirFloor(benchmark::State& state) {
    const std::string folder = workspace->bitmaps().string();
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.c_str());
        int count = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::size_t length = std::strlen(entry->d_name);
            if (entry->d_type == DT_REG && length >= 4 &&
                ::strcasecmp(entry->d_name + length - 4, ".bmp") == 0) {
                ++count;
            }
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}

// Opening the folder: its path from the root, its 2,000 subfolders read, sorted and listed.
void OpenFolderOfSubfolders(benchmark::State& state) {
    zorim::app::DirectoryList list;
    const std::string folder = workspace->folders().string();
    for (auto _ : state) {
        list.SetPath("/");
        list.SetPath(folder);
    }
}

BENCHMARK(CountHowManyBitmaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReaddirFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenFolderOfSubfolders)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Workspace space;
    workspace = &space;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
