/*
 * Lists the accounts held by globals_ and lets the user add, edit, delete, test sign-in for and
 * clear cookies of them. Each change goes straight into globals_, so StoreSettings has nothing
 * left to write. Every list item carries a raw pointer to its account in Qt::UserRole, and
 * Selected reads it back. FillList rebuilds the whole list after each change and reselects the
 * account it is given. The account dialog runs through RunAccountDialog, and a static runner can
 * replace it.
 */
#include "dialogs/DlgSettingUser.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "controls/WindowUtils.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "dialogs/AccountRules.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgUser.h"
#include "dialogs/OptionsPages.h"
#include "dialogs/PageControls.h"
#include "dialogs/SignInTest.h"

namespace {

constexpr int kUsersPageId = 173;
// Replacement for the account dialog, set through SetAccountDialogRunner. When it is empty, the
// real CDlgUser is shown. One runner is shared by every page in the process.
CDlgSettingUser::AccountDialogRunner g_runner;

}  // namespace

CSettingPage* CreateUsersPage(CGlobals* globals) {
    return new CDlgSettingUser(globals);
}

void CDlgSettingUser::SetAccountDialogRunner(AccountDialogRunner runner) {
    g_runner = std::move(runner);
}

CDlgSettingUser::CDlgSettingUser(CGlobals* globals, QWidget* parent)
    : CSettingPage(kUsersPageId, globals, parent) {
    list = new QListWidget(this);
    SetControlId(list, 1117);
    add = PageButton(1124, "&Add", this);
    modify = PageButton(1111, "&Modify", this);
    remove = PageButton(1130, "&Delete", this);
    test = PageButton(1071, "&Test eBay account", this);
    deleteCookies = PageButton(1112, "Delete Cookies", this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Users:"), this), 0, 0);
    grid->addWidget(list, 1, 0, 6, 1);
    grid->addWidget(add, 1, 1);
    grid->addWidget(modify, 2, 1);
    grid->addWidget(remove, 3, 1);
    grid->addWidget(test, 4, 1);
    grid->addWidget(deleteCookies, 5, 1);
    auto* note = new QLabel(
        QStringLiteral(
            "You must enter a default eBay user to have the full auction information downloaded from eBay"),
        this);
    note->setWordWrap(true);
    grid->addWidget(note, 7, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Delete cookies if eBay login fails"), this), 8, 0, 1, 2);

    connect(add, &QPushButton::clicked, this, &CDlgSettingUser::OnAdd);
    connect(modify, &QPushButton::clicked, this, &CDlgSettingUser::OnModify);
    connect(remove, &QPushButton::clicked, this, &CDlgSettingUser::OnDelete);
    connect(test, &QPushButton::clicked, this, &CDlgSettingUser::OnTest);
    connect(deleteCookies, &QPushButton::clicked, this, &CDlgSettingUser::OnDeleteCookies);
    connect(list, &QListWidget::itemDoubleClicked, this, &CDlgSettingUser::OnModify);
    // Button states follow the current row; FillList below sets them once at start.
    connect(list, &QListWidget::currentRowChanged, this, &CDlgSettingUser::UpdateButtons);
    FillList(nullptr);
}

void CDlgSettingUser::FillList(const CUsers* select) {
    list->clear();
    for (const auto& account : globals_->Users()) {
        auto* item = new QListWidgetItem(QString::fromStdString(AccountListText(*account)), list);
        // The item holds only a raw pointer, which is valid while globals_ keeps that account.
        // This is why the list is refilled after every add and delete.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(account.get())));
        // With select null, no row is made current here.
        if (account.get() == select)
            list->setCurrentItem(item);
    }
    UpdateButtons();
}

CUsers* CDlgSettingUser::Selected() const {
    QListWidgetItem* item = list->currentItem();
    return item ? static_cast<CUsers*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void CDlgSettingUser::UpdateButtons() {
    const bool selected = Selected() != nullptr;
    // Modify, delete, test and delete-cookies need an account; Add stays enabled.
    for (QPushButton* b : {modify, remove, test, deleteCookies}) b->setEnabled(selected);
}

CUsers* CDlgSettingUser::RunAccountDialog(CUsers* account, bool isNew) {
    // A runner answers only yes or no, so the account passed in is returned as it is. The real
    // dialog returns its own Account(), which may be a different object.
    if (g_runner)
        return g_runner(account, isNew, this) ? account : nullptr;
    CDlgUser dialog(account, isNew, globals_, this);
    return dialog.exec() == QDialog::Accepted ? dialog.Account() : nullptr;
}

void CDlgSettingUser::OnAdd() {
    // The new account is owned here until the dialog accepts it; on cancel the unique_ptr frees
    // it.
    auto account = std::make_unique<CUsers>();
    if (!RunAccountDialog(account.get(), true))
        return;
    // globals_ takes ownership and returns the stored pointer, which FillList then selects.
    CUsers* added = globals_->AddUser(std::move(account));
    FillList(added);
    SetModified();
}

void CDlgSettingUser::OnModify() {
    CUsers* account = Selected();
    // account is reassigned to the pointer the dialog returns, so the refreshed list selects the
    // stored account.
    if (!account || !(account = RunAccountDialog(account, false)))
        return;
    FillList(account);
    SetModified();
}

void CDlgSettingUser::OnDelete() {
    CUsers* account = Selected();
    if (!account)
        return;
    // Any answer other than Yes keeps the account.
    if (ShowDialogMessage(this, QStringLiteral("Are you sure you want to delete this user ?"),
                          DialogMessageKind::Question) != QMessageBox::Yes)
        return;
    globals_->RemoveUser(account);
    FillList(nullptr);
    SetModified();
}

void CDlgSettingUser::OnTest() {
    CUsers* account = Selected();
    if (!account)
        return;
    // Sign-in is tested only when both a name and a password are set. Otherwise a warning is
    // followed by the edit dialog, and no test runs afterwards.
    if (account->userName.empty() || account->password.empty()) {
        ShowDialogMessage(this, QStringLiteral("Please enter your password!"), DialogMessageKind::Warning);
        OnModify();
        return;
    }
    TestSignIn(0, this, account, kSignInTestFromPage, false, true);
}

void CDlgSettingUser::OnDeleteCookies() {
    CUsers* account = Selected();
    if (!account)
        return;
    if (ShowDialogMessage(this, QStringLiteral("Are you sure you want to delete ?"),
                          DialogMessageKind::Question) != QMessageBox::Yes)
        return;
    // Cookies are looked up by the account's user name under GetCommFolder; the result decides
    // both the message text and its kind.
    const bool deleted = DeleteAccountCookies(globals_->GetCommFolder(), account->userName);
    ShowDialogMessage(this, deleted ? QStringLiteral("Cookies deleted") : QStringLiteral("Delete file error"),
                      deleted ? DialogMessageKind::Information : DialogMessageKind::Error);
}
