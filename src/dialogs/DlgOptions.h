#pragma once
// The Options dialog: the settings pages on tabs. A page is built when it is
// first shown; OK stores the built pages in tab order and writes every
// option, Cancel stores nothing.
#include <array>

#include "controls/BaseDialog.h"

class CGlobals;
class CSettingPage;
class CBasePropertySheet;
class QPushButton;

// The pages in tab order.
enum OptionsPage : int {
    OPTIONS_GENERAL = 0,
    OPTIONS_INTERNET = 1,
    OPTIONS_USERS = 2,
    OPTIONS_COLORS = 3,
    OPTIONS_ADVANCED = 4,
    OPTIONS_EVENT_LOG = 5,
    OPTIONS_AUTO_DELETE = 6,
    OPTIONS_ALERTS = 7,
    OPTIONS_PAGE_COUNT = 8
};

class CDlgOptions : public CBaseDialog {
    Q_OBJECT
public:
    CDlgOptions(QWidget* parent, int firstPage, CGlobals* globals = nullptr);

    // After OK: 1 when a change needs a restart of the program.
    int RestartAnswer() const { return restartAnswer_; }
    // The page, once built (null before it was first shown or when it is not offered).
    CSettingPage* Page(int index) const;
    // Shows the page (building it); false when it is not offered.
    bool ActivatePage(int index);
    QPushButton* OkButton() const { return ok_; }

    // OK: stores the pages and writes the options; false when a page refused.
    bool StoreAndSave();

private:
    void EnsurePage(int tab);
    int TabOfPage(int index) const;

    CGlobals* globals_;
    CBasePropertySheet* sheet_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::array<CSettingPage*, OPTIONS_PAGE_COUNT> pages_{};
    std::array<int, OPTIONS_PAGE_COUNT> pageOfTab_{};
    int restartAnswer_ = 0;
};

// Opens the Options dialog modally on the page given (an OptionsPage).
// Returns -1 when it was cancelled, else the restart answer (1 when the
// program should be restarted for a change to take effect).
int RunOptionsDialog(QWidget* parent, int startPage);
