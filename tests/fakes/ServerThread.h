#pragma once
// The thread a fake's bound httplib server accepts its connections on.
//
// The server's socket listens from the bind on, so a fake is ready as soon as
// it is bound: a connection made before this thread has begun waits in the
// listening queue and is served once it runs, however busy the machine.
// The server library's stop() acts only once the thread is inside the
// server's loop; one that comes first does nothing, and the loop that begins
// after it then accepts for ever. Stop therefore asks again until the thread
// has ended.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace fakes {

class ServerThread {
public:
    ServerThread() = default;
    ~ServerThread() { Stop(); }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    // Serves the server, bound already (bind_to_any_port), on a new thread.
    void Start(httplib::Server& server);
    // Stops the server and waits for its thread, whatever the thread has
    // reached; nothing when none runs. A thread that has not ended two minutes
    // after the server stopped is a hang, reported and ended with the program.
    void Stop();

private:
    httplib::Server* server_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable endedChanged_;
    bool ended_ = false;
};

}  // namespace fakes
