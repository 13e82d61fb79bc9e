#pragma once
// "Quorvane - Shut Down Windows": counts five minutes down once every auction
// with a bid has ended, then saves and asks the login manager to switch the
// computer off. A refusal is shown and the program runs on.
#include <QString>
#include <functional>
#include <string>

#include "controls/BaseDialog.h"

class QLabel;
class QTimer;

// "%d min(s), %d secs" while a minute or more is left, else "%d secs".
QString ShutDownCountdownText(int seconds);

class CDlgAutoShutDown : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 194;
    static constexpr int kStartSeconds = 300;

    explicit CDlgAutoShutDown(QWidget* parent = nullptr);

    // One second of the countdown (the dialog's timer calls it each second).
    void Tick();
    int Remaining() const { return remaining_; }
    QString CountdownText() const;
    // Why the last shut-down was refused (empty when none was).
    const QString& Refusal() const { return refusal_; }

    // Saves the data file and the settings (the program's unless a test sets another).
    std::function<void()> save;
    // Switches the computer off; false with the reason (logind unless a test sets another).
    std::function<bool(std::string* why)> powerOff;
    // Tells the program's threads to stop (SetExitEvent unless a test sets another).
    std::function<void()> setExit;

private:
    void ShutDown();

    QTimer* timer_ = nullptr;
    QLabel* countdown_ = nullptr;
    QLabel* message_ = nullptr;
    int remaining_ = kStartSeconds;
    QString refusal_;
};
