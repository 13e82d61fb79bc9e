/*
 * Implements the multiple bid dialog and the default MultipleBidHost, which links it to the
 * program: message boxes, the stored users, the lead-time and user-check settings, the sign-in
 * test, the pending web snipes, bid placement and saving. The constructor only builds the
 * controls. OnInitDialog, which exec() runs first, fills them and can close the dialog at once
 * when MultipleBidOpeningRefusal objects to the computed range. Every edit that affects a bid
 * re-checks the Bid button through UpdateBidButton. OnOK reads the controls into a
 * MultipleBidInput, validates it, recomputes the range, asks for confirmations, can test the
 * account, then places one bid per planned auction and saves.
 */
#include "dialogs/DlgMultipleBid.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/EditControls.h"
#include "controls/XrNumericEdit.h"
#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/Globals.h"
#include "core/QVArray.h"
#include "core/Sites.h"
#include "core/Values.h"
#include "dialogs/SignInTest.h"
#include "engine/ManagerAuctions.h"
#include "engine/QVMain.h"

namespace {

const char* kExplanation =
    "This dialog allows for placing the same bid on all selected items at once. If used from \"bid group "
    "properties,\" it will place multiple bids for the entire bid group. It can also be used to change the "
    "bid "
    "on multiple selected auctions at the same time.";
const char* kBelowMinimum =
    "Bid is below the current minimum price for some items. It will only be placed where possible.\n\nDo you "
    "want to continue?";
const char* kBidNow = "Are you sure you want to bid now on this items?";
const char* kSignInFailed =
    "eBay sign in attempt failed.Please check your username / password.\nSee Settings > Users > Delete "
    "cookies "
    "and test eBay account\nDo you want to place bid?";
// %1 is filled with kWebSnipeLimit when OnOK reports that the plan reached the limit.
const char* kWebLimit =
    "Web snipes are currently limited to %1 pending bids per user.\nCan not place web bids on "
    "auctions.\nThere "
    "is no limit on number of local bids.";
// The lead edits take at most this many digits, so minutes x 60 + seconds fits.
constexpr int kLeadDigits = 5;

}  // namespace

// ---- the program's host ----

bool MultipleBidHost::AskYesNo(QWidget* parent, const QString& text, const QString& title) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

MultipleBidHost::Answer MultipleBidHost::AskYesNoCancel(QWidget* parent, const QString& text,
                                                        const QString& title) {
    const auto answer = QMessageBox::question(
        parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    // Any answer other than Yes or No, such as the box being closed, counts as Cancel.
    return answer == QMessageBox::Yes ? Yes : answer == QMessageBox::No ? No : Cancel;
}

void MultipleBidHost::Message(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

std::vector<MultipleBidHost::Account> MultipleBidHost::Accounts() {
    std::vector<Account> out;
    // The lock object lives until the return, so the whole walk over Users() runs while it is
    // held.
    auto lock = TheGlobals().LockUsers();
    for (const auto& user : TheGlobals().Users())
        out.push_back({user->userName, user->password, user->isDefault != 0});
    return out;
}

int MultipleBidHost::DefaultLeadSeconds() {
    // The value may be negative; OnInitDialog clamps it to 0 before splitting it into minutes and
    // seconds.
    return TheGlobals().spineTime.load();
}

bool MultipleBidHost::CheckUserBeforeBid() {
    return TheGlobals().bidCheckUser.load() != 0;
}

bool MultipleBidHost::TestAccount(QWidget* parent, const std::string& name, const std::string& password) {
    // The users page's test, on a copy of the account with the name and password typed here.
    CUsers account;
    // When FindUser finds a stored account, its other settings are copied first, so only name and
    // password differ from it; an unknown name tests a blank account carrying just those two.
    if (const CUsers* known = TheGlobals().FindUser(name, false, std::string()))
        account.CopyFrom(*known);
    account.userName = name;
    account.password = password;
    // Only a result of 1 counts as signed in; every other result returns false.
    return TestSignIn(0, parent, &account, kSignInTestFromPage, false, false) == 1;
}

std::vector<const CAuctionItem*> MultipleBidHost::PendingWebSnipes() {
    std::vector<const CAuctionItem*> out;
    CManagerAuctions* manager = GetManagerAuctions();
    if (!manager)
        return out;
    CQVArray pending(false);
    // Selects the auctions of the pending-bids view into pending; only those carrying IF_WEB_SNIPE
    // are kept.
    manager->Select(pending, VIEW_PENDING_BIDS, 0, 0);
    for (int i = 0; i < pending.GetSize(); ++i) {
        auto* a = static_cast<CAuctionItem*>(pending.GetAt(i));
        if (a->GetItemFlags(1) & IF_WEB_SNIPE)
            out.push_back(a);
    }
    return out;
}

int MultipleBidHost::PlaceBid(CAuctionItem* auction, int bidType, int price, int lead,
                              const std::string& account, const std::string& password, bool web) {
    CManagerAuctions* manager = GetManagerAuctions();
    // Without a manager no bid is placed and 0 is returned.
    if (!manager)
        return 0;
    // The manager's result is returned unchanged; OnOK does not look at it.
    return manager->PlaceBid(auction, bidType, 0, price, 1, lead, account.c_str(), password.c_str(), true,
                             false, web);
}

void MultipleBidHost::Save() {
    // Asks for a save soon rather than at once; without a main object nothing is saved.
    if (CQVMain* main = GetQVMain())
        main->SaveSoon(false, "MultipleBid");
}

QString MultipleBidHost::CurrencySymbol(int currency) {
    // An unknown currency gives an empty symbol, so the label reads "My max bid ()".
    const CurrencyEntry* entry = FindCurrency(currency);
    return entry ? QString::fromUtf8(entry->shortPrefix) : QString();
}

// ---- the dialog ----

CDlgMultipleBid::CDlgMultipleBid(std::vector<CAuctionItem*> auctions, int webMode, QWidget* parent,
                                 MultipleBidHost* host)
    : CBaseDialog(IDD, parent),
      auctions_(std::move(auctions)),
      webMode_(webMode),
      host_(host ? host : &ownHost_) {
    setWindowTitle(tr("Multiple bid"));
    // host_ already points at ownHost_ when no host was given, so the default host lives exactly
    // as long as the dialog.
    BuildControls();
}

CDlgMultipleBid::~CDlgMultipleBid() = default;

void CDlgMultipleBid::BuildControls() {
    auto* top = new QVBoxLayout(this);
    text_ = new QLabel(QString::fromUtf8(kExplanation), this);
    text_->setObjectName("1004");
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    top->addWidget(text_);

    auto* grid = new QGridLayout;
    top->addLayout(grid);
    snipe_ = new QRadioButton(tr("&Snipe bid (time before auction end)"), this);
    snipe_->setObjectName("1297");
    instant_ = new QRadioButton(tr("&Instant bid"), this);
    instant_->setObjectName("1298");
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(snipe_);
    kinds->addButton(instant_);
    minutes_ = new CTextEdit(this);
    minutes_->setObjectName("1080");
    seconds_ = new CTextEdit(this);
    seconds_->setObjectName("1001");
    // Both lead edits take only digits from 0 to 99999, so minutes x 60 + seconds is at most 99999
    // x 61 = 6,099,939, which fits in an int.
    for (CTextEdit* e : {minutes_, seconds_}) {
        e->setMaxLength(kLeadDigits);
        e->setValidator(new QIntValidator(0, 99999, e));
        e->setMaximumWidth(60);
    }
    auto* lead = new QHBoxLayout;
    lead->addWidget(snipe_);
    lead->addWidget(minutes_);
    lead->addWidget(new QLabel(tr("min"), this));
    lead->addWidget(seconds_);
    lead->addWidget(new QLabel(tr("sec"), this));
    lead->addStretch();
    grid->addLayout(lead, 0, 0, 1, 2);
    grid->addWidget(instant_, 1, 0, 1, 2);

    maxBidLabel_ = new QLabel(this);
    maxBidLabel_->setObjectName("1083");
    maxBid_ = new CXrNumericEdit(this);
    maxBid_->setObjectName("1017");
    maxBidLabel_->setBuddy(maxBid_);
    grid->addWidget(maxBidLabel_, 2, 0);
    grid->addWidget(maxBid_, 2, 1);
    rangeText_ = new QLabel(this);
    rangeText_->setObjectName("1420");
    grid->addWidget(rangeText_, 3, 0, 1, 2);
    web_ = new QCheckBox(tr("&Web snipe (BETA)"), this);
    web_->setObjectName("1577");
    // The third state carries the value 2: InitialWebState sets it, and ReadInput maps unchecked,
    // checked and partial back to 0, 1 and 2.
    web_->setTristate(true);
    grid->addWidget(web_, 4, 0, 1, 2);

    account_ = new QComboBox(this);
    account_->setObjectName("1150");
    // The box is editable so a name that is not in the list can be typed; NoInsert keeps typed
    // names out of the list, so combo indices stay equal to indices in accounts_.
    account_->setEditable(true);
    account_->setInsertPolicy(QComboBox::NoInsert);
    password_ = new CTextEdit(this);
    password_->setObjectName("1166");
    reentered_ = new CTextEdit(this);
    reentered_->setObjectName("1170");
    for (CTextEdit* e : {password_, reentered_}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(255);
    }
    // The typed ID gets the same 255-character limit as the passwords; OnOK cuts both strings to
    // 255 as well.
    account_->lineEdit()->setMaxLength(255);
    auto* idLabel = new QLabel(tr("eBay &ID:"), this);
    idLabel->setBuddy(account_);
    auto* pwLabel = new QLabel(tr("eBay &Password:"), this);
    pwLabel->setBuddy(password_);
    auto* reLabel = new QLabel(tr("&Re-enter Password:"), this);
    reLabel->setBuddy(reentered_);
    grid->addWidget(idLabel, 5, 0);
    grid->addWidget(account_, 5, 1);
    grid->addWidget(pwLabel, 6, 0);
    grid->addWidget(password_, 6, 1);
    grid->addWidget(reLabel, 7, 0);
    grid->addWidget(reentered_, 7, 1);
    shipping_ = new QCheckBox(tr("Bid includes &shipping"), this);
    shipping_->setObjectName("1452");
    withoutBid_ = new QCheckBox(tr("&Auctions without a bid only"), this);
    withoutBid_->setObjectName("1418");
    grid->addWidget(shipping_, 8, 0, 1, 2);
    grid->addWidget(withoutBid_, 9, 0, 1, 2);
    status_ = new QLabel(this);
    status_->setObjectName("1186");
    top->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bid_ = new QPushButton(tr("&Bid"), this);
    bid_->setObjectName("IDOK");
    bid_->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("IDCANCEL");
    buttons->addWidget(bid_);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(bid_, &QPushButton::clicked, this, &CDlgMultipleBid::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only when the user picks from the list, not on setCurrentIndex, so
    // OnInitDialog calls OnUserSelected itself.
    connect(account_, &QComboBox::activated, this, &CDlgMultipleBid::OnUserSelected);
    connect(account_, &QComboBox::editTextChanged, this, &CDlgMultipleBid::UpdateBidButton);
    connect(password_, &QLineEdit::textChanged, this, &CDlgMultipleBid::UpdateBidButton);
    connect(reentered_, &QLineEdit::textChanged, this, &CDlgMultipleBid::UpdateBidButton);
    // Both the edit's own changed signal and plain text changes re-check the button, so amounts
    // that are set and amounts that are typed are both seen.
    connect(maxBid_, &CBaseEdit::changed, this, &CDlgMultipleBid::UpdateBidButton);
    connect(maxBid_, &QLineEdit::textChanged, this, &CDlgMultipleBid::UpdateBidButton);
    connect(snipe_, &QRadioButton::toggled, this, &CDlgMultipleBid::OnBidKindChanged);
    // clicked is not emitted by setChecked, so OnInitDialog calls UpdateRangeText explicitly after
    // checking this box.
    connect(withoutBid_, &QCheckBox::clicked, this, &CDlgMultipleBid::UpdateRangeText);
}

bool CDlgMultipleBid::OnInitDialog() {
    // Set first, so exec() never runs the initialisation twice, even when it refuses and rejects.
    initDone_ = true;
    // The user cannot change the web box; its state is set below, first from webMode_ and then
    // from InitialWebState.
    web_->setEnabled(false);
    accounts_ = host_->Accounts();
    // Sorting by name before filling the combo keeps index i of the combo equal to accounts_[i],
    // which OnUserSelected relies on.
    std::sort(accounts_.begin(), accounts_.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    // Only the default account is chosen for the user; without one the eBay ID stays empty.
    int selected = -1;
    for (size_t i = 0; i < accounts_.size(); ++i) {
        account_->addItem(QString::fromStdString(accounts_[i].name));
        // With several default accounts, the last one in name order is selected.
        if (accounts_[i].isDefault)
            selected = static_cast<int>(i);
    }
    // Index -1 clears the selection; setEditText then empties the typed text too, so no ID is
    // filled in.
    account_->setCurrentIndex(selected);
    if (selected >= 0)
        OnUserSelected(selected);
    else
        account_->setEditText(QString());
    web_->setCheckState(webMode_ == 1 ? Qt::Checked : Qt::Unchecked);
    // Starts checked, so the first range is computed with the without-bid filter on.
    withoutBid_->setChecked(true);
    // A lead of 125 s shows as 2 min and 5 sec; a negative setting shows as 0 and 0.
    const int lead = std::max(0, host_->DefaultLeadSeconds());
    minutes_->SetInt(lead / 60);
    seconds_->SetInt(lead % 60);
    // range_ must be computed here, before the refusal check reads it.
    UpdateRangeText();
    // A refusal text is shown and the dialog is rejected before it ever appears; exec() then
    // returns Rejected.
    if (const char* refusal = MultipleBidOpeningRefusal(range_)) {
        host_->Message(this, tr(refusal));
        reject();
        return false;
    }
    snipe_->setChecked(true);
    OnBidKindChanged();
    // The max bid starts at the lowest current price of the range.
    maxBid_->SetCents(range_.lowest);
    maxBid_->setFocus();
    const int webState = InitialWebState(auctions_, webMode_);
    web_->setCheckState(webState == 2 ? Qt::PartiallyChecked : webState == 1 ? Qt::Checked : Qt::Unchecked);
    // Done last, when account, passwords, amount and range are all in place.
    UpdateBidButton();
    return true;
}

int CDlgMultipleBid::exec() {
    // OnInitDialog runs only if no caller has run it yet; when it refuses, the dialog never opens.
    if (!initDone_ && !OnInitDialog())
        return QDialog::Rejected;
    return CBaseDialog::exec();
}

void CDlgMultipleBid::OnUserSelected(int index) {
    // An index outside the list, such as -1, changes nothing.
    if (index < 0 || index >= static_cast<int>(accounts_.size()))
        return;
    const auto& account = accounts_[static_cast<size_t>(index)];
    account_->setEditText(QString::fromStdString(account.name));
    password_->setText(QString::fromStdString(account.password));
    // The stored password goes into the re-entry field too, so both fields carry the same text
    // without typing.
    reentered_->setText(QString::fromStdString(account.password));
    UpdateBidButton();
}

void CDlgMultipleBid::UpdateBidButton() {
    // One amount is never bid in several currencies.
    bid_->setEnabled(range_.currency != -1 &&
                     IsBidButtonEnabled(account_->currentText().toStdString(), password_->text().toStdString(),
                                        reentered_->text().toStdString(), AmountToCents(maxBid_->GetValue())));
}

void CDlgMultipleBid::UpdateRangeText() {
    // range_ is recomputed from the full auction list each time, with the without-bid box passed
    // on.
    range_ = ComputeBidRange(auctions_, withoutBid_->isChecked());
    const QString symbol = host_->CurrencySymbol(range_.currency);
    maxBidLabel_->setText(tr("My max bid (%1)").arg(symbol));
    // Prices are kept in cents in range_ and shown as amounts with two decimals.
    rangeText_->setText(tr("Current price range (%1) %2 - %3")
                            .arg(symbol)
                            .arg(CentsToAmount(range_.lowest), 0, 'f', 2)
                            .arg(CentsToAmount(range_.highest), 0, 'f', 2));
    // The button depends on range_.currency, so it is re-checked after every recompute.
    UpdateBidButton();
}

void CDlgMultipleBid::OnBidKindChanged() {
    // The lead edits can only be used for snipe bids; ReadInput still reads them for instant bids.
    minutes_->setEnabled(snipe_->isChecked());
    seconds_->setEnabled(snipe_->isChecked());
}

MultipleBidInput CDlgMultipleBid::ReadInput() const {
    MultipleBidInput in;
    in.includesShipping = shipping_->isChecked();
    in.instant = instant_->isChecked();
    in.webState = web_->checkState() == Qt::PartiallyChecked ? 2 : web_->checkState() == Qt::Checked ? 1 : 0;
    in.minutes = minutes_->GetInt();
    in.seconds = seconds_->GetInt();
    // Converted to cents so it compares directly with range_.lowest and range_.highest.
    in.maxBidCents = AmountToCents(maxBid_->GetValue());
    in.withoutBidOnly = withoutBid_->isChecked();
    return in;
}

void CDlgMultipleBid::OnOK() {
    const MultipleBidInput in = ReadInput();
    // Name and password are cut to 255 characters, the same limit the edits use.
    const std::string account = account_->currentText().left(255).toStdString();
    const std::string password = password_->text().left(255).toStdString();
    // Validation sees the raw edit value as well as the parsed input; on a problem its text is
    // shown and the dialog stays open.
    const MultipleBidInputProblem problem = CheckMultipleBidInput(maxBid_->GetValue(), in);
    if (problem != MBI_OK) {
        host_->Message(this, tr(MultipleBidProblemText(problem)));
        return;
    }
    // Recomputed so the currency and price checks below use the auctions' current state.
    UpdateRangeText();
    if (range_.currency == -1) {
        host_->Message(this, tr(kMultipleBidMixedCurrencies));
        return;
    }
    // A max bid below the highest current price cannot be placed on every auction; for example
    // 30.00 against a range up to 40.00 asks whether to go on anyway.
    if (in.maxBidCents < range_.highest && !host_->AskYesNo(this, tr(kBelowMinimum), windowTitle()))
        return;
    // Instant bids need one more confirmation, since they are not held until the end.
    if (in.instant && !host_->AskYesNo(this, tr(kBidNow), windowTitle()))
        return;
    // Only when the check-user setting is on. The status line shows during the test, and a failed
    // test needs an explicit Yes: No and Cancel both abort.
    if (host_->CheckUserBeforeBid()) {
        status_->setText(tr("Verifying your eBay user..."));
        const bool signedIn = host_->TestAccount(this, account, password);
        status_->clear();
        if (!signedIn &&
            host_->AskYesNoCancel(this, tr(kSignInFailed), tr("Place Bid")) != MultipleBidHost::Yes)
            return;
    }
    const MultipleBidPlan plan = PlanMultipleBid(auctions_, in, host_->PendingWebSnipes());
    // Reaching the web limit stops every bid, local ones included, before any is placed.
    if (plan.webLimitReached) {
        host_->Message(this, tr(kWebLimit).arg(kWebSnipeLimit));
        return;
    }
    // All planned bids share this type, the lead in seconds, the account and the password; price
    // and web flag come per bid from the plan.
    const int bidType = in.instant ? BIDTYPE_BID_NOW : BIDTYPE_SNIPE;
    for (const PlannedBid& bid : plan.bids)
        host_->PlaceBid(bid.auction, bidType, bid.price, in.LeadSeconds(), account, password, bid.web);
    // Saves once after all bids, then closes through QDialog::accept, because this class's
    // accept() override would run OnOK again.
    host_->Save();
    QDialog::accept();
}
