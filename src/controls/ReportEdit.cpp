/*
 * In-place editors report their end to the owner through a callback. Every key handler and focus
 * loss goes through End, which puts the end key and the current text into an RGN_END_EDIT record
 * and calls the owner. The closing flag makes every later End call do nothing, including one from
 * a focus loss that follows. A line edit with room for it carries a square "..." button on its
 * right. The combo ignores focus lost to its own drop-down, and ApplyEditKey primes a new line
 * edit with the key that opened it.
 */
#include "controls/ReportEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QApplication>

namespace {

// Maps the keys that end an edit to the codes stored as end keys: Tab 9, Enter 13, Esc 27. A
// result of 0 means the key does not end an edit.
int EndKeyOf(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        default:
            return 0;
    }
}

// The end record of an editor.
ReportEditNotify EndRecord(int item, int subItem, intptr_t extra, QWidget* editor, int key, const QString& text) {
    ReportEditNotify record;
    record.code = RGN_END_EDIT;
    record.item = item;
    record.subItem = subItem;
    record.extra = extra;
    record.editor = editor;
    record.key = key;
    record.text = text;
    return record;
}

}  // namespace

void ApplyEditKey(QLineEdit& edit, int key) {
    if (key == 1 || key == 13) {
        edit.end(false);
    } else if (key == 8) {
        edit.end(false);
        edit.backspace();
    } else if (key == 9 || (key >= 32 && key <= 40)) {
        edit.selectAll();
    } else {
        edit.selectAll();
        // Any other key code is taken as the character itself and replaces the whole selected
        // text, so key 97 leaves "a".
        edit.insert(QString(QChar(key)));
    }
}

CReportEditCtrl::CReportEditCtrl(int item, int subItem, intptr_t extra, QWidget* grid, const QRect& rect,
                                 ReportEditEnd onEnd)
    : QLineEdit(grid), item_(item), subItem_(subItem), extra_(extra), onEnd_(std::move(onEnd)) {
    setFrame(false);
    QRect area = rect;
    // The button needs more than ten pixels beyond a square of the row height, and the edit then
    // gives up that square. A 120×20 cell gets a 100-pixel edit with a 20×20 button just to its
    // right.
    if (extra != 0 && rect.width() > rect.height() + 10) {
        area.setWidth(rect.width() - rect.height());
        button_ = new QPushButton(QStringLiteral("..."), grid);
        button_->setFont(grid->font());
        button_->setGeometry(area.right() + 1, rect.top(), rect.height(), rect.height());
        // The button takes focus only by a click, so Tab cannot move into it. A click still takes
        // the focus, which focusOutEvent allows for.
        button_->setFocusPolicy(Qt::ClickFocus);
        button_->show();
    }
    setGeometry(area);
}

void CReportEditCtrl::End(int key) {
    if (closing_)
        return;
    // The flag is set before the callback runs, so an End reached again from inside the callback,
    // or from a later focus loss, does nothing.
    closing_ = true;
    endKey_ = key;
    ReportEditNotify record = EndRecord(item_, subItem_, extra_, this, key, text());
    // The button is a child of the grid, not of the edit, so it is removed here rather than along
    // with the edit.
    if (button_)
        button_->deleteLater();
    if (onEnd_)
        onEnd_(record);
}

void CReportEditCtrl::keyPressEvent(QKeyEvent* event) {
    if (const int key = EndKeyOf(event)) {
        End(key);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool CReportEditCtrl::event(QEvent* event) {
    // Tab ends the edit instead of moving the focus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        // The focus chain normally consumes Tab before keyPressEvent sees it, so Tab is caught at
        // the event level.
        End(9);
        return true;
    }
    return QLineEdit::event(event);
}

void CReportEditCtrl::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Losing the focus to its own "..." button keeps the edit open.
    if (button_ && QApplication::focusWidget() == button_.data())
        return;
    // endKey_ changes only inside End, and any later End returns at once, so a focus loss that
    // gets this far always ends with 13.
    End(endKey_);
}

CReportComboCtrl::CReportComboCtrl(int item, int subItem, QWidget* grid, ReportEditEnd onEnd)
    : QComboBox(grid), item_(item), subItem_(subItem), onEnd_(std::move(onEnd)) {}

void CReportComboCtrl::End(int key) {
    if (closing_)
        return;
    closing_ = true;
    endKey_ = key;
    ReportEditNotify record = EndRecord(item_, subItem_, 0, this, key, currentText());
    if (onEnd_)
        onEnd_(record);
}

void CReportComboCtrl::keyPressEvent(QKeyEvent* event) {
    const int key = EndKeyOf(event);
    // Enter goes on to QComboBox; only Tab and Esc end the edit here.
    if (key == 9 || key == 27) {
        End(key);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CReportComboCtrl::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // While the drop-down list is shown, the focus moves into it, and that loss must not end the
    // edit.
    if (!view()->isVisible())
        End(endKey_);
}
