/*
 * Line edits and a label used throughout the program. CTextEdit and CNumericEdit reroute paste,
 * both from keys and from the context menu, to their own handlers. CNumericEdit keeps its text,
 * caret and selection in a NumericEditModel. Each key first copies the widget's selection into the
 * model, lets the model edit, and Show writes the model's text and selection back. Notify emits
 * changed only when the model reports an edit.
 */
#include "controls/EditControls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "ebay/HtmlHelpers.h"

namespace {

// The window text as the number accessors read it: at most 255 characters.
std::string FirstChars(const QString& text) {
    return text.left(255).toStdString();
}

// "%.2f" without any chance of running past a buffer.
QString TwoDecimals(double value) {
    // The largest finite double prints with 309 integer digits plus a sign and ".00", which fits
    // in 400 bytes.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return QString::fromLatin1(buffer);
}

// Routes the context menu's Paste entry to the control's own paste.
void ShowMenuWithOwnPaste(QLineEdit* edit, QContextMenuEvent* event, const std::function<void()>& paste) {
    QMenu* menu = edit->createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // The standard menu's entry named edit-paste loses its built-in connections and calls the
        // given paste instead. Every other entry keeps Qt's behaviour.
        if (action->objectName() == "edit-paste") {
            action->disconnect();
            QObject::connect(action, &QAction::triggered, edit, paste);
        }
    }
    menu->exec(event->globalPos());
    // A fresh menu is built on each request and deleted once exec returns.
    delete menu;
}

QString ClipboardText() {
    return QApplication::clipboard()->text();
}

}  // namespace

// ---- CBaseEdit ----

CBaseEdit::CBaseEdit(QWidget* parent) : QLineEdit(parent) {
    // textEdited is emitted only for user edits, not for setText, so programmatic changes stay
    // silent. OnPaste and CNumericEdit::Notify emit changed themselves.
    connect(this, &QLineEdit::textEdited, this, &CBaseEdit::changed);
}

void CBaseEdit::SetTextTrimmed(const QString& text) {
    int end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    setText(text.left(end));
}

void CBaseEdit::SetToolTipText(const QString& text) {
    setToolTip(text);
}

void CBaseEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (selectAllOnFocus)
        QTimer::singleShot(0, this, [this] { selectAll(); });
}

// ---- CTextEdit ----

CTextEdit::CTextEdit(QWidget* parent) : CBaseEdit(parent) {}

int CTextEdit::GetInt() const {
    return std::atoi(FirstChars(text()).c_str());
}

double CTextEdit::GetDouble() const {
    return std::atof(FirstChars(text()).c_str());
}

QString CTextEdit::GetText(int length) const {
    // The text is cut to 255 characters first. A length of 0 or below keeps all 255, and a larger
    // length can never exceed them.
    QString t = text().left(255);
    return length > 0 ? t.left(length) : t;
}

void CTextEdit::SetInt(int value) {
    setText(QString::number(value));
}

void CTextEdit::SetDouble(double value) {
    setText(TwoDecimals(value));
}

void CTextEdit::OnPaste() {
    if (isReadOnly())
        return;
    const QString clip = ClipboardText();
    if (clip.isEmpty())
        return;
    // In plain mode the whole text is replaced by the clipboard text.
    if (!itemNumberPaste) {
        setText(clip);
        emit changed();
        return;
    }
    char number[256];
    const std::string text = clip.toStdString();
    // An item number found in the text wins. Otherwise only the digits are kept, up to 255 of
    // them: "no. 12-34" becomes "1234", and text without digits empties the field.
    if (ItemNumberFromUrl(text, number, sizeof number) == ebay::kFound && number[0]) {
        setText(QString::fromLatin1(number));
    } else {
        QString digits;
        for (QChar c : clip)
            if (c >= '0' && c <= '9' && digits.size() < 255)
                digits += c;
        setText(digits);
    }
    emit changed();
}

void CTextEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        OnPaste();
        return;
    }
    CBaseEdit::keyPressEvent(event);
}

void CTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    ShowMenuWithOwnPaste(this, event, [this] { OnPaste(); });
}

// ---- CAuctionEdit ----

CAuctionEdit::CAuctionEdit(QWidget* parent) : CTextEdit(parent) {
    itemNumberPaste = true;
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, QColor(0x6C, 0x6C, 0x6C));
    setPalette(p);
    // The grey colour is set only for placeholder text, so the cue appears while the field is
    // empty and unfocused.
    setPlaceholderText(CueText());
}

void CAuctionEdit::focusInEvent(QFocusEvent* event) {
    CTextEdit::focusInEvent(event);
    hasFocus = true;
    // The cue is removed while the field has focus and restored on focus out.
    setPlaceholderText(QString());
}

void CAuctionEdit::focusOutEvent(QFocusEvent* event) {
    CTextEdit::focusOutEvent(event);
    hasFocus = false;
    setPlaceholderText(CueText());
}

// ---- CTextStatic ----

void CTextStatic::SetInt(int value) {
    setText(QString::number(value));
}

void CTextStatic::SetDouble(double value) {
    setText(TwoDecimals(value));
}

// ---- CNumericEdit ----

CNumericEdit::CNumericEdit(int totalWidth, int decimals, QWidget* parent) : CBaseEdit(parent) {
    setAlignment(Qt::AlignRight);
    model_.SetFormat(totalWidth, decimals, 0);
    Show();
}

void CNumericEdit::SetFormat(int totalWidth, int decimals, char pad) {
    model_.SetFormat(totalWidth, decimals, pad);
    Show();
}

void CNumericEdit::SetDouble(double value, bool forceMinus) {
    model_.SetDouble(value, forceMinus);
    Show();
}

void CNumericEdit::SetNumberText(const QString& text) {
    model_.SetNumberText(text.toStdString());
    Show();
}

void CNumericEdit::TakeSelection() {
    // With no selection, the caret is handed to the model as an empty range at its position.
    if (hasSelectedText())
        model_.SetSelection(selectionStart(), selectionEnd());
    else
        model_.SetSelection(cursorPosition(), cursorPosition());
}

void CNumericEdit::Show() {
    setText(QString::fromStdString(model_.Text()));
    // An empty model range places the caret; otherwise the selection runs from SelStart for SelEnd
    // - SelStart characters.
    if (model_.SelStart() == model_.SelEnd())
        setCursorPosition(model_.SelStart());
    else
        setSelection(model_.SelStart(), model_.SelEnd() - model_.SelStart());
}

void CNumericEdit::Notify(bool notified) {
    Show();
    if (notified)
        emit changed();
}

void CNumericEdit::Paste() {
    if (isReadOnly())
        return;
    model_.SetNumberText(ClipboardText().toStdString());
    Notify(true);
}

void CNumericEdit::Copy() {
    if (hasSelectedText())
        QApplication::clipboard()->setText(selectedText());
}

void CNumericEdit::MoveFocus(bool backward) {
    if (!CanTabOut(backward ? -1 : 1))
        return;
    focusNextPrevChild(!backward);
    // The widget that receives the focus gets all its text selected when it is a line edit.
    if (auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        next->selectAll();
}

void CNumericEdit::keyPressEvent(QKeyEvent* e) {
    // The model must hold the widget's current selection before any of the edits below act on it.
    TakeSelection();
    const bool ro = isReadOnly();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        OnEscape();
        return;  // the dialog does not see it
    }
    if (key == Qt::Key_Backspace) {
        // DeleteChars reports whether anything changed, and only then does Notify emit changed.
        // Shift+Delete and Ctrl+X copy the selection first and so act as cut.
        if (!ro)
            Notify(model_.DeleteChars(false, false));
        return;
    }
    if (key == Qt::Key_Delete) {
        if (!ro && shift) {
            Copy();
            Notify(model_.DeleteChars(true, true));
        } else if (!ro) {
            Notify(model_.DeleteChars(true, false));
        }
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Shift+Tab arrives as Backtab, and is also caught through the shift check.
        MoveFocus(key == Qt::Key_Backtab || shift);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The model may consume Enter itself; otherwise Enter moves the focus like Tab, backward
        // when Shift is held.
        if (model_.EnterKey())
            Show();
        else
            MoveFocus(shift);
        return;
    }
    // Up and Down are swallowed so the field never steps through its text with them.
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        return;
    if ((shift && key == Qt::Key_Insert) || (ctrl && key == Qt::Key_V)) {
        Paste();
        return;
    }
    if ((ctrl && key == Qt::Key_Insert) || (ctrl && key == Qt::Key_C)) {
        Copy();
        return;
    }
    if (ctrl && key == Qt::Key_X) {
        Copy();
        if (!ro)
            Notify(model_.DeleteChars(true, true));
        return;
    }
    if (ctrl && key == Qt::Key_A) {
        selectAll();
        return;
    }
    const QString typed = e->text();
    if (typed.size() == 1 && !ctrl && typed[0].isPrint()) {
        if (ro)
            return;
        // Characters outside Latin-1 become 0 here and so fall through to being ignored.
        const char c = typed[0].toLatin1();
        if (c == '+' || c == '-') {
            if (model_.TypeSign(c))
                Show();
        } else if (c == '.' || c == ',') {
            // Typing a point or comma only moves the caret after the decimal point; the text
            // itself is not edited.
            model_.MoveCaretAfterPoint();
            Show();
        } else if (c >= '0' && c <= '9') {
            Notify(model_.InsertDigit(c));
        }
        return;  // any other character is ignored
    }
    QLineEdit::keyPressEvent(e);  // caret movement
}

void CNumericEdit::focusOutEvent(QFocusEvent* event) {
    CBaseEdit::focusOutEvent(event);
    // killFocusMode 1 suppresses OnLeave. Otherwise OnLeave receives the widget that now has
    // focus, which may be null.
    if (killFocusMode != 1)
        OnLeave(QApplication::focusWidget());
}

void CNumericEdit::contextMenuEvent(QContextMenuEvent* event) {
    ShowMenuWithOwnPaste(this, event, [this] { Paste(); });
}
