#pragma once
// Keeping the computer from going to sleep while a bid is close: a
// systemd-logind inhibitor lock ("sleep:idle", mode "block") held for as long
// as the returned descriptor stays open. Behind an interface so tests drive a
// fake; without a system bus the request fails and the program runs on.
#include <memory>
#include <string>

namespace qv {

class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    // Takes the lock; true when it is held afterwards. why is shown to the user.
    virtual bool Hold(const std::string& why) = 0;
    // Gives the lock back (nothing when none is held).
    virtual void Release() = 0;
    virtual bool Holding() const = 0;
    // Why the last Hold failed; empty after a success.
    virtual std::string LastError() const = 0;
};

// The logind inhibitor on the system bus.
std::unique_ptr<KeepAwake> MakeLogindKeepAwake();

}  // namespace qv

namespace qv {
// Asks the desktop session to switch the screen on (as user activity would);
// false when no session answers.
bool WakeScreen();
}  // namespace qv
