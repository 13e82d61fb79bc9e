// The D-Bus services of the system and the desktop session the program uses:
// logind's inhibitor lock, timedated's clock setting and the session's screen
// saver. Each call opens its own connection, waits a bounded time and closes it.
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/KeepAwake.h"
#include "platform/LogindInhibit.h"
#include "platform/Power.h"
#include "platform/TimeDate.h"

namespace qv {

namespace {

constexpr uint64_t kCallTimeoutUsec = 5ull * 1000 * 1000;
// A polkit question waits for the user.
constexpr uint64_t kInteractiveTimeoutUsec = 120ull * 1000 * 1000;

struct Bus {
    sd_bus* bus = nullptr;
    ~Bus() {
        if (bus)
            sd_bus_flush_close_unref(bus);
    }
};

struct Reply {
    sd_bus_message* message = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~Reply() {
        sd_bus_message_unref(message);
        sd_bus_error_free(&error);
    }
    std::string Text(int r) const {
        if (sd_bus_error_is_set(&error))
            return std::string(error.name) + ": " + (error.message ? error.message : "");
        return std::string(std::strerror(r < 0 ? -r : r));
    }
};

class LogindKeepAwake final : public KeepAwake {
public:
    ~LogindKeepAwake() override { Release(); }

    bool Hold(const std::string& why) override {
        std::lock_guard lock(mutex_);
        if (fd_ >= 0)
            return true;
        Bus b;
        int r = sd_bus_open_system(&b.bus);
        if (r < 0) {
            error_ = std::string("no system bus: ") + std::strerror(-r);
            return false;
        }
        Reply reply;
        sd_bus_message* call = nullptr;
        r = NewLogindInhibitCall(b.bus, &call, "sleep:idle", why.c_str(), "block");
        if (r >= 0)
            r = sd_bus_call(b.bus, call, kCallTimeoutUsec, &reply.error, &reply.message);
        sd_bus_message_unref(call);
        int fd = -1;
        if (r >= 0)
            r = sd_bus_message_read(reply.message, "h", &fd);
        if (r < 0) {
            error_ = "the login manager refused: " + reply.Text(r);
            return false;
        }
        // The descriptor belongs to the reply: keep a copy of our own.
        fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) {
            error_ = std::string("the lock could not be kept: ") + std::strerror(errno);
            return false;
        }
        error_.clear();
        return true;
    }

    void Release() override {
        std::lock_guard lock(mutex_);
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    bool Holding() const override {
        std::lock_guard lock(mutex_);
        return fd_ >= 0;
    }

    std::string LastError() const override {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    mutable std::mutex mutex_;
    int fd_ = -1;
    std::string error_;
};

}  // namespace

int NewLogindInhibitCall(sd_bus* bus, sd_bus_message** call, const char* what, const char* why, const char* mode) {
    int r = sd_bus_message_new_method_call(bus, call, "org.freedesktop.login1", "/org/freedesktop/login1",
                                           "org.freedesktop.login1.Manager", "Inhibit");
    if (r >= 0)
        r = sd_bus_message_append(*call, "ssss", what, "Quorvane", why, mode);
    return r;
}

std::unique_ptr<KeepAwake> MakeLogindKeepAwake() {
    return std::make_unique<LogindKeepAwake>();
}

bool WakeScreen() {
    Bus b;
    if (sd_bus_open_user(&b.bus) < 0)
        return false;
    Reply reply;
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(b.bus, &call, "org.freedesktop.ScreenSaver",
                                           "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                                           "SimulateUserActivity");
    if (r >= 0)
        r = sd_bus_call(b.bus, call, kCallTimeoutUsec, &reply.error, &reply.message);
    sd_bus_message_unref(call);
    return r >= 0;
}

ClockSetResult SetClockRelative(int64_t deltaUsec, bool interactive) {
    ClockSetResult result;
    Bus b;
    int r = sd_bus_open_system(&b.bus);
    if (r < 0) {
        result.error = std::string("no system bus: ") + std::strerror(-r);
        return result;
    }
    Reply reply;
    sd_bus_message* call = nullptr;
    r = sd_bus_message_new_method_call(b.bus, &call, "org.freedesktop.timedate1",
                                       "/org/freedesktop/timedate1", "org.freedesktop.timedate1", "SetTime");
    if (r >= 0)
        r = sd_bus_message_append(call, "xbb", static_cast<int64_t>(deltaUsec), 1, interactive ? 1 : 0);
    if (r >= 0)
        r = sd_bus_message_set_allow_interactive_authorization(call, interactive ? 1 : 0);
    if (r >= 0)
        r = sd_bus_call(b.bus, call, interactive ? kInteractiveTimeoutUsec : kCallTimeoutUsec, &reply.error,
                        &reply.message);
    sd_bus_message_unref(call);
    if (r < 0) {
        result.error = reply.Text(r);
        return result;
    }
    result.ok = true;
    return result;
}

std::optional<bool> NetworkTimeSyncOn() {
    Bus b;
    if (sd_bus_open_system(&b.bus) < 0)
        return std::nullopt;
    // sd_bus_get_property_trivial has no time-out of its own: the bus's is set.
    if (sd_bus_set_method_call_timeout(b.bus, kCallTimeoutUsec) < 0)
        return std::nullopt;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int on = 0;
    const int r = sd_bus_get_property_trivial(b.bus, "org.freedesktop.timedate1", "/org/freedesktop/timedate1",
                                              "org.freedesktop.timedate1", "NTP", &error, 'b', &on);
    sd_bus_error_free(&error);
    if (r < 0)
        return std::nullopt;
    return on != 0;
}

namespace {

// Calls a logind manager method that takes one boolean ("interactive").
bool CallLoginManager(const char* method, bool interactive, std::string* why) {
    Bus b;
    int r = sd_bus_open_system(&b.bus);
    if (r < 0) {
        if (why)
            *why = std::string("no system bus: ") + std::strerror(-r);
        return false;
    }
    Reply reply;
    sd_bus_message* call = nullptr;
    r = sd_bus_message_new_method_call(b.bus, &call, "org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", method);
    if (r >= 0)
        r = sd_bus_message_append(call, "b", interactive ? 1 : 0);
    if (r >= 0)
        r = sd_bus_message_set_allow_interactive_authorization(call, interactive ? 1 : 0);
    if (r >= 0)
        r = sd_bus_call(b.bus, call, kInteractiveTimeoutUsec, &reply.error, &reply.message);
    sd_bus_message_unref(call);
    if (r < 0) {
        if (why)
            *why = "the login manager refused: " + reply.Text(r);
        return false;
    }
    return true;
}

}  // namespace

bool SuspendComputer(std::string* why) {
    return CallLoginManager("Suspend", true, why);
}

bool PowerOffComputer(std::string* why) {
    return CallLoginManager("PowerOff", false, why);
}

}  // namespace qv
