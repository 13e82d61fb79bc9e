#pragma once
// One running main program per user. The program that is to run takes an
// exclusive lock on "instance.lock" and listens on "instance.sock", both in a
// private folder of the user; a later start finds the lock held, connects and
// hands its request over instead of starting a second program. The lock dies
// with its holder, so a crashed program never blocks the next start, and its
// socket file is replaced by the next holder.
//
// Every message travels on a connection of its own as one frame (all numbers
// little-endian): the magic "QVX1", a uint32 type, a uint32 payload length and
// the payload. The receiver answers with one uint32 (1 handled, 0 ignored).
// Only a peer of the receiver's own user id is heard.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Message types of the instance socket.
enum InstanceMessageType : uint32_t {
    INSTANCE_HANDOVER = 1,          // payload: a hand-over record
    INSTANCE_ACTIVATE = 2,          // no payload: bring the main window up
    INSTANCE_EXTERNAL_MESSAGE = 3,  // payload: uint32 wParam, uint32 lParam
};

constexpr char kInstanceFrameMagic[4] = {'Q', 'V', 'X', '1'};
constexpr size_t kInstanceFrameHeaderSize = 12;
// Longest payload a receiver reads; anything longer is dropped unread.
constexpr uint32_t kInstanceMaxPayload = 4096;
constexpr int64_t kInstanceConnectTimeoutMs = 2000;
constexpr int64_t kInstanceReplyTimeoutMs = 5000;
// How long a receiver waits for the rest of a frame once a peer connected.
constexpr int64_t kInstanceReadTimeoutMs = 1000;
// Connections a receiver keeps waiting for their frames at once; beyond that
// the oldest is dropped.
constexpr size_t kInstanceMaxWaiting = 64;

struct InstanceMessage {
    uint32_t type = 0;
    std::vector<uint8_t> payload;
};

// Builds the frame of a message.
std::vector<uint8_t> EncodeInstanceFrame(uint32_t type, const void* payload, size_t size);

// The user's instance folder: "quorvane" in $XDG_RUNTIME_DIR, or "Run" in the
// data folder when that variable is unset. Created with mode 0700; an existing
// folder must be a real directory of this user that nobody else may enter.
// Empty with *error set when it is unusable.
std::filesystem::path InstanceFolder(std::string* error = nullptr);

// The running program's side: the lock and the listening socket.
class InstanceServer {
public:
    // Reads the user id of the peer of a connected socket; false when unknown.
    using PeerUidReader = std::function<bool(int fd, uid_t* uid)>;
    // Handles one message and returns the reply (1 handled, 0 ignored).
    using Handler = std::function<uint32_t(const InstanceMessage& message)>;

    explicit InstanceServer(std::filesystem::path folder);
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Takes the lock without waiting and, when it is ours, replaces any stale
    // socket file and listens. False when another program holds the lock
    // (*lockHeld set) or the socket cannot be made.
    bool TryBecomeMain(bool* lockHeld = nullptr, std::string* error = nullptr);
    bool IsMain() const { return listenFd_ >= 0; }
    // The listening socket (non-blocking); -1 when none.
    int ListenFd() const { return listenFd_; }
    // What to watch for readability: it becomes readable when a peer connects
    // or a waiting connection brings more bytes; -1 when not listening.
    int WatchFd() const { return watchFd_; }

    // Never waits: takes every new connection, reads what has arrived on each
    // waiting one, and answers each whole frame through the handler. A peer
    // that sends nothing keeps only its own connection waiting, and is
    // dropped kInstanceReadTimeoutMs (on the program's clock) after it
    // connected. Connections of another user, bad frames and late peers are
    // dropped and reported through the log function. Returns how many
    // messages went to the handler.
    int HandlePending(const Handler& handler);
    // Connections still waiting for the rest of their frame.
    size_t Waiting() const { return waiting_.size(); }
    // Milliseconds until the first waiting connection runs out of time (0
    // when one already has), or -1 when none waits: call HandlePending then.
    int64_t MsUntilNextTimeout() const;

    // Stops listening, removes the socket file and releases the lock.
    void Close();

    // For tests: where the peer's user id comes from (SO_PEERCRED by default).
    void SetPeerUidReader(PeerUidReader reader) { peerUid_ = std::move(reader); }
    // Where the reasons for dropped connections go (stderr by default).
    void SetLogFunction(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    const std::filesystem::path& Folder() const { return folder_; }

private:
    // A connection of our own user whose frame has not come in whole yet.
    struct Connection {
        int fd = -1;
        uint64_t deadlineTick = 0;  // on the program's clock
        std::vector<uint8_t> bytes;
    };
    enum class Progress { Waiting, Done, Dropped };

    void AcceptNew();
    Progress ReadMore(Connection& c, const Handler& handler);
    void Drop(size_t index);
    void Log(const std::string& text) const;

    std::filesystem::path folder_;
    struct LockHolder;
    std::unique_ptr<LockHolder> lock_;
    int listenFd_ = -1;
    int watchFd_ = -1;
    std::vector<Connection> waiting_;
    PeerUidReader peerUid_;
    std::function<void(const std::string&)> log_;
};

// The starter's side. Connects to the running program (retrying for up to
// connectMs while its socket is not there yet), sends one message and waits
// up to replyMs for the reply. False with *error set when nothing answered.
bool SendInstanceMessage(const std::filesystem::path& folder, uint32_t type, const void* payload, size_t size,
                         uint32_t* reply = nullptr, std::string* error = nullptr,
                         int64_t connectMs = kInstanceConnectTimeoutMs,
                         int64_t replyMs = kInstanceReplyTimeoutMs);

// True when a program holds the instance lock of the folder (a probe: the lock
// is released again at once when it was free).
bool IsInstanceRunning(const std::filesystem::path& folder);

}  // namespace qv
