#pragma once
// The Users options page: the eBay accounts, edited in place (the changes stay
// even when the Options dialog is cancelled and are written when it saves).
#include <functional>

#include "dialogs/SettingPage.h"

class CUsers;
class QListWidget;
class QPushButton;

class CDlgSettingUser : public CSettingPage {
    Q_OBJECT
public:
    explicit CDlgSettingUser(CGlobals* globals, QWidget* parent = nullptr);

    bool StoreSettings() override { return true; }

    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnTest();
    void OnDeleteCookies();

    // Runs the account dialog (tests answer it): true when it was accepted.
    using AccountDialogRunner = std::function<bool(CUsers* account, bool isNew, QWidget* parent)>;
    static void SetAccountDialogRunner(AccountDialogRunner runner);

    QListWidget* list = nullptr;
    QPushButton *add = nullptr, *modify = nullptr, *remove = nullptr, *test = nullptr,
                *deleteCookies = nullptr;

private:
    void FillList(const CUsers* select);
    void UpdateButtons();
    CUsers* Selected() const;
    // The account as the dialog stored it (a listed one is replaced); null when cancelled.
    CUsers* RunAccountDialog(CUsers* account, bool isNew);
};
