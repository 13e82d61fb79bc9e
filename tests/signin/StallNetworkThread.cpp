// Loaded into the sign-in browser by a test (LD_PRELOAD) to play a machine so
// busy that the browser engine's network thread falls behind: once the file
// named by QV_STALL_TRIGGER exists, the thread named "NetworkService" stops
// for QV_STALL_MS the next time it wakes, once, and leaves
// "<trigger>.stalled" behind so the test knows the stall happened.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_stalled{false};

bool OnNetworkThread() {
    char name[32] = "";
    return pthread_getname_np(pthread_self(), name, sizeof name) == 0 && std::strcmp(name, "NetworkService") == 0;
}

void StallOnceWhenAsked() {
    const char* trigger = std::getenv("QV_STALL_TRIGGER");
    if (trigger == nullptr || g_stalled.load() || access(trigger, F_OK) != 0 || !OnNetworkThread()) return;
    if (g_stalled.exchange(true)) return;
    const std::string marker = std::string(trigger) + ".stalled";
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    const char* ms = std::getenv("QV_STALL_MS");
    std::this_thread::sleep_for(std::chrono::milliseconds(ms ? std::atoi(ms) : 3000));
}

}  // namespace

// The engine's threads wait for work here; the stall comes after the wait, as
// if the thread had not been scheduled.
extern "C" __attribute__((visibility("default"))) int epoll_wait(int epfd, epoll_event* events, int maxEvents,
                                                                  int timeout) {
    using Real = int (*)(int, epoll_event*, int, int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "epoll_wait"));
    const int n = real(epfd, events, maxEvents, timeout);
    const int savedErrno = errno;  // the caller reads the wait's own error
    StallOnceWhenAsked();
    errno = savedErrno;
    return n;
}
