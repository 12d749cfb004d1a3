#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "environment.h"
#include "linux_folders.h"
#include "platform/system.h"
#include "profile_file.h"
#include "wallpaper_backend.h"

namespace zorim::platform {

// The system on Linux: profile files in the XDG settings folder, the wallpaper through the
// desktop's backend, the directory search over the real file system. A desktop's calls run on
// a thread of their own, one at a time, so that a slow desktop or a large bitmap never holds up
// the window; a call that has not ended within the deadline is given up, and the desktop is not
// asked again until it has come back from it. The bitmap folder is listed the same way, on a
// thread of its own and within the same deadline, since it may be on a share or a disk that
// stops answering.
class LinuxSystem : public System {
public:
    static constexpr std::chrono::seconds kDesktopDeadline{5};
    // Listings given up at their deadline that may still hold a thread each; past this many, the
    // file system is not asked again until one has come back.
    static constexpr std::size_t kMostFileCallsGivenUp = 4;

    LinuxSystem(const Environment& environment, std::unique_ptr<WallpaperBackend> wallpaper);
    // Waits for a wallpaper call under way, within the deadline, then ends the desktop thread.
    ~LinuxSystem() override;
    LinuxSystem(const LinuxSystem&) = delete;
    LinuxSystem& operator=(const LinuxSystem&) = delete;

    std::int32_t GetPrivateProfileIntA(const std::string& section, const std::string& key,
                                       std::int32_t defaultValue, const std::string& file) override;
    std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                         const std::string& defaultValue,
                                         const std::string& file) override;
    ProfileWriteResult WritePrivateProfileStrings(
        const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries,
        const std::string& file) override;
    std::string GetProfileStringA(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) override;
    int SystemParametersInfoA(unsigned action, unsigned parameter, const std::string& value,
                              unsigned flags) override;
    bool IsSystemWallpaper(const std::string& path) override;
    std::string Dir(const std::string& pattern) override;
    std::string Dir() override;
    std::unique_ptr<TextFile> OpenForInput(const std::string& path) override;
    std::string AppPath() override;
    // $XDG_CONFIG_HOME, then each of $XDG_CONFIG_DIRS, then the program's folder.
    std::string CaptionFile(const std::string& name) override;
    std::string PathSeparator() override { return "/"; }
    std::string DefaultBitmapFolder() override;
    Folders& folders() override { return m_waitedFolders; }
    void Randomize() override;
    double Rnd() override;
    void End() override;
    void SetWaiter(Waiter waiter) override;
    void StopDesktopCalls() override;

    WallpaperBackend& wallpaper() { return *m_wallpaper; }
    // Where a profile file named `file` lives.
    std::filesystem::path ProfilePath(const std::string& file) const;

private:
    // The profile file named `file`, for reading; one that cannot be read is said once on
    // standard error and then reads as a missing file, so that the defaults apply.
    ProfileFile ProfileForReading(const std::string& file);

    // Runs the work on the desktop thread and waits for it to end; false when it was not run, or
    // given up at its deadline (said on standard error).
    bool OnDesktopThread(std::function<void(WallpaperBackend&)> work);
    // Runs the work on a thread of its own and waits for it as for a desktop call; false when it
    // was given up at its deadline or not run, said on standard error with `what` it was doing.
    // What the work raises is raised here.
    bool OnFileThread(std::function<void()> work, const std::string& what);
    // The same for work that gives a result: the result, or nothing when it was given up.
    template <typename Result>
    std::optional<Result> OnFileThreadFor(std::function<Result()> work, const std::string& what) {
        auto result = std::make_shared<std::optional<Result>>();
        if (!OnFileThread([work = std::move(work), result] { *result = work(); }, what)) {
            return std::nullopt;
        }
        return std::move(*result);
    }
    std::chrono::steady_clock::time_point DeadlineFromNow() const;
    // True while a call given up at its deadline still holds the desktop thread.
    bool DesktopStuck() const;

    class DesktopThread;
    // The folder dialog's folders and drives, each call that reads a disk waited for as a
    // listing is: a share that stops answering holds the dialog up no longer than the deadline.
    class WaitedFolders : public Folders {
    public:
        explicit WaitedFolders(LinuxSystem& system) : m_system(system) {}
        std::string CurrentFolder() override { return m_folders.CurrentFolder(); }
        // Raises 68 when the folder's disk did not answer in time.
        std::string FullFolderPath(const std::string& path) override;
        std::vector<std::string> SubFolders(const std::string& folder) override;
        std::vector<std::string> Drives() override { return m_folders.Drives(); }
        std::string DriveOf(const std::string& folder) override {
            return m_folders.DriveOf(folder);
        }
        std::string DriveProblem(const std::string& drive) override;

    private:
        LinuxSystem& m_system;
        LinuxFolders m_folders;
    };

    Environment m_environment;
    std::unique_ptr<WallpaperBackend> m_wallpaper;
    // The one thread that makes every call of the wallpaper backend, started by the first.
    std::unique_ptr<DesktopThread> m_desktop;
    std::shared_ptr<PendingCall> m_givenUp;  // the last call given up at its deadline
    // The current wallpaper as the desktop last gave it, until the next call of the desktop.
    std::optional<std::string> m_currentRead;
    bool m_desktopStopped = false;
    Waiter m_waiter;
    std::vector<std::shared_ptr<PendingCall>> m_fileCallsGivenUp;
    // The matches of the last search, handed out one by one.
    std::vector<std::string> m_found;
    std::size_t m_nextFound = 0;
    WaitedFolders m_waitedFolders{*this};
    std::mt19937_64 m_random;
    std::set<std::string> m_reportedUnreadable;
};

}  // namespace zorim::platform
