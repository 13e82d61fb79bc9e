// The fakes' servers on a machine too busy to run their threads yet: a fake
// is ready when Start returns, and its Stop ends it whatever its thread has
// reached, even one that begins to accept only after the stop.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "fakes/FakeEbay.h"
#include "fakes/ForeignHost.h"

namespace {

// While held, a server's thread waits on its way into the server library's
// loop (a minute at most), as a thread the machine has not run yet; the
// stops asked of any server are counted.
struct ListenGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    int stops = 0;
};

ListenGate& Gate() {
    static ListenGate gate;
    return gate;
}

template <typename Function>
Function Next(const char* symbol) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

// The server library's own functions, reached through the gate.
bool httplib::Server::listen_after_bind() {
    {
        ListenGate& gate = Gate();
        std::unique_lock lock(gate.mutex);
        gate.changed.wait_for(lock, std::chrono::minutes(1), [&gate] { return !gate.held; });
    }
    static const auto next = Next<bool (*)(Server*)>("_ZN7httplib6Server17listen_after_bindEv");
    return next(this);
}

void httplib::Server::stop() {
    static const auto next = Next<void (*)(Server*)>("_ZN7httplib6Server4stopEv");
    next(this);
    ListenGate& gate = Gate();
    std::lock_guard lock(gate.mutex);
    ++gate.stops;
    gate.changed.notify_all();
}

namespace {

constexpr auto kLimit = std::chrono::seconds(30);

// Holds the servers' threads from its making until Release or its end.
class HeldThreads {
public:
    HeldThreads() { Set(true); }
    ~HeldThreads() { Release(); }
    void Release() { Set(false); }
    int Stops() {
        std::lock_guard lock(Gate().mutex);
        return Gate().stops;
    }
    // Waits until more than `than` stops were asked.
    bool StopsAbove(int than) {
        std::unique_lock lock(Gate().mutex);
        return Gate().changed.wait_for(lock, kLimit, [than] { return Gate().stops > than; });
    }

private:
    static void Set(bool held) {
        std::lock_guard lock(Gate().mutex);
        Gate().held = held;
        Gate().changed.notify_all();
    }
};

// A fake's Stop on a thread of its own. One that has not returned within the
// limit is left running, and the fake it stops is kept for it.
class StopOnThread {
public:
    explicit StopOnThread(std::shared_ptr<void> fake, std::function<void()> stop)
        : fake_(std::move(fake)), finished_(done_.get_future()), thread_([this, stop] {
              stop();
              done_.set_value();
          }) {}
    ~StopOnThread() { (void)Returned(); }
    bool Returned() {
        if (!thread_.joinable())
            return returned_;
        returned_ = finished_.wait_for(kLimit) == std::future_status::ready;
        if (returned_) {
            thread_.join();
        } else {
            thread_.detach();
            (void)new std::shared_ptr<void>(fake_);
        }
        return returned_;
    }

private:
    std::shared_ptr<void> fake_;
    std::promise<void> done_;
    std::future<void> finished_;
    std::thread thread_;
    bool returned_ = false;
};

// A fake as the tests below use it.
struct Fake {
    std::shared_ptr<void> object;
    std::function<bool()> start;
    std::function<void()> stop;
};

template <typename Server>
Fake Make(std::shared_ptr<Server> server) {
    return {server, [server] { return server->Start(); }, [server] { server->Stop(); }};
}

// The whole answer to a request sent before the server's thread has run.
std::string AnswerThroughTheQueue(int port, const std::string& request, HeldThreads& held) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{static_cast<time_t>(kLimit.count()), 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        held.Release();
        char buffer[4096];
        for (ssize_t n; (n = ::recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    }
    ::close(sock);
    return answer;
}

TEST(FakeServerThread, AFakeIsReadyWhenStartReturnsThoughItsThreadHasNotRun) {
    fakes::FakeEbay::Options plain;
    plain.https = false;
    auto site = std::make_shared<fakes::FakeEbay>(plain);
    site->SetPage("/ready", "ready", "text/plain");
    HeldThreads held;
    EXPECT_TRUE(site->Start());
    const std::string answer = AnswerThroughTheQueue(
        site->Port(), "GET /ready HTTP/1.1\r\nHost: www.ebay.com\r\nConnection: close\r\n\r\n", held);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_EQ(answer.substr(answer.size() - 5), "ready") << answer;
    EXPECT_TRUE(StopOnThread(site, [site] { site->Stop(); }).Returned());
}

// The stop comes before the thread has begun to accept; the thread begins
// only after it.
TEST(FakeServerThread, StopEndsAServerWhoseThreadBeginsAfterIt) {
    fakes::FakeEbay::Options plain;
    plain.https = false;
    const std::pair<const char*, std::function<Fake()>> fakes[] = {
        {"eBay over TLS", [] { return Make(std::make_shared<fakes::FakeEbay>()); }},
        {"eBay over plain http", [plain] { return Make(std::make_shared<fakes::FakeEbay>(plain)); }},
        {"foreign host", [] { return Make(std::make_shared<fakes::ForeignHost>()); }},
    };
    for (const auto& [name, make] : fakes) {
        SCOPED_TRACE(name);
        const Fake fake = make();
        HeldThreads held;
        EXPECT_TRUE(fake.start());
        const int stops = held.Stops();
        StopOnThread stopping(fake.object, fake.stop);
        ASSERT_TRUE(held.StopsAbove(stops)) << "the stop asked the server to stop";
        held.Release();
        EXPECT_TRUE(stopping.Returned()) << "within " << kLimit.count() << " s of the thread's beginning";
    }
}

}  // namespace
