/*
 * Helpers for dialog and main windows. Control ids live in a dynamic property on each widget;
 * FindControl searches every descendant for one. EnableChildControls applies EnableDialogControl
 * to the direct children only. ShowControlBalloon looks its control up by id and passes the
 * control's own rectangle to ShowBalloonAtRect.
 */
#include "controls/WindowUtils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QToolTip>
#include <QTreeView>
#include <QVariant>

namespace {

constexpr const char* kControlIdProperty = "qvControlId";

// The balloons' title: the program's name.
const char* const kBalloonTitle = "Quorvane";

bool IsListView(QWidget* w) {
    if (qobject_cast<QListView*>(w) || qobject_cast<QTableView*>(w))
        return true;
    // Lists in report form are tree views without a tree.
    auto* tree = qobject_cast<QTreeView*>(w);
    // A tree view counts as a list only when its qvListControl property is set.
    return tree && w->property("qvListControl").toBool();
}

// Walks the parent chain upward, so owned windows at any depth below the window match.
bool BelongsTo(QWidget* w, QWidget* window) {
    for (QObject* p = w->parent(); p; p = p->parent())
        if (p == window)
            return true;
    return false;
}

}  // namespace

void SetControlId(QWidget* control, int id) {
    if (control)
        control->setProperty(kControlIdProperty, id);
}

int ControlId(const QWidget* control) {
    return control ? control->property(kControlIdProperty).toInt() : 0;
}

QWidget* FindControl(const QWidget* parent, int id) {
    // Id 0 is what ControlId reports for a widget without an id, so it is never searched for.
    if (!parent || id == 0)
        return nullptr;
    // findChildren is recursive; the first widget carrying the id wins.
    for (QWidget* w : parent->findChildren<QWidget*>())
        if (ControlId(w) == id)
            return w;
    return nullptr;
}

void EnableDialogControl(QWidget* control, bool enable) {
    if (!control)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setReadOnly(!enable);
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(control)) {
        text->setReadOnly(!enable);
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setReadOnly(!enable);
        return;
    }
    // Labels and list views are reached only after the text-edit cases, so they keep their current
    // enabled state.
    if (qobject_cast<QLabel*>(control) || IsListView(control))
        return;
    control->setEnabled(enable);
}

void EnableChildControls(QWidget* window, bool enable) {
    if (!window)
        return;
    // Grandchildren inside group boxes or frames are not visited.
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EnableDialogControl(child, enable);
}

void ShowAndEnableWindow(QWidget* window, bool on) {
    if (!window)
        return;
    window->setEnabled(on);
    window->setVisible(on);
}

void SetWindowTopMost(QWidget* window) {
    if (!window)
        return;
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    // Changing window flags hides a shown window in Qt, so a visible window gets its geometry
    // restored and is shown again.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (visible) {
        window->setGeometry(geometry);
        window->show();
    }
}

int CloseOwnedPopups(QWidget* window) {
    // The active popup closes even when no window is given.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (!window)
        return 1;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Skips the window itself and hidden windows; each remaining top-level window whose parent
        // chain reaches the window is closed.
        if (top == window || !top->isVisible() || !BelongsTo(top, window))
            continue;
        // A dialog is rejected rather than closed, so a running exec returns Rejected.
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        else
            top->close();
    }
    return 1;
}

void ShowBalloonAtRect(const QString& title, const QString& text, QWidget* window, const QRect& rect,
                       int timeoutSeconds) {
    if (!window)
        return;
    // Title and text are HTML-escaped because the tip is shown as rich text, with the title bold
    // on its own line.
    const QString tip = title.isEmpty() ? text.toHtmlEscaped()
                                        : "<b>" + title.toHtmlEscaped() + "</b><br>" + text.toHtmlEscaped();
    const QPoint at = window->mapToGlobal(rect.center());
    // A timeout of 0 or less becomes 600000 ms; 5 seconds becomes 5000 ms. The rectangle bounds
    // the tip: it hides when the cursor leaves it.
    QToolTip::showText(at, tip, window, rect, timeoutSeconds > 0 ? timeoutSeconds * 1000 : 600000);
}

void ShowControlBalloon(const QString& text, QWidget* dialog, int controlId, int timeoutSeconds) {
    if (!dialog || controlId == 0)
        return;
    QWidget* control = FindControl(dialog, controlId);
    if (!control)
        return;
    // The rectangle is in the control's own coordinates, covering the whole control.
    ShowBalloonAtRect(kBalloonTitle, text, control, control->rect(), timeoutSeconds);
}
