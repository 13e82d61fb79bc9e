#pragma once
// The message boxes of the dialogs, through one function that tests can
// answer in place of the user.
#include <QString>
#include <functional>

class QWidget;

enum class DialogMessageKind { Information, Warning, Error, Question };

// Shows the text; a Question offers Yes and No. Returns QMessageBox::Yes,
// QMessageBox::No or QMessageBox::Ok.
int ShowDialogMessage(QWidget* parent, const QString& text, DialogMessageKind kind);
// The same under a title of its own (the program's name when empty).
int ShowDialogMessage(QWidget* parent, const QString& text, DialogMessageKind kind, const QString& title);

// Replaces the boxes (tests); null restores them. The hook's answer is returned.
void SetDialogMessageHook(std::function<int(const QString& text, DialogMessageKind kind)> hook);
