#pragma once
// What the system tells the running program outside the window system: the
// session ends (SIGTERM, SIGHUP — turned into an event-loop notification
// through a self-pipe, as a signal handler may do nothing else) and the
// computer's clock was set (a timerfd cancelled on every clock change).
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <thread>

class SessionEndSignals : public QObject {
    Q_OBJECT
public:
    explicit SessionEndSignals(QObject* parent = nullptr);
    ~SessionEndSignals() override;
    // False when the pipe or the handlers could not be set up.
    bool Install();

signals:
    void endRequested(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

class ClockStepWatch : public QObject {
    Q_OBJECT
public:
    explicit ClockStepWatch(QObject* parent = nullptr);
    ~ClockStepWatch() override;
    // False when the system offers no such timer.
    bool Start();

signals:
    void clockStepped();

private:
    bool Arm();
    void OnReadable();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Ends a process whose exit hangs: after ms the action runs (the program's
// starts the exit command once and ends the process). Nothing happens when
// the process ended before.
void StartShutdownWatchdog(int ms, std::function<void()> action);
