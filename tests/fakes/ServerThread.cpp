#include "fakes/ServerThread.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace fakes {

void ServerThread::Start(httplib::Server& server) {
    Stop();
    server_ = &server;
    ended_ = false;
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        std::lock_guard lock(mutex_);
        ended_ = true;
        endedChanged_.notify_all();
    });
}

void ServerThread::Stop() {
    if (!thread_.joinable())
        return;
    // The server's loop ends within a keep-alive wait of its stop, once its
    // connections' threads are joined; two minutes is that many times over.
    constexpr auto kLimit = std::chrono::seconds(120);
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    std::unique_lock lock(mutex_);
    while (!ended_) {
        lock.unlock();
        server_->stop();
        lock.lock();
        if (endedChanged_.wait_for(lock, std::chrono::milliseconds(10), [this] { return ended_; }))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "a fake server's thread still runs %lld s after its stop\n",
                         static_cast<long long>(kLimit.count()));
            std::abort();
        }
    }
    lock.unlock();
    thread_.join();
    server_ = nullptr;
}

}  // namespace fakes
