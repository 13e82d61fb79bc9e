/*
 * Counts down from kStartSeconds once a second. At zero it saves, tries to power off and, only
 * when that succeeds, signals the program to exit and closes. A refusal is shown with its reason
 * and the dialog stays open. The three steps are std::function members, so they can be replaced
 * before the countdown ends.
 */
#include "dialogs/DlgAutoShutDown.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Syncronize.h"
#include "engine/EngineEnvironment.h"
#include "platform/Power.h"

// 125 seconds gives "2 min(s), 5 secs" and 59 gives "59 secs"; a negative count shows "0 secs".
QString ShutDownCountdownText(int seconds) {
    if (seconds >= 60)
        return QStringLiteral("%1 min(s), %2 secs").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 secs").arg(std::max(0, seconds));
}

CDlgAutoShutDown::CDlgAutoShutDown(QWidget* parent) : CBaseDialog(IDD, parent) {
    setWindowTitle(tr("Quorvane - Shut Down Windows"));
    save = [] {
        EngineEnvironment& env = GetEngineEnvironment();
        env.SaveSettingsAll();
        env.SaveDataFile(1, 0);
    };
    powerOff = [](std::string* why) { return qv::PowerOffComputer(why); };
    setExit = [] { SetExitEvent(); };

    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(tr("All auctioins with bids ended."), this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Shut down computer after :"), this));
    countdown_ = new QLabel(ShutDownCountdownText(remaining_), this);
    countdown_->setObjectName("1248");
    row->addWidget(countdown_, 1);
    top->addLayout(row);
    message_ = new QLabel(this);
    message_->setObjectName("message");
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->hide();
    top->addWidget(message_);
    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton(tr("Cancel Shut Down"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("IDCANCEL");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgAutoShutDown::reject);
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &CDlgAutoShutDown::Tick);
    timer_->start();
    resize(340, 120);
}

QString CDlgAutoShutDown::CountdownText() const {
    return countdown_->text();
}

void CDlgAutoShutDown::Tick() {
    // Once the count reaches 0, further ticks change nothing, so a shut-down is attempted at most
    // once per dialog.
    if (remaining_ <= 0)
        return;
    --remaining_;
    countdown_->setText(ShutDownCountdownText(remaining_));
    if (remaining_ <= 0) {
        // The timer is stopped first, so a refused shut-down leaves the dialog resting at "0
        // secs".
        timer_->stop();
        ShutDown();
    }
}

void CDlgAutoShutDown::ShutDown() {
    // Nothing is lost when the computer goes: the auctions and settings are saved first.
    if (save)
        save();
    std::string why;
    if (powerOff && powerOff(&why)) {
        // The engine stops only once the computer is going down.
        if (setExit)
            setExit();
        accept();
        return;
    }
    // The reason is kept for Refusal() and shown below the countdown, and the dialog is not
    // closed.
    refusal_ = QString::fromStdString(why);
    message_->setText(tr("The computer could not be shut down: %1").arg(refusal_));
    message_->show();
    // The dialog grows to the whole reason.
    layout()->activate();
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
}
