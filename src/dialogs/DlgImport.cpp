/*
 * Reads auctions from a chosen file into a checkable list and adds the ticked ones to the program
 * under a chosen bid group. items_ owns the parsed auctions. Each list row stores its index into
 * items_, and the tick lives in the auction's kImportTicked bit, so FillList can rebuild every row
 * after sorting or Check All. ReadFile parses with ImportFileReader; ListHost answers the reader's
 * questions about known item numbers and accounts. accept moves each ticked auction that is still
 * new out of items_ and hands it on, and done saves the column widths.
 */
#include "dialogs/DlgImport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>

#include "controls/ControlUtils.h"
#include "controls/FileChooser.h"
#include "core/AuctionItem.h"
#include "core/AuctionTexts.h"
#include "core/Currency.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/ImportCombos.h"
#include "dialogs/ImportFileReader.h"
#include "dialogs/ImportHost.h"
#include "engine/EngineEnvironment.h"
#include "engine/ManagerAuctions.h"
#include "engine/QVMain.h"

// Pairs of description and pattern, separated by bars and ended by a double bar, as
// CFileChooser::Init takes them.
const char* const kImportFileFilter =
    "CSV Files (*.csv)|*.csv|Tab-delimited Files (*.tdf)|*.tdf|Text Files (*.txt)|*.txt|Quorvane Files "
    "(*.qvf);(*.qv3)|*.qvf;*.qv3|Auction Sentry Files (*.dat)|*.dat|All Files (*.*)|*.*||";

namespace {
// The section under which the dialog's size and the list's column widths are saved and restored.
constexpr const char* kSection = "Views\\ImportForm";
constexpr int kManualImportSource = 0x8000000;
constexpr int kNoRefreshClosed = 0x40;

// What the auction list knows, for the reader.
class ListHost : public ImportReaderHost {
public:
    explicit ListHost(CManagerAuctions* manager) : manager_(manager) {}
    // With no manager, every number counts as new.
    bool IsNewItemNumber(const std::string& number, bool checkDeleted) override {
        return !manager_ || manager_->IsNewItemNumber(number.c_str(), nullptr, checkDeleted, nullptr);
    }
    void UpdateItemStatus(CAuctionItem& auction) override {
        if (manager_)
            manager_->UpdateItemStatus(&auction, false, false, 0, 0, false);
    }
    // The name is lowercased before the lookup, so "Bob" is searched as "bob". account and
    // password are written only when a user is found.
    bool FindAccount(const std::string& name, std::string& account, std::string& password) override {
        CGlobals* globals = GetGlobalsPtr();
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        CUsers* user = globals ? globals->FindUser(lower, true, "") : nullptr;
        if (!user)
            return false;
        account = user->userName;
        password = user->password;
        return true;
    }

private:
    CManagerAuctions* manager_;
};

// currentPrice is in hundredths: 12345 with prefix "$" shows "$123.45", and an unknown currency
// shows no prefix.
QString PriceText(const CAuctionItem& a) {
    const CurrencyEntry* currency = FindCurrency(a.currencyId);
    return QStringLiteral("%1%2").arg(QString::fromUtf8(currency ? currency->prefix : ""),
                                      QString::number(a.currentPrice / 100.0, 'f', 2));
}
}  // namespace

// Example: (3, 10, 0) gives "3 items of 10 ", and (3, 10, 2) gives "3 items of 10 (2 already
// imported)".
QString ImportStatusText(int ticked, int listed, int alreadyImported) {
    if (alreadyImported == 0)
        return QStringLiteral("%1 items of %2 ").arg(ticked).arg(listed);
    return QStringLiteral("%1 items of %2 (%3 already imported)").arg(ticked).arg(listed).arg(alreadyImported);
}

CDlgImport::CDlgImport(int format, int groupId, QWidget* parent, ImportHost* host)
    : CResDialog(IDD, parent), format_(format), groupId_(groupId), host_(host ? host : &ImportHost::Default()) {
    setWindowTitle(tr("Import"));
    auto* top = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName("1476");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({tr("Item"), tr("Description"), tr("Price"), tr("Seller")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    const int widths[] = {120, 210, 70, 90};
    for (int i = 0; i < 4; ++i) list_->setColumnWidth(i, widths[i]);
    list_->header()->setSectionsClickable(true);
    top->addWidget(list_, 1);

    auto* checks = new QHBoxLayout;
    auto* checkAll = new QPushButton(tr("Check All"), this);
    checkAll->setObjectName("1441");
    auto* uncheckAll = new QPushButton(tr("Uncheck All"), this);
    uncheckAll->setObjectName("1442");
    checks->addWidget(checkAll);
    checks->addWidget(uncheckAll);
    checks->addStretch(1);
    top->addLayout(checks);

    auto* groupRow = new QHBoxLayout;
    auto* groupLabel = new QLabel(tr("Import to bid group:"), this);
    groups_ = new QComboBox(this);
    groups_->setObjectName("1044");
    groupLabel->setBuddy(groups_);
    auto* newGroup = new QPushButton(tr("Add &new bid group"), this);
    newGroup->setObjectName("1303");
    groupRow->addWidget(groupLabel);
    groupRow->addWidget(groups_, 1);
    groupRow->addWidget(newGroup);
    top->addLayout(groupRow);

    noRefresh_ = new QCheckBox(tr("Do &not refresh closed auctions"), this);
    noRefresh_->setObjectName("1479");
    noRefresh_->setChecked(true);
    // The box starts ticked but is shown and enabled only for format 4 and above. accept checks
    // isEnabled, so for lower formats it has no effect.
    noRefresh_->setVisible(format_ >= 4);
    noRefresh_->setEnabled(format_ >= 4);
    top->addWidget(noRefresh_);

    status_ = new QLabel(this);
    status_->setObjectName("1186");
    status_->setTextFormat(Qt::PlainText);
    top->addWidget(status_);

    auto* buttons = new QDialogButtonBox(this);
    import_ = buttons->addButton(tr("Import"), QDialogButtonBox::AcceptRole);
    import_->setObjectName("IDOK");
    import_->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("IDCANCEL");
    top->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgImport::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgImport::reject);
    connect(checkAll, &QPushButton::clicked, this, [this] { SetAllTicked(true); });
    connect(uncheckAll, &QPushButton::clicked, this, [this] { SetAllTicked(false); });
    connect(newGroup, &QPushButton::clicked, this, &CDlgImport::NewGroup);
    connect(list_->header(), &QHeaderView::sectionClicked, this, &CDlgImport::SortByColumn);
    // Only changes in column 0 copy the tick into the auction's flag bit. The stored index is
    // checked against items_ before use.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
        if (column != 0)
            return;
        const int index = row->data(0, Qt::UserRole).toInt();
        if (index < 0 || index >= int(items_.size()))
            return;
        CAuctionItem& a = *items_[index];
        if (row->checkState(0) == Qt::Checked)
            a.runtimeFlags |= kImportTicked;
        else
            a.runtimeFlags &= ~kImportTicked;
        UpdateStatus();
    });

    // The combo starts on the group passed to the constructor.
    FillGroupCombo(groups_, groupId_, true);
    resize(560, 420);
    EnableSaveRestore(kSection, "Size");
    LoadHeaderWidths(list_->header(), kSection, "Grid");
    UpdateStatus();
}

CDlgImport::~CDlgImport() = default;

// Returns false only when the file choice is cancelled; a file that fails to open still returns
// true.
bool CDlgImport::ChooseAndRead() {
    CFileChooser chooser;
    chooser.Init(false, "*.*", QString(), kImportFileFilter, format_);
    if (!chooser.DoModal(parentWidget()))
        return false;
    ReadFile(chooser.GetPathName());
    return true;
}

bool CDlgImport::ReadFile(const QString& path) {
    // The list is emptied first, so a file that cannot be opened leaves an empty list with Import
    // disabled.
    items_.clear();
    alreadyImported_ = 0;
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in) {
        ShowDialogMessage(this, tr("Error open file"), DialogMessageKind::Error);
        FillList();
        return false;
    }
    ListHost host(host_->Auctions());
    // With a comma as the decimal point, fields are split on ";", otherwise on ",".
    const char point = QLocale().decimalPoint().at(0).toLatin1();
    ImportFileReader reader(host, point == ',' ? ";" : ",");
    reader.Read(format_, in);
    // items_ takes over the auctions the reader built.
    items_ = std::move(reader.Items());
    alreadyImported_ = reader.AlreadyImported();
    FillList();
    return true;
}

void CDlgImport::FillList() {
    // Blocking signals keeps setCheckState from firing the itemChanged handler while the rows are
    // built.
    const QSignalBlocker block(list_);
    list_->clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        const CAuctionItem& a = *items_[i];
        auto* row = new QTreeWidgetItem(list_);
        // The row index is valid because the list is rebuilt from items_ after each change of
        // order.
        row->setData(0, Qt::UserRole, int(i));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, (a.runtimeFlags & kImportTicked) ? Qt::Checked : Qt::Unchecked);
        row->setText(0, QString::fromUtf8(a.itemNumber.c_str()));
        row->setText(1, QString::fromUtf8(a.title.c_str()));
        row->setText(2, PriceText(a));
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(3, QString::fromUtf8(a.seller.c_str()));
        char state[512];
        QString tip = QString::fromUtf8(FormatStateText(&a, state, sizeof state, true));
        if (a.itemFlags & IF_IMMEDIATE_PAYMENT)
            tip += "\n" + tr("Immediate payment required");
        row->setToolTip(0, tip);
        row->setToolTip(1, QString::fromUtf8(a.Extras().notes.c_str()));
        char total[512];
        row->setToolTip(2, QString::fromUtf8(FormatTotalText(&a, total, sizeof total, 0, false)));
    }
    UpdateStatus();
}

QString CDlgImport::StatusText() const {
    const int ticked = int(std::count_if(items_.begin(), items_.end(),
                                         [](const auto& a) { return (a->runtimeFlags & kImportTicked) != 0; }));
    return ImportStatusText(ticked, int(items_.size()), alreadyImported_);
}

void CDlgImport::UpdateStatus() {
    status_->setText(StatusText());
    // Import is enabled as soon as anything was read, even with nothing ticked.
    import_->setEnabled(!items_.empty());
}

void CDlgImport::SetAllTicked(bool on) {
    for (auto& a : items_) {
        if (on)
            a->runtimeFlags |= kImportTicked;
        else
            a->runtimeFlags &= ~kImportTicked;
    }
    FillList();
}

void CDlgImport::SortByColumn(int column) {
    // A new column starts with ascending false, and clicking the same column again flips the
    // order.
    sortAscending_ = column == sortColumn_ ? !sortAscending_ : false;
    sortColumn_ = column;
    SortImportItems(items_, column, sortAscending_);
    FillList();
}

void CDlgImport::NewGroup() {
    // An id above 0 means a group was created; the combo is refilled with it selected.
    const int id = host_->NewGroup(this);
    if (id > 0)
        FillGroupCombo(groups_, id, true);
}

void CDlgImport::accept() {
    EngineEnvironment& env = GetEngineEnvironment();
    // The data file is saved before and after the auctions are added.
    env.SaveDataFile(1, 0);
    CManagerAuctions* manager = host_->Auctions();
    const int group = SelectedGroupId(groups_);
    CQVArray chosen(true);
    // Auctions that are taken are released from their owning pointer into chosen and erased from
    // items_. Unticked ones and those whose number is already known stay in the list.
    for (auto it = items_.begin(); it != items_.end();) {
        CAuctionItem* a = it->get();
        // The item number is checked again here, since the list may have changed since the file
        // was read.
        const bool take = (a->runtimeFlags & kImportTicked) &&
                          (!manager || manager->IsNewItemNumber(a->itemNumber.c_str(), nullptr, false, nullptr));
        if (!take) {
            ++it;
            continue;
        }
        a->SetBidGroup(group, 0);
        chosen.Add(it->release());
        it = items_.erase(it);
    }
    CQVArray added(false);
    const int flags = noRefresh_->isChecked() && noRefresh_->isEnabled() ? kNoRefreshClosed : 0;
    // The main program adds the auctions when it exists; otherwise the manager adds them directly.
    if (CQVMain* main = GetQVMain())
        main->AddImportedAuctions(kManualImportSource, nullptr, chosen, std::string(), flags, &added);
    else if (manager)
        manager->AddImportedItems(kManualImportSource, chosen, added, flags);
    if (manager)
        manager->DropMissingGroups(&added);
    // Counts what was really added, which can be fewer than were ticked.
    added_ = added.GetSize();
    env.SaveDataFile(1, 0);
    CResDialog::accept();
}

// done runs for both Import and Cancel, so the column widths are saved either way.
void CDlgImport::done(int result) {
    SaveHeaderWidths(list_->header(), kSection, "Grid");
    CResDialog::done(result);
}
