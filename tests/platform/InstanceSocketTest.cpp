#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/Clock.h"
#include "platform/InstanceSocket.h"

namespace fs = std::filesystem;

namespace {

// Short paths: a socket address holds at most 107 bytes.
fs::path MakeFolder() {
    char templ[] = "/tmp/qvis-XXXXXX";
    char* made = mkdtemp(templ);
    return made ? fs::path(made) : fs::path();
}

// Serves the server until the future is ready (or 10 s passed).
template <typename T>
T Serve(qv::InstanceServer& server, std::future<T>& client, const qv::InstanceServer::Handler& handler) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{server.WatchFd(), POLLIN, 0};
        poll(&p, 1, 20);  // the time-outs of silent peers run as well
        server.HandlePending(handler);
    }
    return client.get();
}

// Connects to the server and sends bytes (maybe none), keeping the connection open.
int ConnectAndSend(const fs::path& folder, const std::vector<uint8_t>& bytes = {}) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (folder / "instance.sock").c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// Writes raw bytes on a fresh connection and reads whatever answer comes.
std::future<int> SendRaw(const fs::path& folder, std::vector<uint8_t> bytes) {
    return std::async(std::launch::async, [folder, bytes] {
        int fd = ConnectAndSend(folder, bytes);
        if (fd < 0)
            return -2;
        shutdown(fd, SHUT_WR);
        uint8_t answer[4];
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, 3000) > 0 ? static_cast<int>(read(fd, answer, 4)) : -1;
        close(fd);
        return n;  // 4: answered; 0: dropped
    });
}

struct Received {
    std::vector<qv::InstanceMessage> messages;
    qv::InstanceServer::Handler Handler(uint32_t reply = 1) {
        return [this, reply](const qv::InstanceMessage& m) {
            messages.push_back(m);
            return reply;
        };
    }
};

class InstanceSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeFolder();
        ASSERT_FALSE(folder.empty());
        server = std::make_unique<qv::InstanceServer>(folder);
        server->SetLogFunction([this](const std::string& line) { log.push_back(line); });
        ASSERT_TRUE(server->TryBecomeMain());
    }
    void TearDown() override {
        server.reset();
        fs::remove_all(folder);
    }
    std::future<bool> SendAsync(uint32_t type, std::vector<uint8_t> payload, uint32_t* reply) {
        return std::async(std::launch::async, [this, type, payload, reply] {
            return qv::SendInstanceMessage(folder, type, payload.data(), payload.size(), reply, nullptr, 2000,
                                           3000);
        });
    }
    fs::path folder;
    std::unique_ptr<qv::InstanceServer> server;
    std::vector<std::string> log;
};

TEST_F(InstanceSocketTest, DeliversOneFramedMessageAndItsReply) {
    Received got;
    std::vector<uint8_t> payload(2088, 0xAB);
    uint32_t reply = 99;
    auto client = SendAsync(qv::INSTANCE_HANDOVER, payload, &reply);
    EXPECT_TRUE(Serve(*server, client, got.Handler(1)));
    EXPECT_EQ(reply, 1u);
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0].type, uint32_t(qv::INSTANCE_HANDOVER));
    EXPECT_EQ(got.messages[0].payload, payload);

    // The frame itself: magic, type and length little-endian.
    auto frame = qv::EncodeInstanceFrame(3, "\x10\0\0\0\0\0\0\0", 8);
    std::vector<uint8_t> expected = {'Q', 'V', 'X', '1', 3, 0, 0, 0, 8, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(frame, expected);
}

TEST_F(InstanceSocketTest, BadFramesAreDroppedAndTheServerGoesOn) {
    Received got;
    std::vector<uint8_t> wrongMagic = {'Q', 'V', 'X', '2', 2, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> oversized = qv::EncodeInstanceFrame(1, nullptr, 0);
    oversized[8] = 0xFF, oversized[9] = 0xFF, oversized[10] = 0xFF;  // claims 16 MB
    std::vector<uint8_t> shortHeader = {'Q', 'V', 'X'};
    std::vector<uint8_t> shortPayload = qv::EncodeInstanceFrame(1, std::vector<uint8_t>(2088).data(), 2088);
    shortPayload.resize(1000);
    for (const auto& bytes : {wrongMagic, oversized, shortHeader, shortPayload}) {
        auto client = SendRaw(folder, bytes);
        EXPECT_EQ(Serve(*server, client, got.Handler()), 0);  // connection closed without an answer
    }
    EXPECT_TRUE(got.messages.empty());
    EXPECT_EQ(log.size(), 4u);

    uint32_t reply = 0;
    auto good = SendAsync(qv::INSTANCE_ACTIVATE, {}, &reply);
    EXPECT_TRUE(Serve(*server, good, got.Handler()));
    EXPECT_EQ(got.messages.size(), 1u);
}

TEST_F(InstanceSocketTest, APeerOfAnotherUserIsDropped) {
    Received got;
    server->SetPeerUidReader([](int, uid_t* uid) {
        *uid = geteuid() + 1;
        return true;
    });
    auto client = SendAsync(qv::INSTANCE_ACTIVATE, {}, nullptr);
    EXPECT_FALSE(Serve(*server, client, got.Handler()));
    EXPECT_TRUE(got.messages.empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("of user"), std::string::npos);

    server->SetPeerUidReader([](int, uid_t*) { return false; });  // no credentials at all
    auto anonymous = SendAsync(qv::INSTANCE_ACTIVATE, {}, nullptr);
    EXPECT_FALSE(Serve(*server, anonymous, got.Handler()));
    EXPECT_TRUE(got.messages.empty());
}

TEST_F(InstanceSocketTest, OnlyOneHolderAndAStaleSocketDoesNotBlockTheNext) {
    qv::InstanceServer second(folder);
    bool held = false;
    EXPECT_FALSE(second.TryBecomeMain(&held));
    EXPECT_TRUE(held);
    EXPECT_TRUE(qv::IsInstanceRunning(folder));

    // The holder goes away without cleaning up: its socket file stays behind.
    int fd = dup(server->ListenFd());
    server.reset();
    fs::path sock = folder / "instance.sock";
    EXPECT_FALSE(qv::IsInstanceRunning(folder));
    close(fd);
    {
        std::FILE* f = std::fopen(sock.c_str(), "w");
        std::fclose(f);
    }  // left-over file in the way
    std::string error;
    EXPECT_FALSE(qv::SendInstanceMessage(folder, qv::INSTANCE_ACTIVATE, nullptr, 0, nullptr, &error, 100));
    EXPECT_FALSE(error.empty());

    ASSERT_TRUE(second.TryBecomeMain(&held, &error)) << error;
    Received got;
    uint32_t reply = 0;
    auto client = std::async(std::launch::async, [&] {
        return qv::SendInstanceMessage(folder, qv::INSTANCE_ACTIVATE, nullptr, 0, &reply);
    });
    EXPECT_TRUE(Serve(second, client, got.Handler()));
    EXPECT_EQ(reply, 1u);
}

// True when the server has closed its end of the connection.
bool ClosedByServer(int fd) {
    uint8_t byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST_F(InstanceSocketTest, SilentPeersNeverHoldUpOthersAndTimeOutOnTheClock) {
    // The program's clock stands still: no silent peer's time runs out on its own.
    qv::FakeClock clock;
    qv::ScopedClock scoped(clock);
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(ConnectAndSend(folder));
        ASSERT_GE(silent.back(), 0) << i;
    }
    // A frame that comes in two pieces, the second only after other peers were served.
    auto activate = qv::EncodeInstanceFrame(qv::INSTANCE_ACTIVATE, nullptr, 0);
    int split = ConnectAndSend(folder, {activate.begin(), activate.begin() + 5});
    ASSERT_GE(split, 0);

    Received got;
    uint32_t reply = 0;
    auto client = SendAsync(qv::INSTANCE_ACTIVATE, {}, &reply);
    EXPECT_TRUE(Serve(*server, client, got.Handler()));
    EXPECT_EQ(reply, 1u);
    EXPECT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(server->Waiting(), 21u);
    EXPECT_EQ(server->MsUntilNextTimeout(), qv::kInstanceReadTimeoutMs);

    ASSERT_EQ(write(split, activate.data() + 5, activate.size() - 5), static_cast<ssize_t>(activate.size() - 5));
    for (int i = 0; i < 500 && got.messages.size() < 2; ++i) {
        pollfd p{server->WatchFd(), POLLIN, 0};
        poll(&p, 1, 10);
        server->HandlePending(got.Handler());
    }
    EXPECT_EQ(got.messages.size(), 2u);
    EXPECT_EQ(server->Waiting(), 20u);
    EXPECT_TRUE(log.empty());
    for (int fd : silent) EXPECT_FALSE(ClosedByServer(fd));

    // Their time runs out: each is dropped and reported once.
    clock.Advance(qv::kInstanceReadTimeoutMs - 1);
    server->HandlePending(got.Handler());
    EXPECT_EQ(server->Waiting(), 20u);
    clock.Advance(1);
    EXPECT_EQ(server->MsUntilNextTimeout(), 0);
    server->HandlePending(got.Handler());
    EXPECT_EQ(server->Waiting(), 0u);
    EXPECT_EQ(server->MsUntilNextTimeout(), -1);
    EXPECT_EQ(log.size(), 20u);
    for (int fd : silent) {
        EXPECT_TRUE(ClosedByServer(fd));
        close(fd);
    }
    close(split);

    // A flood of silent connections keeps only the newest ones waiting.
    std::vector<int> flood;
    for (size_t i = 0; i < qv::kInstanceMaxWaiting + 3; ++i) {
        flood.push_back(ConnectAndSend(folder));
        server->HandlePending(got.Handler());
    }
    EXPECT_EQ(server->Waiting(), qv::kInstanceMaxWaiting);
    EXPECT_TRUE(ClosedByServer(flood[0]));
    EXPECT_FALSE(ClosedByServer(flood.back()));
    for (int fd : flood) close(fd);
}

TEST(InstanceFolder, IsPrivateAndRefusesForeignOrOpenFolders) {
    fs::path base = MakeFolder();
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);

    std::string error;
    fs::path folder = qv::InstanceFolder(&error);
    EXPECT_EQ(folder, base / "quorvane") << error;
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    chmod(folder.c_str(), 0755);
    EXPECT_TRUE(qv::InstanceFolder(&error).empty());
    EXPECT_NE(error.find("other users"), std::string::npos);

    fs::remove_all(folder);
    fs::create_directory(base / "elsewhere");
    fs::create_directory_symlink(base / "elsewhere", folder);
    EXPECT_TRUE(qv::InstanceFolder(&error).empty());

    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(base);
}

}  // namespace
