/*
 * A line edit that runs a find callback once typing pauses. While the box has the focus, each
 * non-empty text change records a tick count. The repeating timer, started on focus-in and stopped
 * on focus-out, runs the find once more than kDelayMs has passed since that tick. Emptying the box
 * runs the find at once. Enter runs it with again set. The owner supplies the find, clear and
 * clear-button callbacks. A changeTick_ of 0 means no change is waiting.
 */
#include "mainwindow/SearchBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>

#include "core/Time.h"

namespace {

// The cue's grey (0x6C6C6C).
const QColor kCueColour(0x6C, 0x6C, 0x6C);

}  // namespace

CEditSearch::CEditSearch(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(kCue);
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, kCueColour);
    setPalette(p);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &CEditSearch::OnTimer);
    connect(this, &QLineEdit::textChanged, this, &CEditSearch::OnTextChanged);
}

void CEditSearch::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    hasFocus_ = true;
    timer_.start();
    update();
}

void CEditSearch::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    hasFocus_ = false;
    timer_.stop();
    update();
}

void CEditSearch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Search();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CEditSearch::OnTextChanged(const QString& text) {
    if (!hasFocus_)
        return;
    if (!text.isEmpty()) {
        // Zero means nothing is pending, so a tick that reads 0 is stored as 1 and still counts.
        changeTick_ = GetTickCount();
        if (changeTick_ == 0)
            changeTick_ = 1;
        // "Clear find" stops the timer without taking the focus: typing starts it again.
        if (!timer_.isActive())
            timer_.start();
        if (showClear_)
            showClear_(true);
        return;
    }
    // Empty text searches at once, without the delay.
    RunFind(false);
    if (showClear_)
        showClear_(false);
}

void CEditSearch::OnTimer() {
    // Unsigned subtraction still gives the elapsed time if the counter wraps. Example: a change at
    // 1000 and a tick at 1600 gives 600, which is not over 600, so the find waits for the tick at
    // 2200.
    if (changeTick_ != 0 && GetTickCount() - changeTick_ > static_cast<uint32_t>(kDelayMs))
        RunFind(false);
}

void CEditSearch::Search() {
    RunFind(true);
}

void CEditSearch::RunFind(bool again) {
    // Clearing the tick first keeps later timer ticks from running the same find again.
    changeTick_ = 0;
    found_ = find_ ? find_(text().toStdString(), again) : false;
}

void CEditSearch::ClearFind() {
    found_ = false;
    {
        // Blocking signals keeps clear() from reaching OnTextChanged, which would otherwise run an
        // empty find.
        const QSignalBlocker block(this);
        clear();
    }
    changeTick_ = 0;
    timer_.stop();
    if (clear_)
        clear_();
    if (showClear_)
        showClear_(false);
}
