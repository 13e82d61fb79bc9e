#pragma once
// Small helpers the dialogs and the main window use on their windows:
// control ids, enabling, showing, raising and closing windows, and balloon
// tips that point at a control.
#include <QRect>
#include <QString>

class QWidget;

// The control id a dialog gives a child widget, so its logic can name it.
void SetControlId(QWidget* control, int id);
int ControlId(const QWidget* control);  // 0 when none
QWidget* FindControl(const QWidget* parent, int id);

// Enables or disables one control the way a dialog wants it: a text field
// turns read-only instead of disabled (its text stays readable and can be
// copied); labels and list views are left as they are; anything else is
// enabled or disabled. Null does nothing.
void EnableDialogControl(QWidget* control, bool enable);
// EnableDialogControl on every direct child, first to last.
void EnableChildControls(QWidget* window, bool enable);
// Enables and shows, or disables and hides.
void ShowAndEnableWindow(QWidget* window, bool on);
// Keeps the window above the others without moving it. Null does nothing.
void SetWindowTopMost(QWidget* window);
// Cancels every dialog and popup that belongs to the window (modeless
// dialogs owned by it, an open popup menu); returns 1.
int CloseOwnedPopups(QWidget* window);

// Balloon tips: the title is the program's name; timeoutSeconds 0 keeps the
// tip until the user moves on. Nothing happens without a dialog, an id or the control.
void ShowControlBalloon(const QString& text, QWidget* dialog, int controlId, int timeoutSeconds);
void ShowBalloonAtRect(const QString& title, const QString& text, QWidget* window, const QRect& rect,
                       int timeoutSeconds);
