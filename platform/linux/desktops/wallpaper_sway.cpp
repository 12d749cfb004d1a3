/*
 * Sets sway's wallpaper by sending one "output * bg" command over sway's IPC socket and reading
 * back its JSON reply. Each message is the magic bytes, then a 32-bit payload length and a 32-bit
 * type, then the payload. Exchange sends one message and reads the reply's header and body under a
 * single deadline. The connection is opened lazily, kept in m_fd between calls, and closed on any
 * failure so the next call starts clean. Set records the caller's path only after sway reports
 * success, and Current reads only that record.
 */
#include "wallpaper_sway.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zorim::platform {

namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kRunCommand = 0;
// 6 magic bytes plus length and type make a 14-byte header; kMagic has no terminating zero, so
// sizeof gives 6.
constexpr std::size_t kHeaderSize = sizeof kMagic + 8;
// A reply larger than this is no answer to one command.
constexpr std::uint32_t kLargestReply = 1 << 20;

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for `events` or the deadline passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    while (true) {
        // The time left is recomputed each round, so retrying after a signal never stretches the
        // wait past the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd ready{fd, events, 0};
        const int result = ::poll(&ready, 1, static_cast<int>(left));
        if (result < 0 && errno == EINTR) continue;
        // A result of 0 is a timeout; a socket reported ready with an error or hang-up is left for
        // the following send or recv to report.
        return result > 0;
    }
}

enum class Transfer { Done, Broken, TimedOut };

Transfer SendAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        if (!WaitFor(fd, POLLOUT, deadline)) return Transfer::TimedOut;
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the
        // process; MSG_DONTWAIT keeps a partly full buffer from blocking past the deadline.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) return Transfer::Broken;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return Transfer::Done;
}

Transfer ReceiveAll(int fd, char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        if (!WaitFor(fd, POLLIN, deadline)) return Transfer::TimedOut;
        const ssize_t received = ::recv(fd, data, size, MSG_DONTWAIT);
        if (received < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A return of 0 means sway closed the connection before the whole count arrived.
        if (received <= 0) return Transfer::Broken;
        data += received;
        size -= static_cast<std::size_t>(received);
    }
    return Transfer::Done;
}

// Length and type are copied in host byte order. For example, the payload "exit" gives a 14-byte
// header with length 4 and type 0, then 4 more bytes: 18 in all.
std::string Message(std::uint32_t type, const std::string& payload) {
    std::string message(kMagic, sizeof kMagic);
    const auto length = static_cast<std::uint32_t>(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    return message + payload;
}

}  // namespace

// For example, a'b becomes "'a'\''b'", with the outer double quotes included in the result.
std::string SwayQuote(const std::string& text) {
    std::string quoted = "\"'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'\"";
}

bool SwayCommandSucceeded(const std::string& reply) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reply.data(), static_cast<qsizetype>(reply.size())));
    // Text that does not parse, a non-array, or an empty array all count as failure; an entry
    // without "success" counts as false.
    if (!document.isArray() || document.array().isEmpty()) return false;
    for (const QJsonValue& result : document.array()) {
        if (!result.toObject().value(QStringLiteral("success")).toBool(false)) return false;
    }
    return true;
}

SwayWallpaper::SwayWallpaper(const Environment& environment)
    : m_socket(environment.Get("SWAYSOCK")),
      m_record(environment),
      m_links(WallpaperCacheFolder(environment)) {}

SwayWallpaper::~SwayWallpaper() {
    Disconnect();
}

std::string SwayWallpaper::Describe() const {
    return "sway (\"output * bg\" over " + m_socket +
           "; sway gives no path back, so the last one is kept in " + m_record.file().string() +
           "; each bitmap is handed over under a fresh name in " + m_links.folder() + ")";
}

bool SwayWallpaper::Connect() {
    if (m_fd >= 0) return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_socket.empty() || m_socket.size() >= sizeof address.sun_path) {
        m_problem = "the socket path in SWAYSOCK is empty or too long";
        return false;
    }
    // The copy includes the terminating zero, which the size check above leaves room for.
    std::memcpy(address.sun_path, m_socket.c_str(), m_socket.size() + 1);
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0 ||
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        m_problem = "sway's socket " + m_socket + " could not be reached: " + std::strerror(errno);
        // This also closes a socket that was created but could not connect.
        Disconnect();
        return false;
    }
    return true;
}

void SwayWallpaper::Disconnect() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

std::optional<std::string> SwayWallpaper::Exchange(const std::string& command) {
    if (!Connect()) return std::nullopt;
    // One deadline covers the send and both reads, so a whole exchange takes at most kTimeoutMs.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    const std::string message = Message(kRunCommand, command);
    char header[kHeaderSize];
    Transfer transfer = SendAll(m_fd, message.data(), message.size(), deadline);
    if (transfer == Transfer::Done) transfer = ReceiveAll(m_fd, header, sizeof header, deadline);
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    if (transfer == Transfer::Done) {
        std::memcpy(&length, header + sizeof kMagic, 4);
        std::memcpy(&type, header + sizeof kMagic + 4, 4);
        // The reply must echo the command's type. The size cap keeps a garbled header from
        // allocating a huge string below.
        if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || type != kRunCommand ||
            length > kLargestReply) {
            transfer = Transfer::Broken;
        }
    }
    // On an earlier failure, length is still 0 and the string stays empty.
    std::string reply(length, '\0');
    if (transfer == Transfer::Done) transfer = ReceiveAll(m_fd, reply.data(), length, deadline);
    if (transfer == Transfer::Done) return reply;
    // A half-read reply would be taken for the next one: the connection starts afresh.
    Disconnect();
    m_problem = transfer == Transfer::TimedOut
                    ? "sway did not answer within " + std::to_string(kTimeoutMs / 1000) + " s"
                    : "the connection to sway broke";
    return std::nullopt;
}

std::optional<std::string> SwayWallpaper::RunCommand(const std::string& command) {
    m_problem.clear();
    // This is read before the exchange, because Exchange closes the connection on failure.
    const bool wasOpen = m_fd >= 0;
    std::optional<std::string> reply = Exchange(command);
    // A connection kept from an earlier call may have been closed by a sway that restarted
    // since; the command is sent once more on a new one. Setting a picture twice does no harm.
    if (!reply && wasOpen && m_fd < 0 && m_problem == "the connection to sway broke") {
        reply = Exchange(command);
    }
    if (!reply) std::fprintf(stderr, "zorim: sway: %s\n", m_problem.c_str());
    return reply;
}

bool SwayWallpaper::Set(const std::string& path) {
    // sway's "output * bg" has no way back to no picture; only another picture replaces one.
    if (path.empty()) return false;
    PendingLink link(m_links, path);
    if (!link) return false;
    // sway's own parser reads double quotes, backslashes and line breaks before the word
    // expansion that the single quotes guard against: a cache folder with one of them in its
    // name could end the quoted path and add a command of its own.
    if (link->find_first_of("\"\\\n\r") != std::string::npos) {
        std::fprintf(stderr, "zorim: sway cannot be given the path %s safely\n", link->c_str());
        return false;
    }
    const std::optional<std::string> reply =
        RunCommand("output * bg " + SwayQuote(*link) + " fill");
    bool done = reply && SwayCommandSucceeded(*reply);
    if (reply && !done)
        std::fprintf(stderr, "zorim: sway refused the picture: %s\n", reply->c_str());
    // The caller's path is recorded, not the link, so Current gives back what was set; a failed
    // write counts as a failed Set.
    done = done && m_record.Record(path);
    if (done) link.Keep();
    return done;
}

std::optional<std::string> SwayWallpaper::Current() {
    return m_record.Current();
}

}  // namespace zorim::platform
