/*
 * Builds the account dialog, fills it from the given record and stores the result on OK. Text
 * changes in the three edits drive the OK button through AccountOkEnabled. The Custom box enables
 * the ZIP, country and site fields, and checking Default also checks sign-in at start. On OK,
 * StoreAccount copies the fields into a fresh record, refuses a duplicate id for a new account and
 * tests the sign-in when a password is given. It then replaces or updates the listed account and
 * copies the password to the auctions that snipe with that account.
 */
#include "dialogs/DlgUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/QVArray.h"
#include "core/Sites.h"
#include "dialogs/AccountRules.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/SignInTest.h"
#include "engine/ManagerAuctions.h"

namespace {

// Passwords copied into auctions are cut to this many bytes.
constexpr size_t kAuctionPasswordLimit = 127;

// Only trailing blanks and tabs are dropped; leading spaces stay part of the id or password.
std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// Every edit gets its control id here, and its length limit is the record's buffer size minus one.
QLineEdit* Edit(int id, int maxLength, bool secret, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    SetControlId(edit, id);
    return edit;
}

}  // namespace

CDlgUser::CDlgUser(CUsers* account, bool isNew, CGlobals* globals, QWidget* parent)
    : QDialog(parent), account_(account), isNew_(isNew), globals_(globals) {
    setWindowTitle(QStringLiteral("User"));
    name = Edit(1056, static_cast<int>(CUsers::kNameSize - 1), false, this);
    password = Edit(1062, static_cast<int>(CUsers::kNameSize - 1), true, this);
    reentered = Edit(1067, static_cast<int>(CUsers::kNameSize - 1), true, this);
    custom = new QCheckBox(QStringLiteral("Custom"), this);
    SetControlId(custom, 1585);
    site = new QComboBox(this);
    SetControlId(site, 1201);
    // Sites are added in the globals' order, so a combo index is stored and restored directly as
    // siteIndex.
    for (const auto& s : globals_->Sites()) site->addItem(QString::fromStdString(s->name));
    country = new QComboBox(this);
    SetControlId(country, 1204);
    // Each country carries its code as item data; the account keeps the code, and findData finds
    // the entry again.
    for (const Country& c : GetCountryTable()) country->addItem(QString::fromUtf8(c.name), c.code);
    zip = Edit(1481, static_cast<int>(CUsers::kZipSize - 1), false, this);
    isDefault = new QCheckBox(QStringLiteral("Default user"), this);
    SetControlId(isDefault, 1326);
    signInAtStart = new QCheckBox(QStringLiteral("Sign in when program starts"), this);
    SetControlId(signInAtStart, 1614);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("eBay User ID:"), name);
    form->addRow(QStringLiteral("eBay Password:"), password);
    form->addRow(QStringLiteral("Re-enter Password:"), reentered);
    form->addRow(custom);
    form->addRow(QStringLiteral("Preferred eBay Site:"), site);
    form->addRow(QStringLiteral("Shipping to:"), country);
    form->addRow(QStringLiteral("ZIP or postal code:"), zip);
    form->addRow(isDefault);
    form->addRow(signInAtStart);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    name->setText(QString::fromStdString(account_->userName));
    password->setText(QString::fromStdString(account_->password));
    reentered->setText(QString::fromStdString(account_->password));
    // The first account, with no users listed yet, starts as the default.
    isDefault->setChecked(account_->isDefault != 0 || globals_->Users().empty());
    signInAtStart->setChecked(account_->signIn != 0);
    // An unknown code makes findData return -1 and leaves no selection; StoreAccount then stores
    // country 0.
    country->setCurrentIndex(country->findData(account_->country));
    custom->setChecked(account_->ownShipping != 0);
    zip->setText(QString::fromStdString(account_->zip));
    site->setCurrentIndex(account_->siteIndex);
    // Run once by hand because the signals are connected only below, so filling in the values does
    // not fire them.
    UpdateOkButton();
    EnableCustomFields();

    for (QLineEdit* e : {name, password, reentered})
        connect(e, &QLineEdit::textChanged, this, &CDlgUser::UpdateOkButton);
    connect(custom, &QCheckBox::toggled, this, &CDlgUser::EnableCustomFields);
    // Checking Default checks sign-in at start; unchecking leaves sign-in as it is.
    connect(isDefault, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            signInAtStart->setChecked(true);
    });
    // The dialog closes only when StoreAccount accepts; on refusal it stays open with the typed
    // values.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (StoreAccount())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDlgUser::UpdateOkButton() {
    ok->setEnabled(AccountOkEnabled(name->text().toStdString(), password->text().toStdString(),
                                    reentered->text().toStdString()));
}

void CDlgUser::EnableCustomFields() {
    const bool on = custom->isChecked();
    zip->setEnabled(on);
    country->setEnabled(on);
    site->setEnabled(on);
}

bool CDlgUser::StoreAccount() {
    // Guards calls made while the fields fail AccountOkEnabled.
    if (!ok->isEnabled())
        return false;
    CUsers record;
    // Trailing blanks are trimmed before the cut to kNameSize - 1 bytes.
    record.userName = TrimRight(name->text().toStdString()).substr(0, CUsers::kNameSize - 1);
    record.password = TrimRight(password->text().toStdString()).substr(0, CUsers::kNameSize - 1);
    record.ownShipping = custom->isChecked() ? 1 : 0;
    // Without Custom, zip, country and site keep what a fresh CUsers holds.
    if (record.ownShipping) {
        record.zip = zip->text().toStdString().substr(0, CUsers::kZipSize - 1);
        // No selection (-1) stores country 0.
        record.country = country->currentIndex() >= 0 ? country->currentData().toInt() : 0;
        record.siteIndex = std::max(0, site->currentIndex());
    }
    record.isDefault = isDefault->isChecked() ? 1 : 0;
    record.signIn = signInAtStart->isChecked() ? 1 : 0;

    // Only a new account is checked. The comparison skips the edited record itself and is an
    // exact, case-sensitive match on the trimmed id.
    if (isNew_) {
        for (const auto& other : globals_->Users()) {
            if (other.get() != account_ && other->userName == record.userName) {
                ShowDialogMessage(this, QStringLiteral("User %1 is already added").arg(name->text()),
                                  DialogMessageKind::Warning);
                return false;
            }
        }
    }
    // An empty password skips the sign-in test, so such an account is stored untested.
    if (!record.password.empty()) {
        const QString title = windowTitle();
        // The title shows the test while TestSignIn runs and is restored whatever the result.
        setWindowTitle(QStringLiteral("Testing eBay account..."));
        const int tested = TestSignIn(0, this, &record, kSignInTestFromDialog, true, true);
        setWindowTitle(title);
        // A zero result refuses the account and the dialog stays open.
        if (!tested)
            return false;
    }
    // Other accounts' default flags are cleared before this record goes in.
    if (record.isDefault)
        globals_->ClearOtherDefaults(account_);
    // Requests on other threads may be reading the listed record: it is
    // replaced, never changed in place.
    if (CUsers* replaced = globals_->ReplaceUser(account_, record))
        account_ = replaced;
    else
        account_->CopyFrom(record);
    // Uses account_ as stored, so after a replacement the new record's password is the one copied.
    if (!account_->password.empty())
        CopyPasswordToAuctions(*account_);
    return true;
}

void CDlgUser::CopyPasswordToAuctions(const CUsers& account) {
    CManagerAuctions* auctions = GetManagerAuctions();
    if (!auctions)
        return;
    CQVArray all;
    // Takes every auction; the loop keeps those whose snipe account matches.
    auctions->Select(all, VIEW_ALL, 0, 0);
    const std::string secret = account.password.substr(0, kAuctionPasswordLimit);
    for (int i = 0; i < all.GetSize(); ++i) {
        // Entries that are not auctions are skipped.
        auto* auction = dynamic_cast<CAuctionItem*>(all.GetAt(i));
        if (!auction)
            continue;
        // The lock is held per auction while its snipe account is compared and its password
        // written.
        ItemLockScope lock(auction, 1);
        // The exact user id must match; the stored secret is the password cut to 127 bytes.
        if (auction->snipeAccount.str() == account.userName)
            auction->SetExtraText(&CAuctionExtras::snipePassword, secret);
    }
}
