#pragma once
// The wake timer of the main window: an alarm that wakes the computer from
// sleep shortly before the next snipe, and the keep-awake request held while
// a bid is close. The owner is told what happens by MSG_WAKE_TIMER, sent (not
// posted) with a WakeTimerCode and the address of the due time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/MainWindowServices.h"  // MSG_WAKE_TIMER
#include "core/Time.h"
#include "platform/KeepAwake.h"
#include "platform/MessageTarget.h"
#include "platform/WakeAlarm.h"


enum WakeTimerCode : int {
    WT_FIRED = 4503,      // the alarm came (after the wake actions ran)
    WT_FAILED = 4504,     // the alarm could not be waited on
    WT_SET = 4508,        // sent before the alarm is set
    WT_CANCELLED = 4509,  // a set alarm is replaced or cancelled (lParam 0)
};

class CWakeTimer {
public:
    // The system's alarm and keep-awake request.
    CWakeTimer();
    // Given ones (tests); a null one is replaced by the system's.
    CWakeTimer(std::unique_ptr<qv::WakeAlarm> alarm, std::unique_ptr<qv::KeepAwake> keepAwake);
    ~CWakeTimer();
    CWakeTimer(const CWakeTimer&) = delete;
    CWakeTimer& operator=(const CWakeTimer&) = delete;

    // Sets the alarm for the due time (an absolute time, so a daylight-saving
    // change before it comes does not move it). False for a time before now
    // (nothing changes) and when the alarm could not be set.
    bool Arm(qv::MessageTarget* owner, const CTime* dueTime, uint32_t message);
    // Takes a set alarm back; with notify the owner gets WT_CANCELLED.
    void Cancel(bool notify, bool keepState);
    // Cancels without notification and closes the alarm.
    void Close();
    // Holds or releases the keep-awake request; true when the state changed.
    bool SetKeepAwake(bool on);

    bool IsArmed() const { return armed_.load(); }
    bool KeepAwakeState() const { return keepAwake_; }
    CTime DueTime() const;
    // Waiting threads alive (0 or 1).
    int WaitingThreads() const { return waitingThreads_.load(); }
    // What runs when the alarm comes, before WT_FIRED (default: RunWakeActions).
    void SetWakeActions(std::function<bool()> actions);

private:
    void Notify(int code, qv::LPARAM lParam);
    void WaitingThread();
    void EndWaitingThread();

    std::unique_ptr<qv::WakeAlarm> alarm_;
    std::unique_ptr<qv::KeepAwake> keepAwakeRequest_;
    mutable std::mutex mutex_;
    qv::MessageTarget* owner_ = nullptr;
    uint32_t message_ = MSG_WAKE_TIMER;
    CTime dueTime_;
    std::atomic<bool> armed_{false};
    bool opened_ = false;
    bool unavailableLogged_ = false;
    bool keepAwake_ = false;
    std::thread thread_;
    std::atomic<int> waitingThreads_{0};
    std::function<bool()> wakeActions_;
};

// After a wake: switch the monitor on and renew the network. On this system
// the network needs no repair: the commands are logged, not run. Returns true.
bool RunWakeActions();
// Logs the command it stands for; returns true (the result is never used).
bool RunHiddenCommand(const char* program, const char* commandLine, bool wait);
// Console commands are not run on this system: false, output empty.
bool RunConsoleCommand(const char* commandLine, std::string* output);
// The power option that allows wake timers needs no switching here: the
// commands are logged, none is started; returns 0.
int AllowWakeTimers();
