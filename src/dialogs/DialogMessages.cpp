#include "dialogs/DialogMessages.h"

#include <QMessageBox>

namespace {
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
    const QString title = caption.isEmpty() ? QStringLiteral("Quorvane") : caption;
    switch (kind) {
        case DialogMessageKind::Information:
            return QMessageBox::information(parent, title, text);
        case DialogMessageKind::Warning:
            return QMessageBox::warning(parent, title, text);
        case DialogMessageKind::Error:
            return QMessageBox::critical(parent, title, text);
        case DialogMessageKind::Question:
            return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No);
    }
    return QMessageBox::Ok;
}
