/*
 * Builds the Options dialog as a tab sheet over the page table kPages, creating each settings page
 * only when its tab first becomes current. pageOfTab_ maps tab positions to page indices and
 * pages_ holds the pages built so far, so OK stores only pages the user has opened. StoreAndSave
 * stops at the first page that refuses, brings that page to the front and leaves the dialog open.
 * Otherwise it checks and writes all settings and records whether a restart is needed.
 */
#include "dialogs/DlgOptions.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/DropDown.h"
#include "controls/WindowUtils.h"
#include "core/Globals.h"
#include "dialogs/OptionsPages.h"
#include "dialogs/SettingPage.h"

namespace {

constexpr int kOptionsDialogId = 278;
constexpr int kOkButtonId = 1318;

struct PageEntry {
    const char* caption;
    SettingPageFactory create;
};

// Pages in tab order; a page without a factory is not offered.
const PageEntry kPages[OPTIONS_PAGE_COUNT] = {
    {"General", CreateGeneralPage},
    {"Internet", CreateInternetPage},
    {"Users", CreateUsersPage},
    {"Colors", CreateColorsPage},
    {"Advanced", CreateAdvancedPage},
    {"Event Log", CreateEventLogPage},
    {"Auto delete", CreateAutoDeletePage},
    {"Alerts", CreateAlertsPage},
};

}  // namespace

CDlgOptions::CDlgOptions(QWidget* parent, int firstPage, CGlobals* globals)
    : CBaseDialog(kOptionsDialogId, parent), globals_(globals ? globals : &TheGlobals()) {
    setWindowTitle(QStringLiteral("Options"));
    sheet_ = new CBasePropertySheet(this);
    sheet_->setUsesScrollButtons(false);  // every tab in view
    // -1 marks a tab with no page; because pages without a factory get no tab, tab numbers and
    // page indices differ whenever a factory is null.
    pageOfTab_.fill(-1);
    for (int i = 0; i < OPTIONS_PAGE_COUNT; ++i) {
        if (!kPages[i].create)
            continue;
        // Each tab starts as an empty holder; EnsurePage adds the page to its layout later.
        auto* holder = new QWidget(sheet_);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        pageOfTab_[sheet_->addTab(holder, QString::fromUtf8(kPages[i].caption))] = i;
    }
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    SetControlId(ok_, kOkButtonId);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    // Enter in a field does not close the dialog: only the buttons do.
    ok_->setAutoDefault(false);
    ok_->setDefault(false);
    cancel->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (StoreAndSave())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sheet_);
    layout->addWidget(buttons);
    // Connected before the start page is chosen, so the setCurrentIndex inside ActivatePage builds
    // the page; the explicit EnsurePage there then finds it built.
    connect(sheet_, &QTabWidget::currentChanged, this, [this](int tab) { EnsurePage(tab); });
    // A start page that is out of range or not offered falls back to the current tab.
    if (!ActivatePage(firstPage))
        EnsurePage(sheet_->currentIndex());
}

int CDlgOptions::TabOfPage(int index) const {
    for (int tab = 0; tab < sheet_->count(); ++tab)
        if (pageOfTab_[tab] == index)
            return tab;
    return -1;
}

void CDlgOptions::EnsurePage(int tab) {
    if (tab < 0 || tab >= sheet_->count())
        return;
    const int index = pageOfTab_[tab];
    // Not offered, or already built: each page is created at most once.
    if (index < 0 || pages_[index])
        return;
    CSettingPage* page = kPages[index].create(globals_);
    // The page has nothing to edit in this run, so its tab stays empty and it is tried again when
    // the tab is next shown.
    if (!page)
        return;  // the page has nothing to edit in this run
    pages_[index] = page;
    sheet_->widget(tab)->layout()->addWidget(page);
}

bool CDlgOptions::ActivatePage(int index) {
    const int tab = index >= 0 && index < OPTIONS_PAGE_COUNT ? TabOfPage(index) : -1;
    if (tab < 0)
        return false;
    sheet_->setCurrentIndex(tab);
    EnsurePage(tab);
    return true;
}

CSettingPage* CDlgOptions::Page(int index) const {
    return index >= 0 && index < OPTIONS_PAGE_COUNT ? pages_[index] : nullptr;
}

bool CDlgOptions::StoreAndSave() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool stored = true;
    // Pages are stored in index order and the loop ends at the first refusal, so later pages are
    // not stored and nothing is written.
    for (int i = 0; i < OPTIONS_PAGE_COUNT && stored; ++i) {
        if (!pages_[i])
            continue;
        if (!pages_[i]->StoreSettings()) {
            ActivatePage(i);
            pages_[i]->FocusRefused();
            stored = false;
        }
    }
    if (stored) {
        globals_->CheckSettings();
        globals_->SaveSettingsAll(true, false);
        // Read only after a successful save; a refused OK leaves the earlier answer.
        restartAnswer_ = RestartNeededFlag();
    }
    QApplication::restoreOverrideCursor();
    return stored;
}

int RunOptionsDialog(QWidget* parent, int startPage) {
    // No globals are given, so the dialog edits TheGlobals().
    CDlgOptions dialog(parent, startPage);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return dialog.RestartAnswer();
}
