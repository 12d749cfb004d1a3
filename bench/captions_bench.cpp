// Loading the largest caption file the table takes (32,760 lines) against the floor of any
// loader: reading the same file line by line into strings with std::getline. The same reading
// through the platform's line reader, which the loader uses, is measured beside it.
// Also the lookup of the last row's name, the longest walk through the table.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/temporary_home.h"
#include "platform/posix/linux_system.h"
#include "platform/posix/wallpaper_builtin.h"
#include "rotation/rotation.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 32'760;

// A private home with a program folder that holds the caption file, removed at exit.
class Workspace {
public:
    Workspace() {
        fs::create_directories(program());

        // Names as a camera gives them; captions of some forty characters, every fourth with
        // accents, as a user writes them.
        std::ofstream out(captionFile(), std::ios::binary);
        char line[128];
        for (int i = 0; i < kLines; ++i) {
            std::snprintf(line, sizeof line, "IMG_%05d.bmp\t%s %d, seen from the north shore\n", i,
                          i % 4 == 0 ? "Été au lac" : "Evening over the lake", i);
            out << line;
        }
    }

    fs::path program() const { return m_home.path() / "program"; }
    fs::path captionFile() const { return program() / "zorim.txt"; }
    zorim::platform::Environment environment() const { return m_home.environment(); }

private:
    zorim::bench::TemporaryHome m_home;
};

Workspace* workspace = nullptr;

// The real system, with the program's folder moved to the workspace.
class BenchSystem : public zorim::platform::LinuxSystem {
public:
    explicit BenchSystem(const zorim::platform::Environment& environment)
        : LinuxSystem(environment,
                      std::make_unique<zorim::platform::BuiltinWallpaper>(environment)) {}
    std::string AppPath() override { return workspace->program().string(); }
};

// A window that shows nothing; any message means the loading failed, which is not what is
// measured.
class SilentView : public zorim::MainView {
public:
    int Value(zorim::CheckBox) const override { return 0; }
    void SetValue(zorim::CheckBox, int) override {}
    std::string Text(zorim::TextBox) const override { return {}; }
    void SetText(zorim::TextBox, const std::string& text) override { caption = text; }
    void SetCaption(zorim::Label, const std::string&) override {}
    void SetTitle(const std::string&) override {}
    void Repaint() override {}
    void MsgBox(const std::string& text) override { failure = text; }

    std::string caption;
    std::string failure;
};

void LoadCaptions(benchmark::State& state) {
    BenchSystem system(workspace->environment());
    SilentView view;
    for (auto _ : state) {
        zorim::Rotation rotation(system, view);
        rotation.LoadCaptions();
        if (!view.failure.empty() || rotation.state().CaptionTable.size() != kLines + 1) {
            state.SkipWithError(view.failure.empty() ? "rows missing" : view.failure.c_str());
            break;
        }
        benchmark::DoNotOptimize(rotation.state().CaptionTable.data());
    }
}

void ReadLines(benchmark::State& state) {
    for (auto _ : state) {
        zorim::platform::TextFile file(workspace->captionFile());
        std::vector<std::string> lines;
        while (!file.AtEnd()) lines.push_back(file.ReadLine());
        if (lines.size() != kLines) {
            state.SkipWithError("lines missing");
            break;
        }
        benchmark::DoNotOptimize(lines.data());
    }
}

void ReadLinesIostream(benchmark::State& state) {
    const fs::path path = workspace->captionFile();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        if (lines.size() != kLines) {
            state.SkipWithError("lines missing");
            break;
        }
        benchmark::DoNotOptimize(lines.data());
    }
}

void ShowCaptionOfTheLastRow(benchmark::State& state) {
    BenchSystem system(workspace->environment());
    SilentView view;
    zorim::Rotation rotation(system, view);
    rotation.LoadCaptions();
    const std::string name = "img_32759.bmp";
    rotation.ShowCaption(name);
    if (view.caption.rfind("Evening", 0) != 0) {
        state.SkipWithError(("no caption found: " + view.caption).c_str());
        return;
    }
    for (auto _ : state) {
        rotation.ShowCaption(name);
        benchmark::DoNotOptimize(view.caption.data());
    }
}

BENCHMARK(LoadCaptions)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLines)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLinesIostream)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowCaptionOfTheLastRow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Freed memory stays with the process from one repetition to the next. Otherwise the
    // allocator hands the table's megabytes back to the kernel after some repetitions and not
    // after others, and faulting them in again, which costs far more on a virtual machine than
    // the work itself, would decide the figures.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Workspace files;
    workspace = &files;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
