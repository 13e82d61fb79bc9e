/*
 * Shows the quick start guide as a QWizard of kPageCount read-only HTML pages, and the licence
 * agreement as a dialog that can be printed. Each guide page takes its text from kQuickStartPages
 * by its index. The wizard registers each page under an id equal to that index, so the page id,
 * its text and its title number stay in step. The licence dialog's Print button opens a print
 * dialog and passes the chosen printer to PrintTo.
 */
#include "dialogs/WizardSheet.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "controls/AppProfile.h"
#include "dialogs/GuideTexts.h"

namespace {
// Builds the read-only HTML view that both dialogs use; the source bytes are read as UTF-8.
QTextBrowser* TextView(QWidget* parent, const char* html) {
    auto* text = new QTextBrowser(parent);
    text->setObjectName("1295");
    text->setOpenExternalLinks(false);
    text->setHtml(QString::fromUtf8(html));
    return text;
}
}  // namespace

CDlgInfoPageWizard::CDlgInfoPageWizard(int page, QWidget* parent)
    : QWizardPage(parent), page_(page), text_(TextView(this, kQuickStartPages[page])) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    // Only the last index gets a Finish button. page must lie in 0..kPageCount-1, since it also
    // indexes kQuickStartPages.
    setFinalPage(page_ == CWizardSheet::kPageCount - 1);
}

void CDlgInfoPageWizard::initializePage() {
    // QWizard calls this each time the page is entered, so the title is rebuilt and FirstRun is
    // written on every visit; page_ 2 reads "Page 3 of 5".
    setTitle(QStringLiteral("Quick Start Guide - Page %1 of %2").arg(page_ + 1).arg(CWizardSheet::kPageCount));
    qv::AppProfile::WriteInt("Options\\General", "FirstRun", 1);
}

CWizardSheet::CWizardSheet(QWidget* parent, int firstPage) : QWizard(parent) {
    setWindowTitle(tr("Settings Wizard"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoCancelButton, false);
    for (int i = 0; i < kPageCount; ++i) setPage(i, new CDlgInfoPageWizard(i, this));
    // An out-of-range first page falls back to the first one: 7 or -1 both start at 0.
    setStartId(firstPage >= 0 && firstPage < kPageCount ? firstPage : 0);
    resize(560, 420);
}

QString CWizardSheet::PageTitle() const {
    // Empty while no page is current, as before the wizard is shown.
    return currentPage() ? currentPage()->title() : QString();
}

CDlgLicenseAgreement::CDlgLicenseAgreement(QWidget* parent)
    : QDialog(parent), text_(TextView(this, kLicenseAgreementText)) {
    setWindowTitle(tr("Quorvane License Agreement"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // An ActionRole button does not close the dialog, unlike Ok.
    auto* print = buttons->addButton(tr("Print"), QDialogButtonBox::ActionRole);
    print->setObjectName("1296");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(print, &QPushButton::clicked, this, &CDlgLicenseAgreement::Print);
    resize(520, 440);
}

void CDlgLicenseAgreement::PrintTo(QPrinter& printer) {
    // The title is cut to 127 characters for both the printer's job name and the document title.
    printer.setDocName(windowTitle().left(127));
    text_->document()->setMetaInformation(QTextDocument::DocumentTitle, windowTitle().left(127));
    text_->print(&printer);
}

void CDlgLicenseAgreement::Print() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(printer);
}
