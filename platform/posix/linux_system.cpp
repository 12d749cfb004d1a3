#include "linux_system.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "directory_search.h"
#include "files.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace zorim::platform {

namespace fs = std::filesystem;

namespace {

// XDG_PICTURES_DIR="$HOME/Pictures" as xdg-user-dirs writes it; only "$HOME" is expanded there.
std::optional<fs::path> ConfiguredPicturesFolder(const fs::path& userDirs, const fs::path& home) {
    // A pipe or a device in the file's place would hold up the start or never end.
    if (!RegularFile(userDirs).open()) return std::nullopt;
    std::ifstream in(userDirs);
    const std::string prefix = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0 || line.back() != '"') continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return std::nullopt;
}

// The most names a directory search keeps: above the 32,767 that a 16-bit count reaches.
constexpr std::size_t kMostMatches = 40'000;

long long DeadlineSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(LinuxSystem::kDesktopDeadline).count();
}

// One piece of work for the desktop thread, and what its caller waits on. The work keeps what it
// needs and what it gives in objects of its own, since a call given up at its deadline may still
// end long after its caller has gone on.
class Call : public PendingCall {
public:
    Call(std::function<void()> work, std::chrono::steady_clock::time_point deadline)
        : m_work(std::move(work)), m_deadline(deadline) {}

    void Run() {
        std::exception_ptr failure;
        if (!GivenUp()) {
            try {
                m_work();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_failure = failure;
        m_ended = true;
        if (m_notify) m_notify();
        m_notify = nullptr;
        m_endedChanged.notify_all();
    }

    bool Ended() const override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended;
    }

    std::chrono::steady_clock::time_point Deadline() const override { return m_deadline; }

    void WhenEnded(std::function<void()> notify) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ended) {
            if (notify) notify();
            return;
        }
        m_notify = std::move(notify);
    }

    // Blocks until the call has ended, and passes on what the work threw; false when the
    // deadline came first, and the call is then given up: a call still waiting in the queue
    // never runs, and one under way is left to end on its own.
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_endedChanged.wait_until(lock, m_deadline, [this] { return m_ended; })) {
            m_givenUp = true;
            m_notify = nullptr;
            return false;
        }
        if (m_failure) std::rethrow_exception(m_failure);
        return true;
    }

    bool GivenUp() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_givenUp;
    }

private:
    std::function<void()> m_work;
    const std::chrono::steady_clock::time_point m_deadline;
    mutable std::mutex m_mutex;
    std::condition_variable m_endedChanged;
    bool m_ended = false;
    bool m_givenUp = false;
    std::function<void()> m_notify;
    std::exception_ptr m_failure;
};

}  // namespace

// The thread that makes every call of the wallpaper backend, one at a time, so that its objects
// (GSettings, a D-Bus connection) are only ever used from it.
class LinuxSystem::DesktopThread {
public:
    DesktopThread() : m_thread([this] { Loop(); }) {}
    // Waits for the calls in the queue; call only when the thread is known to come back.
    ~DesktopThread() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_queued.notify_all();
        m_thread.join();
    }
    DesktopThread(const DesktopThread&) = delete;
    DesktopThread& operator=(const DesktopThread&) = delete;

    void Post(std::shared_ptr<Call> call) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(call));
        }
        m_queued.notify_all();
    }

private:
    void Loop() {
        for (;;) {
            std::shared_ptr<Call> call;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_queued.wait(lock, [this] { return m_stopping || !m_calls.empty(); });
                if (m_calls.empty()) break;
                call = std::move(m_calls.front());
                m_calls.pop_front();
            }
            call->Run();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::shared_ptr<Call>> m_calls;
    bool m_stopping = false;
    std::thread m_thread;  // last: it starts once everything it uses is there
};

LinuxSystem::LinuxSystem(const Environment& environment,
                         std::unique_ptr<WallpaperBackend> wallpaper)
    : m_environment(environment), m_wallpaper(std::move(wallpaper)) {}

LinuxSystem::~LinuxSystem() {
    if (!m_desktop) return;
    m_waiter = nullptr;
    // The backend goes on the thread that used it, and the thread ends once that is done,
    // unless the desktop has kept the thread from coming back.
    if (!DesktopStuck()) {
        const auto call = std::make_shared<Call>(
            [wallpaper = m_wallpaper.release()] { delete wallpaper; }, DeadlineFromNow());
        m_desktop->Post(call);
        if (call->Wait()) {
            m_desktop.reset();
            return;
        }
    }
    // The desktop never came back from a call: joining its thread would hold the program's end up
    // for as long as the desktop pleases. The thread and the backend it still uses are kept,
    // reachable, until the process ends.
    struct LeftBehind {
        std::unique_ptr<WallpaperBackend> wallpaper;
        std::unique_ptr<DesktopThread> thread;
    };
    static auto* const leftBehind = new std::vector<LeftBehind>;
    leftBehind->push_back({std::move(m_wallpaper), std::move(m_desktop)});
}

void LinuxSystem::SetWaiter(Waiter waiter) {
    m_waiter = std::move(waiter);
}

void LinuxSystem::StopDesktopCalls() {
    m_desktopStopped = true;
}

std::chrono::steady_clock::time_point LinuxSystem::DeadlineFromNow() const {
    return std::chrono::steady_clock::now() + kDesktopDeadline;
}

bool LinuxSystem::DesktopStuck() const {
    return m_givenUp && !m_givenUp->Ended();
}

bool LinuxSystem::OnDesktopThread(std::function<void(WallpaperBackend&)> work) {
    if (m_desktopStopped) return false;
    if (DesktopStuck()) {
        std::fprintf(stderr,
                     "zorim: the desktop (%s) has not answered an earlier call yet; it is not "
                     "asked again until it does\n",
                     m_wallpaper->Name().c_str());
        return false;
    }
    if (!m_desktop) m_desktop = std::make_unique<DesktopThread>();
    auto call = std::make_shared<Call>(
        [work = std::move(work), wallpaper = m_wallpaper.get()] { work(*wallpaper); },
        DeadlineFromNow());
    m_desktop->Post(call);
    if (m_waiter) m_waiter(*call);
    if (call->Wait()) return true;
    m_givenUp = call;
    std::fprintf(stderr,
                 "zorim: the desktop (%s) did not answer within %lld s; going on without it\n",
                 m_wallpaper->Name().c_str(), DeadlineSeconds());
    return false;
}

bool LinuxSystem::OnFileThread(std::function<void()> work, const std::string& what) {
    std::erase_if(m_fileCallsGivenUp, [](const auto& call) { return call->Ended(); });
    if (m_fileCallsGivenUp.size() >= kMostFileCallsGivenUp) {
        std::fprintf(stderr,
                     "zorim: the file system has not answered %zu earlier calls yet; not %s "
                     "until it does\n",
                     m_fileCallsGivenUp.size(), what.c_str());
        return false;
    }
    // A thread for each call: one that a share never answers keeps its thread, and the next
    // folder, on a disk that answers, is listed all the same.
    auto call = std::make_shared<Call>(std::move(work), DeadlineFromNow());
    std::thread([call] { call->Run(); }).detach();
    if (m_waiter) m_waiter(*call);
    if (call->Wait()) return true;
    m_fileCallsGivenUp.push_back(call);
    std::fprintf(stderr,
                 "zorim: the file system did not answer within %lld s (%s); going on without it\n",
                 DeadlineSeconds(), what.c_str());
    return false;
}

fs::path LinuxSystem::ProfilePath(const std::string& file) const {
    const fs::path path(file);
    if (path.has_parent_path()) return ResolveIgnoringCase(path);
    return ResolveIgnoringCase(fs::path(ConfigFolder(m_environment)) / path);
}

ProfileFile LinuxSystem::ProfileForReading(const std::string& file) {
    ProfileFile profile(ProfilePath(file));
    const std::string problem = profile.ReadProblem();
    if (!problem.empty() && m_reportedUnreadable.insert(profile.path().string()).second) {
        std::fprintf(stderr, "zorim: cannot read %s (%s); using the defaults instead\n",
                     profile.path().c_str(), problem.c_str());
    }
    return profile;
}

std::int32_t LinuxSystem::GetPrivateProfileIntA(const std::string& section, const std::string& key,
                                                std::int32_t defaultValue,
                                                const std::string& file) {
    return ProfileForReading(file).ReadInt(section, key, defaultValue);
}

std::string LinuxSystem::GetPrivateProfileStringA(const std::string& section,
                                                  const std::string& key,
                                                  const std::string& defaultValue,
                                                  const std::string& file) {
    return ProfileForReading(file).Read(section, key).value_or(defaultValue);
}

ProfileWriteResult LinuxSystem::WritePrivateProfileStrings(
    const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries,
    const std::string& file) {
    const ProfileFile profile(ProfilePath(file));
    ProfileWriteResult result{profile.path().string(), profile.Write(section, entries).reason};
    if (!result.ok()) {
        std::fprintf(stderr, "zorim: could not save %s: %s\n", result.file.c_str(),
                     result.reason.c_str());
    }
    return result;
}

std::string LinuxSystem::GetProfileStringA(const std::string& section, const std::string& key,
                                           const std::string& defaultValue) {
    if (!EqualIgnoringAsciiCase(section, "Desktop") || !EqualIgnoringAsciiCase(key, "Wallpaper")) {
        return defaultValue;
    }
    const auto current = std::make_shared<std::optional<std::string>>();
    m_currentRead.reset();
    if (!OnDesktopThread(
            [current](WallpaperBackend& wallpaper) { *current = wallpaper.Current(); }))
        return defaultValue;
    m_currentRead = *current;
    return current->value_or(defaultValue);
}

int LinuxSystem::SystemParametersInfoA(unsigned action, unsigned /*parameter*/,
                                       const std::string& value, unsigned /*flags*/) {
    if (action != SPI_SETDESKWALLPAPER) return 0;
    // Only the start-up sets the wallpaper it has just read, and what the desktop shows already
    // needs no converting or writing, whatever its format: it may be a picture the desktop's own
    // settings chose. A change sets its bitmap without asking the desktop first, which costs a
    // script's run on Plasma and two more calls on XFCE.
    const bool setAgain = m_currentRead.has_value() && *m_currentRead == value;
    m_currentRead.reset();
    const auto set = std::make_shared<bool>(false);
    if (!OnDesktopThread([set, value, setAgain](WallpaperBackend& wallpaper) {
            *set = (setAgain && wallpaper.Shows(value)) || wallpaper.Set(value);
        }))
        return 0;
    return *set ? 1 : 0;
}

bool LinuxSystem::IsSystemWallpaper(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    const fs::path file = fs::path(path).lexically_normal();
    for (const std::string& entry : SystemDataFolders(m_environment)) {
        const fs::path folder = fs::path(entry).lexically_normal();
        const auto [inFolder, inFile] =
            std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
        // A trailing separator leaves an empty last part in the folder's path.
        if ((inFolder == folder.end() || inFolder->empty()) && inFile != file.end()) return true;
    }
    return false;
}

std::string LinuxSystem::Dir(const std::string& pattern) {
    m_found.clear();
    m_nextFound = 0;
    std::optional<std::vector<std::string>> found = OnFileThreadFor<std::vector<std::string>>(
        [pattern] {
            std::vector<std::string> names;
            DirectorySearch search;
            for (std::string name = search.First(pattern); !name.empty(); name = search.Next()) {
                // Every caller gives up long before this many names (a 16-bit count), so a
                // folder of millions costs no more memory than this.
                if (names.size() == kMostMatches) break;
                names.push_back(std::move(name));
            }
            return names;
        },
        "listing " + pattern);
    if (!found) Raise(ErrorNumber::DeviceUnavailable);
    m_found = std::move(*found);
    return Dir();
}

// Each call copies the folder rules (they hold no state), so that a call given up at its
// deadline keeps nothing of this object.
std::string LinuxSystem::WaitedFolders::FullFolderPath(const std::string& path) {
    const std::optional<std::string> full = m_system.OnFileThreadFor<std::string>(
        [path, folders = m_folders]() mutable { return folders.FullFolderPath(path); },
        "opening " + path);
    if (!full) Raise(ErrorNumber::DeviceUnavailable);
    return *full;
}

std::vector<std::string> LinuxSystem::WaitedFolders::SubFolders(const std::string& folder) {
    // A folder that does not answer shows no subfolders, as one that cannot be read.
    return m_system
        .OnFileThreadFor<std::vector<std::string>>(
            [folder, folders = m_folders]() mutable { return folders.SubFolders(folder); },
            "listing the folders in " + folder)
        .value_or(std::vector<std::string>());
}

std::string LinuxSystem::WaitedFolders::DriveProblem(const std::string& drive) {
    return m_system
        .OnFileThreadFor<std::string>(
            [drive, folders = m_folders]() mutable { return folders.DriveProblem(drive); },
            "opening the drive " + drive)
        .value_or("it did not answer within " + std::to_string(DeadlineSeconds()) + " s");
}

std::string LinuxSystem::Dir() {
    if (m_nextFound < m_found.size()) return std::move(m_found[m_nextFound++]);
    // The listing is not kept once it has been given out.
    m_found = {};
    m_nextFound = 0;
    return {};
}

std::unique_ptr<TextFile> LinuxSystem::OpenForInput(const std::string& path) {
    return std::make_unique<TextFile>(ResolveIgnoringCase(path));
}

std::string LinuxSystem::AppPath() {
    return ProgramFolder().string();
}

std::string LinuxSystem::CaptionFile(const std::string& name) {
    // The user's own file first, beside the settings; then one the system's administrator put in
    // a settings folder of the system; last the program's folder, where it always was.
    std::vector<fs::path> places{ConfigFolder(m_environment)};
    for (const std::string& folder : SystemConfigFolders(m_environment)) places.push_back(folder);
    places.push_back(AppPath());
    for (const fs::path& place : places) {
        const fs::path file = ResolveIgnoringCase(place / name);
        std::error_code error;
        // A file that is there but cannot be read is the caption file all the same: its problem
        // is said, rather than another place's file shown in its stead.
        if (fs::exists(fs::status(file, error))) return file.string();
    }
    return (places.back() / name).string();
}

std::string LinuxSystem::DefaultBitmapFolder() {
    std::error_code error;
    const fs::path home = m_environment.Get("HOME");
    const fs::path pictures =
        ConfiguredPicturesFolder(fs::path(ConfigFolder(m_environment)) / "user-dirs.dirs", home)
            .value_or(home / "Pictures");
    const fs::path folder = fs::is_directory(pictures, error) ? pictures : home;
    std::string text = folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

void LinuxSystem::Randomize() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    m_random.seed(static_cast<std::uint64_t>(now));
}

double LinuxSystem::Rnd() {
    // 53 random bits scaled into [0, 1): never 1, which would pick an index past the last.
    return static_cast<double>(m_random() >> 11) * 0x1.0p-53;
}

void LinuxSystem::End() {
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace zorim::platform
