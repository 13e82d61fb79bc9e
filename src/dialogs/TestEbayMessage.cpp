/*
 * Shows an account test result as plain, wrapped text, with OK and an optional "Save Anyway"
 * button that ends the dialog with IDC_SAVE_ANYWAY. A process-wide hook, when set, answers Run in
 * place of showing the dialog.
 */
#include "dialogs/TestEbayMessage.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/WindowUtils.h"

namespace {
// Shared by every box; an empty function means the dialog is really shown.
std::function<int(const QString&, bool)> g_hook;
}

void SetTestEbayMessageHook(std::function<int(const QString&, bool)> hook) {
    g_hook = std::move(hook);
}

CTestEbayMessage::CTestEbayMessage(const QString& message, bool offerSaveAnyway, QWidget* parent)
    : QDialog(parent), offerSaveAnyway_(offerSaveAnyway) {
    setWindowTitle(QStringLiteral("Test eBay account"));
    text = new QLabel(message, this);
    // Plain text keeps the message from being read as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    SetControlId(text, 1186);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    saveAnyway = buttons->addButton(QStringLiteral("Save Anyway"), QDialogButtonBox::ActionRole);
    SetControlId(saveAnyway, IDC_SAVE_ANYWAY);
    // Hidden rather than removed when not offered, so the control always exists.
    saveAnyway->setVisible(offerSaveAnyway);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(saveAnyway, &QPushButton::clicked, this, [this] { done(IDC_SAVE_ANYWAY); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

int CTestEbayMessage::Run() {
    if (g_hook)
        return g_hook(text->text(), offerSaveAnyway_);
    return exec();
}
