/*
 * A line edit that routes every key, input-method, mouse and clipboard action to an XrNumericModel
 * and redraws itself from that model. Before an edit, TakeSelection copies the widget's cursor and
 * selection, which are display character positions, into model cell indexes. The model then edits
 * its cells. Show writes the display text, uses red text for a shown negative and maps the model's
 * caret back onto the widget. Notify is Show plus the changed() signal.
 */
#include "controls/XrNumericEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

CXrNumericEdit::CXrNumericEdit(QWidget* parent) : CBaseEdit(parent) {
    // With drag and drop off, text only enters through the handlers below, all of which go through
    // the model.
    setDragEnabled(false);
    setAcceptDrops(false);
    Rebuild();
}

void CXrNumericEdit::Rebuild() {
    model_.SetCaret(0);
    Show();
}

void CXrNumericEdit::SetValue(double value) {
    model_.SetValue(value);
    Show();
}

void CXrNumericEdit::SetCents(int cents) {
    model_.SetCents(cents);
    Show();
}

bool CXrNumericEdit::SetNumberText(const QString& text) {
    const bool ok = model_.SetText(text.toStdString());
    // The caret goes back to 0 even when the text is refused; a refused text leaves the model's
    // number as it was.
    model_.SetCaret(0);
    Show();
    return ok;
}

void CXrNumericEdit::Show() {
    QPalette pal = palette();
    // ShowsNegative needs a nonzero digit, so "-0.00" keeps the application's normal text colour.
    pal.setColor(QPalette::Text,
                 model_.ShowsNegative() ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text));
    setPalette(pal);
    const QString display = QString::fromStdString(model_.DisplayText());
    // setText is skipped when nothing changed; the cursor is placed below in either case.
    if (text() != display)
        setText(display);
    // PosFromCell skips prefix, sign, separator and pad characters, e.g. in "1 234.50" cell 1 (the
    // '2') is position 2.
    const int anchor = model_.PosFromCell(model_.Anchor());
    const int caret = model_.PosFromCell(model_.Caret());
    if (anchor == caret)
        setCursorPosition(caret);
    else
        setSelection(anchor, caret - anchor);
}

void CXrNumericEdit::TakeSelection() {
    auto cell = [this](int pos) {
        const int c = model_.CellFromPos(pos);
        // CellFromPos answers -1 only for a position outside the display; that case is taken as
        // the end.
        return c < 0 ? model_.CellCount() : c;
    };
    const int caret = cell(cursorPosition());
    if (!hasSelectedText()) {
        model_.SetCaret(caret);
        return;
    }
    const int start = selectionStart();
    const int end = start + static_cast<int>(selectedText().size());
    // QLineEdit reports only the selection start and length; the cursor's side tells the
    // direction, so the anchor is whichever end the cursor is not on.
    const int anchor = cursorPosition() == start ? cell(end) : cell(start);
    model_.SetSelection(anchor, caret);
}

void CXrNumericEdit::Notify() {
    Show();
    emit changed();
}

void CXrNumericEdit::TypeText(const QString& text) {
    for (QChar ch : text) {
        // Non-ASCII characters are dropped; TypeChar itself drops anything that is not a digit,
        // point key or backspace.
        if (ch.unicode() < 128)
            model_.TypeChar(static_cast<char>(ch.unicode()));
    }
    Notify();
}

void CXrNumericEdit::keyPressEvent(QKeyEvent* e) {
    if (isReadOnly()) {
        // A read-only field keeps the base behaviour, so selecting and copying with keys still
        // work.
        CBaseEdit::keyPressEvent(e);
        return;
    }
    // Taken first, so a selection made with the mouse is the one these keys act on.
    TakeSelection();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int key = e->key();
    switch (key) {
        case Qt::Key_Home:
            model_.Home(shift);
            Show();
            return;
        case Qt::Key_End:
            model_.End(shift);
            Show();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // The caret moves one number cell and ClampSelection keeps it in [0, CellCount].
            // Without Shift the anchor follows it, which drops any selection.
            const int to = model_.Caret() + (key == Qt::Key_Left ? -1 : 1);
            model_.SetSelection(shift ? model_.Anchor() : to, to);
            Show();
            return;
        }
        case Qt::Key_Insert:
            if (shift) {
                PasteFromClipboard();
            } else if (ctrl) {
                CopyToClipboard();
            } else {
                // Only the typing mode changes, so nothing is redrawn or signalled.
                model_.ToggleInsertMode();
            }
            return;
        case Qt::Key_Delete:
            if (shift)
                CutToClipboard();
            else {
                model_.OnDelete();
                Notify();
            }
            return;
        case Qt::Key_Backspace:
            model_.OnBackspace();
            Notify();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Ignored keys go on to the parent widget, e.g. for dialog buttons and focus moves.
            e->ignore();
            return;
        default:
            break;
    }
    if (ctrl) {
        if (key == Qt::Key_C)
            CopyToClipboard();
        else if (key == Qt::Key_V)
            PasteFromClipboard();
        else if (key == Qt::Key_X)
            CutToClipboard();
        else if (key == Qt::Key_A) {
            model_.SelectAll();
            Show();
        } else
            e->ignore();
        return;
    }
    if (e->text().isEmpty()) {
        // Keys that give no text, such as function keys, are passed on.
        e->ignore();
        return;
    }
    TypeText(e->text());
}

void CXrNumericEdit::inputMethodEvent(QInputMethodEvent* e) {
    // Only committed text is typed; preedit text is not shown.
    if (!isReadOnly() && !e->commitString().isEmpty()) {
        TakeSelection();
        TypeText(e->commitString());
    }
    e->accept();
}

void CXrNumericEdit::mouseReleaseEvent(QMouseEvent* e) {
    // The base class runs first so the click updates the widget's selection. Show then snaps the
    // caret to the next number cell, e.g. a click before the space of "1 234" lands before the
    // '2'.
    CBaseEdit::mouseReleaseEvent(e);
    TakeSelection();
    Show();
}

void CXrNumericEdit::mouseDoubleClickEvent(QMouseEvent*) {
    // The base class is not called; a double click always selects every cell.
    model_.SelectAll();
    Show();
}

void CXrNumericEdit::CopyToClipboard() {
    TakeSelection();
    // The model's Copy gives plain digits, without separators, sign or prefix.
    if (model_.HasSelection())
        QApplication::clipboard()->setText(QString::fromStdString(model_.Copy()));
}

void CXrNumericEdit::CutToClipboard() {
    if (isReadOnly())
        return;
    CopyToClipboard();
    // Cut works on the selection that CopyToClipboard has just taken into the model.
    model_.Cut();
    Notify();
}

void CXrNumericEdit::PasteFromClipboard() {
    if (isReadOnly())
        return;
    TakeSelection();
    const QString clip = QApplication::clipboard()->text().trimmed();
    if (!clip.isEmpty())
        model_.Paste(clip.toStdString());
    // Notify runs even for an empty clipboard, so the field is redrawn and changed() is sent.
    Notify();
}

void CXrNumericEdit::contextMenuEvent(QContextMenuEvent* e) {
    TakeSelection();
    QMenu menu(this);
    // The entries are enabled from the model's selection, which TakeSelection has just filled in.
    menu.addAction(tr("Cu&t"), this, &CXrNumericEdit::CutToClipboard)
        ->setEnabled(model_.HasSelection() && !isReadOnly());
    menu.addAction(tr("&Copy"), this, &CXrNumericEdit::CopyToClipboard)->setEnabled(model_.HasSelection());
    menu.addAction(tr("&Paste"), this, &CXrNumericEdit::PasteFromClipboard)->setEnabled(!isReadOnly());
    menu.exec(e->globalPos());
}
