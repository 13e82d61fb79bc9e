/*
 * Builds four pages of the import sheet: My eBay lists, one seller, a search, and the blocked
 * sellers. Each page builds its controls in its constructor and reports through UpdateButtons
 * whether the sheet's import buttons may be enabled. The importing pages copy their controls into
 * a CImportItems job in FillJob. Favourites live in the global list; the rows of the seller list
 * and the search tree hold raw pointers to them, and adding or deleting a favourite changes the
 * global list before MarkChanged is called. Blocked sellers live in a separate global seller list,
 * which the page's destructor saves only when it changed.
 */
#include "dialogs/DlgImportPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/BaseTreeCtrl.h"
#include "controls/ControlUtils.h"
#include "core/EbayPages.h"
#include "core/Globals.h"
#include "core/QVArray.h"
#include "core/Sites.h"
#include "core/Syncronize.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgFavourite.h"
#include "dialogs/DlgImportMain.h"
#include "dialogs/ImpTree.h"
#include "dialogs/ImportCombos.h"
#include "dialogs/ImportHost.h"
#include "dialogs/ImportPageLogic.h"
#include "engine/ManagerAuctions.h"

namespace {

// Shown when the favourites cannot be locked or the delete is refused, so the user knows nothing
// was removed.
constexpr const char* kFavouritesBusy =
    "The favorites are in use by the program right now; nothing was deleted. Please try again.";

// Object name is the numeric id for lookup; autoDefault is off so a focused button does not become
// the default.
QPushButton* Button(int id, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

// The group row: combo and "Add new bid group".
QHBoxLayout* GroupRow(QComboBox* combo, QPushButton* newGroup) {
    // The combo takes all spare width and the button keeps its own size.
    auto* row = new QHBoxLayout;
    row->addWidget(combo, 1);
    row->addWidget(newGroup);
    return row;
}

// The distinct sellers of the loaded auctions.
void FillSellerCombo(QComboBox* combo, ImportHost* host) {
    combo->clear();
    // With no host or no loaded auctions the combo is left empty.
    CManagerAuctions* auctions = host ? host->Auctions() : nullptr;
    if (!auctions)
        return;
    std::vector<std::unique_ptr<CSellers>> sellers;
    auctions->CollectSellers(sellers, 2);
    for (const auto& s : sellers) combo->addItem(QString::fromStdString(s->name));
    // No seller is preselected, so the edit starts empty.
    combo->setCurrentIndex(-1);
}

std::string Text(const QLineEdit* edit) {
    // A null edit reads as an empty string.
    return edit ? edit->text().toStdString() : std::string();
}

}  // namespace

// ---------------------------------------------------------------- My eBay

CDlgImportPageMyEbay::CDlgImportPageMyEbay(QWidget* parent)
    : CBaseImportPage(IDD, tr("From My eBay"), "MaxItemMyEbay", parent) {
    auto* top = new QVBoxLayout(this);
    auto* boxes = new QGridLayout;
    // Each entry gives the checkbox id, its label, its grid cell and whether it is shown. Hidden
    // boxes are also disabled, so the user cannot tick them.
    const struct {
        int id;
        const char* text;
        int row, column;
        bool shown;
    } table[] = {{1458, "&Watching", 0, 0, true},      {1618, "Active only", 0, 1, true},
                 {1457, "&Bids/Offers", 1, 0, true},   {1463, "&Purchase history", 2, 0, true},
                 {1464, "Saved Searches", 3, 0, true}, {1459, "&Selling", 4, 0, false},
                 {1460, "S&old", 4, 1, false},         {1461, "&UnSold", 4, 2, false}};
    for (const auto& entry : table) {
        auto* box = new QCheckBox(tr(entry.text), this);
        box->setObjectName(QString::number(entry.id));
        boxes->addWidget(box, entry.row, entry.column);
        box->setVisible(entry.shown);
        box->setEnabled(entry.shown);
        // Every tick re-evaluates whether a password is needed and whether importing is possible.
        connect(box, &QCheckBox::clicked, this, &CDlgImportPageMyEbay::OnBoxClicked);
    }
    top->addLayout(boxes);
    auto* form = new QFormLayout;
    form->addRow(tr("eBay user:"), MakeUserCombo());
    form->addRow(tr("Password:"), MakePasswordEdit());
    form->addRow(tr("Import to bid group:"), GroupRow(MakeGroupCombo(), MakeNewGroupButton()));
    form->addRow(tr("Import limit:"), MakeLimitEdit());
    top->addLayout(form);
    top->addStretch(1);

    // Watching and Bids/Offers start ticked.
    Box(1458)->setChecked(true);
    Box(1457)->setChecked(true);
    FillUserCombo(user_, password_);
    // Picking a stored user puts the name in the edit and fills in that user's stored password.
    connect(user_, &QComboBox::activated, this, [this](int index) {
        const std::string name = user_->itemText(index).toStdString();
        user_->setEditText(QString::fromStdString(name));
        password_->setText(QString::fromStdString(StoredPassword(name)));
        UpdateButtons();
    });
    connect(user_, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
    connect(password_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // The password field is enabled only when the ticked lists need one.
    password_->setEnabled(MyEbayNeedsPassword(Mask()));
}

QCheckBox* CDlgImportPageMyEbay::Box(int id) const {
    // Finds the box by the object name set from its id; every id that Mask reads is in the table
    // above.
    return findChild<QCheckBox*>(QString::number(id));
}

// Reads all eight boxes into a MyEbayChoice, and MyEbayMask turns that choice into one int.
int CDlgImportPageMyEbay::Mask() const {
    MyEbayChoice c;
    c.watching = Box(1458)->isChecked();
    c.activeOnly = Box(1618)->isChecked();
    c.bids = Box(1457)->isChecked();
    c.purchases = Box(1463)->isChecked();
    c.saved = Box(1464)->isChecked();
    c.selling = Box(1459)->isChecked();
    c.sold = Box(1460)->isChecked();
    c.unsold = Box(1461)->isChecked();
    return MyEbayMask(c);
}

void CDlgImportPageMyEbay::OnBoxClicked() {
    password_->setEnabled(MyEbayNeedsPassword(Mask()));
    UpdateButtons();
}

// Whether importing is possible depends on the mask together with the user and password, after
// JobField has processed both.
void CDlgImportPageMyEbay::UpdateButtons() {
    if (sheet_)
        sheet_->EnableImportButtons(MyEbayImportEnabled(Mask(), JobField(user_->currentText().toStdString()),
                                                        JobField(Text(password_))));
}

// The job type is the whole list mask rather than a single IMPORT_ code, and the limit is derived
// from the mask and the typed limit. The method always returns 1.
int CDlgImportPageMyEbay::FillJob(CImportItems& job) {
    const int mask = Mask();
    job.type = mask;
    job.groupId = SelectedGroup();
    job.user = JobField(user_->currentText().toStdString());
    job.pass = JobField(Text(password_));
    job.limit = MyEbayJobLimit(mask, Limit());
    job.source = 0;
    return 1;
}

// ---------------------------------------------------------------- seller

CDlgImportPageSeller::CDlgImportPageSeller(QWidget* parent)
    : CBaseImportPage(IDD, tr("From seller"), "MaxItemSell", parent) {
    // The default opener calls OpenUrl. Since openAddress can be replaced, OnViewSeller does not
    // depend on OpenUrl directly.
    openAddress = [](const std::string& address) { OpenUrl(address, 1, false, false); };
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    seller_ = new QComboBox(this);
    seller_->setObjectName("1347");
    seller_->setEditable(true);
    seller_->setInsertPolicy(QComboBox::NoInsert);
    view_ = Button(1399, tr("View seller's auctions"), this);
    auto* sellerRow = new QHBoxLayout;
    sellerRow->addWidget(seller_, 1);
    sellerRow->addWidget(view_);
    form->addRow(tr("Seller:"), sellerRow);
    form->addRow(tr("Import to bid group:"), GroupRow(MakeGroupCombo(), MakeNewGroupButton()));
    form->addRow(tr("Import limit:"), MakeLimitEdit());
    top->addLayout(form);
    auto* favRow = new QHBoxLayout;
    favourites_ = new QListWidget(this);
    favourites_->setObjectName("1302");
    favRow->addWidget(favourites_, 1);
    auto* favButtons = new QVBoxLayout;
    add_ = Button(1304, tr("&Add Favorite"), this);
    delete_ = Button(1305, tr("&Delete Favorite"), this);
    favButtons->addWidget(add_);
    favButtons->addWidget(delete_);
    favButtons->addStretch(1);
    favRow->addLayout(favButtons);
    top->addLayout(favRow, 1);

    // Suggestions come from the auctions of the default host.
    FillSellerCombo(seller_, &ImportHost::Default());
    {
        ScopedGlobalLock lock(LOCK_LISTS);
        // Only favourites of type IMPORT_SELLER are listed, and each row keeps a pointer to its
        // favourite.
        for (const auto& f : TheGlobals().Favourites())
            if (f->type == IMPORT_SELLER) {
                auto* row = new QListWidgetItem(QString::fromStdString(f->name), favourites_);
                row->setData(kItemDataRole,
                             QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(f.get())));
            }
    }
    // Delete stays off until a favourite is selected.
    delete_->setEnabled(false);
    connect(seller_, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
    connect(seller_, &QComboBox::activated, this, [this](int index) {
        // Picking a suggestion copies its text into the edit, which keeps the edit and the button
        // state in step.
        seller_->setEditText(seller_->itemText(index));
        UpdateButtons();
    });
    connect(view_, &QPushButton::clicked, this, &CDlgImportPageSeller::OnViewSeller);
    connect(add_, &QPushButton::clicked, this, &CDlgImportPageSeller::OnAddFavourite);
    connect(delete_, &QPushButton::clicked, this, &CDlgImportPageSeller::OnDeleteFavourite);
    connect(favourites_, &QListWidget::itemSelectionChanged, this,
            &CDlgImportPageSeller::OnFavouriteSelected);
    UpdateButtons();
}

void CDlgImportPageSeller::UpdateButtons() {
    // The typed seller after SellerField; when it is empty, View, Add and the sheet's import
    // buttons are all off.
    const bool on = !SellerField(seller_->currentText().toStdString()).empty();
    view_->setEnabled(on);
    add_->setEnabled(on);
    if (sheet_)
        sheet_->EnableImportButtons(on);
}

int CDlgImportPageSeller::FillJob(CImportItems& job) {
    job.type = IMPORT_SELLER;
    job.groupId = SelectedGroup();
    // The url field carries the seller name after SellerField, not a web address.
    job.url = SellerField(seller_->currentText().toStdString());
    job.limit = Limit();
    job.source = 0;
    return 1;
}

void CDlgImportPageSeller::OnAddFavourite() {
    // FillJob is reused so that a favourite gets the same seller, group and limit as an import
    // would. The seller name also becomes the favourite's name.
    auto favourite = std::make_unique<CFavourite>();
    CImportItems job;
    FillJob(job);
    if (job.url.empty())
        return;
    favourite->type = job.type;
    favourite->url = job.url;
    favourite->groupId = job.groupId;
    favourite->limit = job.limit;
    favourite->name = job.url;
    // The raw pointer is taken before the move, because favourite is empty afterwards and the
    // global list then owns the object.
    CFavourite* added = favourite.get();
    {
        ScopedGlobalLock lock(LOCK_LISTS);
        if (!lock) {
            MarkChanged();
            return;  // the favourite is freed with its owner
        }
        // The id is taken while the lock is held, together with the insertion.
        favourite->SetID(TakeFavouriteId());
        TheGlobals().Favourites().push_back(std::move(favourite));
    }
    auto* row = new QListWidgetItem(QString::fromStdString(added->name), favourites_);
    row->setData(kItemDataRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(added)));
    favourites_->setCurrentItem(row);
    MarkChanged();
}

void CDlgImportPageSeller::OnFavouriteSelected() {
    auto* favourite = reinterpret_cast<CFavourite*>(GetListBoxSelectedData(favourites_));
    delete_->setEnabled(favourite != nullptr);
    if (!favourite)
        return;
    seller_->setEditText(QString::fromStdString(favourite->name));
    // A group id of zero or less clears the group choice; an id the combo does not hold also gives
    // index -1.
    const int index = group_->findData(favourite->groupId);
    group_->setCurrentIndex(favourite->groupId > 0 ? index : -1);
    UpdateButtons();
}

void CDlgImportPageSeller::OnDeleteFavourite() {
    int index = -1;
    auto* favourite = reinterpret_cast<CFavourite*>(GetListBoxSelectedData(favourites_, &index));
    if (!favourite)
        return;
    const QString text = QString("Are you sure you want to delete favorite (%1)?")
                             .arg(QString::fromStdString(favourite->name));
    if (ShowDialogMessage(this, text, DialogMessageKind::Question) != QMessageBox::Yes)
        return;
    // If the globals refuse the delete, the row stays and a warning explains that nothing was
    // removed.
    if (!TheGlobals().DeleteFavourite(favourite)) {
        ShowDialogMessage(this, tr(kFavouritesBusy), DialogMessageKind::Warning);
        return;
    }
    // The row is removed only after the favourite is gone from the global list.
    delete favourites_->takeItem(index);
    MarkChanged();
}

void CDlgImportPageSeller::OnViewSeller() {
    const std::string address = SellerListingsAddress(seller_->currentText().toStdString());
    // An empty address or a missing opener makes the button do nothing.
    if (!address.empty() && openAddress)
        openAddress(address);
}

// ---------------------------------------------------------------- search

CDlgImportPageSearch::CDlgImportPageSearch(QWidget* parent)
    : CBaseImportPage(IDD, tr("From search"), "MaxItemSearch", parent) {
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    url_ = new QLineEdit(this);
    url_->setObjectName("1300");
    form->addRow(tr("URL:"), url_);
    form->addRow(tr("Import to bid group:"), GroupRow(MakeGroupCombo(), MakeNewGroupButton()));
    form->addRow(tr("Import limit:"), MakeLimitEdit());
    top->addLayout(form);
    auto* treeRow = new QHBoxLayout;
    // The tree is not filled here but in AttachSheet.
    tree_ = new CImpTree(this);
    treeRow->addWidget(tree_, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = Button(1304, tr("&Add Favorite"), this);
    edit_ = Button(1398, tr("&Edit Favorite"), this);
    delete_ = Button(1305, tr("&Delete Favorite"), this);
    auto* folder = Button(1563, tr("Add Folder"), this);
    for (QPushButton* b : {add, edit_, delete_, folder}) buttons->addWidget(b);
    buttons->addStretch(1);
    treeRow->addLayout(buttons);
    top->addLayout(treeRow, 1);
    edit_->setEnabled(false);
    delete_->setEnabled(false);
    connect(url_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(add, &QPushButton::clicked, this, &CDlgImportPageSearch::OnAddFavourite);
    connect(folder, &QPushButton::clicked, this, &CDlgImportPageSearch::OnAddFolder);
    connect(edit_, &QPushButton::clicked, this, &CDlgImportPageSearch::OnEditFavourite);
    connect(delete_, &QPushButton::clicked, this, &CDlgImportPageSearch::OnDeleteFavourite);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CDlgImportPageSearch::OnSelectionChanged);
    connect(tree_, &CImpTree::deletePressed, this, &CDlgImportPageSearch::OnDeleteFavourite);
    connect(tree_, &CImpTree::moved, this, [this] { MarkChanged(); });
}

void CDlgImportPageSearch::AttachSheet(CDlgImportMain* sheet, int groupId) {
    // The base attach runs first, so the sheet is set before FillTree can call MarkChanged.
    CBaseImportPage::AttachSheet(sheet, groupId);
    FillTree();
}

void CDlgImportPageSearch::FillTree() {
    if (tree_->Fill(TheGlobals().Favourites()))
        MarkChanged();  // entries without a folder moved to the top: keep that
}

QTreeWidgetItem* CDlgImportPageSearch::InsertItem(CFavourite* favourite) {
    // Selecting the new item raises a selection change, which fills the URL and group from the
    // favourite.
    QTreeWidgetItem* item = tree_->InsertFavourite(favourite);
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
    return item;
}

void CDlgImportPageSearch::UpdateButtons() {
    // Any non-empty URL enables import, even one that is only spaces.
    if (sheet_)
        sheet_->EnableImportButtons(!url_->text().isEmpty());
}

int CDlgImportPageSearch::FillJob(CImportItems& job) {
    job.type = IMPORT_SEARCH;
    // The favourite name is recorded only when one is selected, while the url always comes from
    // the edit, which the user may have changed.
    if (auto* favourite = static_cast<CFavourite*>(tree_->GetSelectedItemData()))
        job.favouriteText = favourite->name;
    job.groupId = SelectedGroup();
    job.url = url_->text().toStdString();
    job.limit = Limit();
    job.source = 0;
    return 1;
}

void CDlgImportPageSearch::OnSelectionChanged() {
    auto* favourite = static_cast<CFavourite*>(tree_->GetSelectedItemData());
    // An empty selection clears the URL, so Import turns off through the textChanged connection.
    url_->setText(favourite ? QString::fromStdString(favourite->url) : QString());
    if (favourite) {
        const int index = group_->findData(favourite->groupId);
        group_->setCurrentIndex(index);
    }
    const bool folder = favourite && favourite->folder != 0;
    delete_->setEnabled(favourite != nullptr);
    edit_->setEnabled(favourite != nullptr);
    // The labels switch between Folder and Favorite to match the selected entry.
    delete_->setText(folder ? tr("&Delete Folder") : tr("&Delete Favorite"));
    edit_->setText(folder ? tr("&Edit Folder") : tr("&Edit Favorite"));
}

void CDlgImportPageSearch::OnAddFavourite() {
    auto* selected = static_cast<CFavourite*>(tree_->GetSelectedItemData());
    // A new favourite goes inside the selected folder; with a plain favourite or nothing selected
    // it goes to the top level (parent 0).
    const int parentId = selected && selected->folder ? selected->ID() : 0;
    CFavourite* made = AddFavouriteWithDialog(nullptr, false, this, url_->text().toStdString(), parentId);
    if (made)
        ShowEdited(made, true, 0);
}

void CDlgImportPageSearch::OnAddFolder() {
    CFavourite* made = AddFavouriteWithDialog(nullptr, true, this, {}, 0);
    if (made)
        ShowEdited(made, true, 0);
}

void CDlgImportPageSearch::OnEditFavourite() {
    auto* selected = static_cast<CFavourite*>(tree_->GetSelectedItemData());
    // With nothing selected, Edit acts as Add.
    if (!selected) {
        OnAddFavourite();
        return;
    }
    // The parent is remembered because the dialog may move the entry to another folder, and that
    // changes how ShowEdited redraws it.
    const int oldParent = selected->parent;
    CFavourite* edited = AddFavouriteWithDialog(selected, selected->folder != 0, this, {}, 0);
    if (edited)
        ShowEdited(edited, false, oldParent);
}

void CDlgImportPageSearch::ShowEdited(CFavourite* favourite, bool isNew, int oldParent) {
    // An edit that kept its parent only renames the item and rereads the selection. A new entry,
    // or one moved to another folder, gets its old item dropped and a fresh one inserted under the
    // right parent.
    if (!isNew && favourite->parent == oldParent) {
        ScopedGlobalLock lock(LOCK_LISTS);
        if (QTreeWidgetItem* item = tree_->FindItemByData(favourite))
            item->setText(0, QString::fromStdString(favourite->name));
        OnSelectionChanged();
    } else {
        if (!isNew)
            delete tree_->FindItemByData(favourite);
        InsertItem(favourite);
    }
    MarkChanged();
}

void CDlgImportPageSearch::OnDeleteFavourite() {
    QTreeWidgetItem* item = nullptr;
    auto* favourite = static_cast<CFavourite*>(tree_->GetSelectedItemData(&item));
    if (!favourite || !item)
        return;
    const QString name = QString::fromStdString(favourite->name);
    const QString text =
        favourite->folder
            ? QString("Are you sure you want to delete the folder (%1) and all favorites inside?").arg(name)
            : QString("Are you sure you want to delete favorite (%1)?").arg(name);
    if (ShowDialogMessage(this, text, DialogMessageKind::Question) != QMessageBox::Yes)
        return;
    // The list is held from here on, so the tree lets go of the entries only
    // when the list frees them.
    ScopedGlobalLock lock(LOCK_LISTS);
    if (!lock) {
        ShowDialogMessage(this, tr(kFavouritesBusy), DialogMessageKind::Warning);
        return;
    }
    // Child items go first, then the item itself, and only then the favourite and its contents
    // leave the global list.
    tree_->DeleteChildItems(item);
    delete item;
    TheGlobals().DeleteFavourite(favourite);
    MarkChanged();
}

// ---------------------------------------------------------------- blocked sellers

CDlgImportPageBlockSeller::CDlgImportPageBlockSeller(QWidget* parent)
    : CBaseImportPage(IDD, tr("Blocked Sellers"), nullptr, parent) {
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    seller_ = new QComboBox(this);
    seller_->setObjectName("1347");
    seller_->setEditable(true);
    seller_->setInsertPolicy(QComboBox::NoInsert);
    add_ = Button(1124, tr("&Add"), this);
    row->addWidget(seller_, 1);
    row->addWidget(add_);
    top->addLayout(row);
    auto* listRow = new QHBoxLayout;
    list_ = new CBaseListCtrl(this);
    list_->setObjectName("1453");
    list_->setHeaderLabels({tr("Block seller")});
    list_->header()->resizeSection(0, 200);
    list_->setRootIsDecorated(false);
    listRow->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    delete_ = Button(1130, tr("&Delete"), this);
    deleteAuctions_ = Button(1456, tr("Delete auctions"), this);
    buttons->addWidget(delete_);
    buttons->addWidget(deleteAuctions_);
    buttons->addStretch(1);
    listRow->addLayout(buttons);
    top->addLayout(listRow, 1);

    FillSellerCombo(seller_, &ImportHost::Default());
    {
        // The list is filled under the sellers' own lock rather than LOCK_LISTS.
        auto lock = TheGlobals().LockSellers();
        for (const auto& s : TheGlobals().Sellers()) {
            auto* item = new QTreeWidgetItem(list_, {QString::fromStdString(s->name)});
            CBaseTreeCtrl::SetItemObject(item, s.get());
        }
    }
    connect(seller_, &QComboBox::editTextChanged, this, [this] { UpdateOwnButtons(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Selecting a row copies the seller into the combo, so Delete auctions acts on that
        // seller.
        if (QTreeWidgetItem* item = list_->currentItem(); item && item->isSelected())
            seller_->setEditText(item->text(0));
        UpdateOwnButtons();
    });
    connect(add_, &QPushButton::clicked, this, &CDlgImportPageBlockSeller::OnAdd);
    connect(delete_, &QPushButton::clicked, this, &CDlgImportPageBlockSeller::OnDelete);
    connect(deleteAuctions_, &QPushButton::clicked, this, &CDlgImportPageBlockSeller::OnDeleteAuctions);
    UpdateOwnButtons();
}

CDlgImportPageBlockSeller::~CDlgImportPageBlockSeller() {
    // The blocked sellers are written only when Add or Delete changed them on this page.
    if (changed_)
        TheGlobals().SaveBlockedSellers();
}

void CDlgImportPageBlockSeller::UpdateButtons() {
    // This page never imports, so the sheet's import buttons are always off here.
    if (sheet_)
        sheet_->EnableImportButtons(false);
}

void CDlgImportPageBlockSeller::UpdateOwnButtons() {
    // Add and Delete auctions need typed text, while Delete needs a selected row.
    const bool typed = !seller_->currentText().isEmpty();
    add_->setEnabled(typed);
    deleteAuctions_->setEnabled(typed);
    delete_->setEnabled(!list_->selectedItems().isEmpty());
}

void CDlgImportPageBlockSeller::OnAdd() {
    // A name that is empty after normalising is ignored, and so is a null result from AddSeller.
    const std::string name = NormalizeBlockedSeller(seller_->currentText().toStdString());
    if (name.empty())
        return;
    CSellers* seller = TheGlobals().AddSeller(name);
    if (!seller)
        return;
    // A seller blocked already moves to the top rather than showing twice.
    for (int i = list_->topLevelItemCount() - 1; i >= 0; --i)
        if (CBaseTreeCtrl::ItemObject(list_->topLevelItem(i)) == seller)
            delete list_->takeTopLevelItem(i);
    auto* item = new QTreeWidgetItem({QString::fromStdString(seller->name)});
    CBaseTreeCtrl::SetItemObject(item, seller);
    list_->insertTopLevelItem(0, item);
    list_->setCurrentItem(item);
    list_->setFocus();
    list_->scrollToItem(item);
    // Marks the list for saving when the page is destroyed.
    changed_ = true;
}

void CDlgImportPageBlockSeller::OnDelete() {
    QTreeWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected())
        return;
    auto* seller = static_cast<CSellers*>(CBaseTreeCtrl::ItemObject(item));
    // The row is deleted before RemoveSeller, so no row keeps a pointer to a removed seller.
    delete item;
    TheGlobals().RemoveSeller(seller);
    changed_ = true;
    UpdateOwnButtons();
}

void CDlgImportPageBlockSeller::OnDeleteAuctions() {
    const std::string name = NormalizeBlockedSeller(seller_->currentText().toStdString());
    // Uses the sheet's host once the page is attached, and the default host before that.
    CManagerAuctions* auctions = sheet_ ? sheet_->Host()->Auctions() : ImportHost::Default().Auctions();
    if (name.empty() || !auctions)
        return;
    CQVArray found(false);
    {
        // Only the search runs under LOCK_ITEMS; the confirmation is asked after the lock is
        // released.
        ScopedGlobalLock lock(LOCK_ITEMS);
        auctions->SelectBySeller(name.c_str(), found);
    }
    // When the seller has no auctions there is nothing to confirm and nothing is deleted.
    if (found.IsEmpty())
        return;
    const QString text = QString("Are you sure you want to delete all auctions of seller %1 ?")
                             .arg(QString::fromStdString(name));
    if (ShowDialogMessage(this, text, DialogMessageKind::Question) != QMessageBox::Yes)
        return;
    auctions->DeleteItems(0, found, 0, 0, false, true);
}
