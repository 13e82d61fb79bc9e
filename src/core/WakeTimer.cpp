/*
 * Drives one wake alarm with at most one waiting thread and reports each step to an owner by a
 * blocking message. Arm takes back any set alarm, opens the alarm once, stores the due time, sends
 * WT_SET, then starts the thread and sets the alarm. The thread sends WT_FIRED after the wake
 * actions or WT_FAILED, then puts the due time back to AuctionFarTime. mutex_ guards owner,
 * message, due time and actions; armed_ and waitingThreads_ are atomics.
 */
#include "core/WakeTimer.h"

#include "core/AuctionItem.h"
#include "core/Logs.h"
#include "core/SystemInfo.h"

namespace {

constexpr int64_t kSendTimeoutMs = 10000;
constexpr int kLogIcon = 65;

const char* const kNetworkCommands[] = {"ipconfig /renew", "arp -d *",           "nbtstat -R",
                                        "nbtstat -RR",     "ipconfig /flushdns", "ipconfig /registerdns"};
const char* const kPowerCommands[] = {
    "powercfg -setacvalueindex SCHEME_CURRENT SUB_SLEEP bd3b718a-0680-4d9d-8ab2-e1d2b4ac806d 1",
    "powercfg -setdcvalueindex SCHEME_CURRENT SUB_SLEEP bd3b718a-0680-4d9d-8ab2-e1d2b4ac806d 1",
    "powercfg -setactive scheme_current"};

}  // namespace

CWakeTimer::CWakeTimer() : CWakeTimer(nullptr, nullptr) {}

// A null alarm or keep-awake request is replaced by the system one; the due time starts at
// AuctionFarTime, the value it returns to after each cancel or alarm.
CWakeTimer::CWakeTimer(std::unique_ptr<qv::WakeAlarm> alarm, std::unique_ptr<qv::KeepAwake> keepAwake)
    : alarm_(alarm ? std::move(alarm) : qv::MakeSystemWakeAlarm()),
      keepAwakeRequest_(keepAwake ? std::move(keepAwake) : qv::MakeLogindKeepAwake()),
      dueTime_(AuctionFarTime()),
      wakeActions_(&RunWakeActions) {}

CWakeTimer::~CWakeTimer() {
    Close();
}

CTime CWakeTimer::DueTime() const {
    std::lock_guard lock(mutex_);
    return dueTime_;
}

void CWakeTimer::SetWakeActions(std::function<bool()> actions) {
    std::lock_guard lock(mutex_);
    wakeActions_ = std::move(actions);
}

void CWakeTimer::Notify(int code, qv::LPARAM lParam) {
    qv::MessageTarget* owner;
    uint32_t message;
    {
        std::lock_guard lock(mutex_);
        owner = owner_;
        // Copied under the lock and sent outside it: SendMessage may block up to 10 seconds, and
        // the owner's handler can then call DueTime without deadlocking on mutex_.
        message = message_;
    }
    if (owner)
        owner->SendMessage(message, static_cast<qv::WPARAM>(code), lParam, kSendTimeoutMs);
}

bool CWakeTimer::Arm(qv::MessageTarget* owner, const CTime* dueTime, uint32_t message) {
    // A null or past due time returns false before owner, message or due time are touched.
    if (!dueTime || *dueTime < CTime::GetCurrentTime())
        return false;
    {
        std::lock_guard lock(mutex_);
        owner_ = owner;
        message_ = message;
        dueTime_ = AuctionFarTime();
    }
    if (armed_) {
        Notify(WT_CANCELLED, 0);
        EndWaitingThread();
        if (alarm_->Cancel())
            armed_ = false;
    }
    EndWaitingThread();  // a thread left waiting after a failed set
    if (!opened_)
        opened_ = alarm_->Open();
    {
        std::lock_guard lock(mutex_);
        dueTime_ = *dueTime;
    }
    // lParam points at dueTime_ itself, which holds the new time while the send blocks.
    Notify(WT_SET, reinterpret_cast<qv::LPARAM>(&dueTime_));

    // Kept as seconds since 1970 UTC: the alarm comes at that instant whatever
    // the local clock's offset does in between.
    alarm_->ClearInterrupt();
    // Set before the thread starts, so WaitingThreads shows 1 until the wait ends.
    waitingThreads_ = 1;
    thread_ = std::thread(&CWakeTimer::WaitingThread, this);
    // When Set fails or the alarm never opened, armed_ stays false and the thread is left for the
    // next Arm or Cancel to end.
    armed_ = opened_ && alarm_->Set(dueTime->GetTime());
    if (!armed_ && !opened_ && !unavailableLogged_) {
        unavailableLogged_ = true;
        WriteLog(LOG_SYSTEM, 0, nullptr, 0, kLogIcon, 0, "%s",
                 "The wake timer is not available: this program may not wake the computer");
    }
    return armed_;
}

void CWakeTimer::WaitingThread() {
    const qv::WakeWait result = alarm_->Wait();
    // Interrupted means EndWaitingThread ended the wait: nothing is sent and the due time is left
    // to the caller.
    if (result != qv::WakeWait::Interrupted) {
        int code = WT_FAILED;
        if (result == qv::WakeWait::Fired) {
            std::function<bool()> actions;
            {
                std::lock_guard lock(mutex_);
                // Copied under the lock and run outside it, so the actions can take mutex_; a
                // failed wait skips them and leaves armed_ unchanged.
                actions = wakeActions_;
            }
            if (actions)
                actions();
            code = WT_FIRED;
            armed_ = false;
        }
        Notify(code, reinterpret_cast<qv::LPARAM>(&dueTime_));
        std::lock_guard lock(mutex_);
        dueTime_ = AuctionFarTime();
    }
    waitingThreads_ = 0;
}

void CWakeTimer::EndWaitingThread() {
    if (!thread_.joinable())
        return;
    alarm_->Interrupt();
    thread_.join();
}

void CWakeTimer::Cancel(bool notify, bool) {
    {
        std::lock_guard lock(mutex_);
        dueTime_ = AuctionFarTime();
    }
    // A thread left by a failed Set is ended even when nothing is armed; keepState is not read.
    if (!armed_) {
        EndWaitingThread();
        return;
    }
    if (notify)
        Notify(WT_CANCELLED, 0);
    EndWaitingThread();
    if (alarm_->Cancel())
        armed_ = false;
}

void CWakeTimer::Close() {
    Cancel(false, true);
    alarm_->Close();
    opened_ = false;
    if (keepAwake_)
        keepAwakeRequest_->Release();
    keepAwake_ = false;
}

bool CWakeTimer::SetKeepAwake(bool on) {
    if (on == keepAwake_)
        return false;
    if (on) {
        // A failed Hold is only logged: keepAwake_ still becomes true, so the next
        // SetKeepAwake(false) calls Release.
        if (!keepAwakeRequest_->Hold("A bid is about to be placed"))
            WriteLog(LOG_SYSTEM, 0, nullptr, 0, kLogIcon, 0,
                     "The computer may go to sleep before the bid: %s",
                     keepAwakeRequest_->LastError().c_str());
    } else {
        keepAwakeRequest_->Release();
    }
    keepAwake_ = on;
    return true;
}

bool RunWakeActions() {
    qv::WakeScreen();
    for (const char* command : kNetworkCommands) RunHiddenCommand(nullptr, command, true);
    return true;
}

bool RunHiddenCommand(const char*, const char* commandLine, bool) {
    WriteLog(LOG_SYSTEM, 0, nullptr, 0, kLogIcon, 0, "Not needed on this system: %.259s",
             commandLine ? commandLine : "");
    return true;
}

bool RunConsoleCommand(const char* commandLine, std::string* output) {
    if (output)
        output->clear();
    WriteLog(LOG_SYSTEM, 0, nullptr, 0, kLogIcon, 0, "Not needed on this system: %.259s",
             commandLine ? commandLine : "");
    return false;
}

int AllowWakeTimers() {
    bool is64 = false;
    if (!IsWindowsVistaOrLater(&is64))
        return 0;
    int started = 0;
    for (const char* command : kPowerCommands)
        if (RunConsoleCommand(command, nullptr))
            ++started;
    return started;
}
