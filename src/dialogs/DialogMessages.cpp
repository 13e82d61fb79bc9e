/*
 * Routes every dialog message through one function: a hook set by SetDialogMessageHook answers in
 * place of the user; otherwise a modal QMessageBox is built with a plain-text body, given an icon
 * by kind, run, and its button code is returned.
 */
#include "dialogs/DialogMessages.h"

#include <QMessageBox>

namespace {
// Empty until a hook is set; an empty std::function counts as no hook, so passing null brings the
// real boxes back.
std::function<int(const QString&, DialogMessageKind)> g_hook;
}

void SetDialogMessageHook(std::function<int(const QString&, DialogMessageKind)> hook) {
    g_hook = std::move(hook);
}

int ShowDialogMessage(QWidget* parent, const QString& text, DialogMessageKind kind) {
    return ShowDialogMessage(parent, text, kind, QString());
}

int ShowDialogMessage(QWidget* parent, const QString& text, DialogMessageKind kind, const QString& caption) {
    if (g_hook)
        return g_hook(text, kind);
    // The texts carry eBay's titles and names: shown as text, never as markup.
    QMessageBox box(parent);
    box.setWindowTitle(caption.isEmpty() ? QStringLiteral("Quorvane") : caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (kind) {
        case DialogMessageKind::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case DialogMessageKind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case DialogMessageKind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case DialogMessageKind::Question:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // A question returns here with Yes or No; the other three kinds fall through to a
            // single Ok button.
            return box.exec();
    }
    box.setStandardButtons(QMessageBox::Ok);
    return box.exec();
}
