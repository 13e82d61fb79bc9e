// The import sheet driven through its widgets: start pages, the My eBay,
// seller and search pages filling jobs, favourites (tree, folders, drag and
// drop, the favourite dialog, lock refusals, reloading), blocked sellers,
// the scheduled tasks and the import-limit dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "../core/TempHome.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "core/SettingsStore.h"
#include "core/Sites.h"
#include "core/Syncronize.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgFavourite.h"
#include "dialogs/DlgImportLimit.h"
#include "dialogs/DlgImportMain.h"
#include "dialogs/DlgImportPageScheduled.h"
#include "dialogs/DlgImportPages.h"
#include "dialogs/DlgScheduleProperty.h"
#include "dialogs/ImpTree.h"
#include "dialogs/ImportHost.h"
#include "support/QtTestSupport.h"
#include "support/WhenShown.h"

namespace {

using qv::test::WhenShown;

// Stub host for every sheet in these tests: NewGroup returns 0 and Auctions returns null on each
// call, so the sheet gets no group and no auction manager from it.
class NoGroupsHost : public ImportHost {
public:
    int NewGroup(QWidget*) override { return 0; }
    CManagerAuctions* Auctions() override { return nullptr; }
};

// Another thread holds the favourites and tasks for the scope; this one
// waits 50 ms for them instead of five seconds.
class ListsHeldElsewhere {
public:
    // The wait limit is lowered before the helper thread starts. The constructor then spins until
    // held_ is set, so when it returns the lock is certainly owned by the other thread and not
    // merely about to be.
    ListsHeldElsewhere() {
        GetSyncronize().SetWaitLimitMs(LOCK_LISTS, 50);
        // The holder takes the lock, reports it through held_, then polls release_ every
        // millisecond. GlobalUnlock runs on the same thread that called GlobalLock.
        holder_ = std::thread([this] {
            GlobalLock(LOCK_LISTS);
            held_ = true;
            while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            GlobalUnlock(LOCK_LISTS);
        });
        while (!held_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: release_ lets the holder unlock, join waits until it has, and only then
    // is the 5000 ms limit put back for the code that runs afterwards.
    ~ListsHeldElsewhere() {
        release_ = true;
        holder_.join();
        GetSyncronize().SetWaitLimitMs(LOCK_LISTS, 5000);
    }

private:
    // Both flags are atomic because one thread writes each of them while the other thread polls
    // it.
    std::atomic<bool> held_{false}, release_{false};
    std::thread holder_;
};

// Each test gets a fresh TempHome, a globals object with one default user "bob" with password
// "pw", and a message hook in place of real message boxes.
class ImportSheet : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        globals_.Init(nullptr, nullptr);
        auto user = std::make_unique<CUsers>();
        user->userName = "bob";
        user->password = "pw";
        user->isDefault = 1;
        globals_.Users().push_back(std::move(user));
        // The hook stands in for the message box. Each text is appended to asked_ so tests can
        // check asked_.back(), and answer_ decides every confirmation, such as a delete.
        SetDialogMessageHook([this](const QString& text, DialogMessageKind) {
            asked_.push_back(text.toStdString());
            return answer_;
        });
    }
    // The hook is cleared because its lambda captures this and must not outlive the fixture.
    void TearDown() override { SetDialogMessageHook(nullptr); }

    // Puts a favourite straight into the global list without going through any dialog. The
    // returned pointer stays valid while the entry remains in the list, because growing the vector
    // moves only the unique_ptr. In these tests folder 1 marks a folder and parent names a
    // folder's ID, with 0 meaning the top level.
    CFavourite* AddFavourite(int id, const char* name, int type, int folder, int parent,
                             const char* url = "") {
        auto f = std::make_unique<CFavourite>();
        f->SetID(id);
        f->name = name;
        f->type = type;
        f->folder = folder;
        f->parent = parent;
        f->url = url;
        globals_.Favourites().push_back(std::move(f));
        return globals_.Favourites().back().get();
    }
    // The sheet with every job it runs recorded instead of fetched.
    std::unique_ptr<CDlgImportMain> Sheet(int start) {
        auto sheet = std::make_unique<CDlgImportMain>(start, 0, nullptr, QString(), &host_);
        // Each job is copied into a new object owned by ran_, so later assertions see the job as
        // it was when the sheet ran it. currentPageOnly is assigned explicitly alongside CopyFrom.
        sheet->runImport = [this](CImportItems& job) {
            ran_.push_back(std::make_unique<CImportItems>());
            ran_.back()->CopyFrom(job);
            ran_.back()->currentPageOnly = job.currentPageOnly;
        };
        sheet->EnsureInitialized();
        return sheet;
    }

    // Members are built in declaration order and destroyed in reverse, so home_ exists before
    // globals_ and outlives it.
    TempHome home_;
    CGlobals globals_;
    NoGroupsHost host_;
    std::vector<std::string> asked_;
    // Yes by default, so confirmations pass unless a test switches answer_ to No.
    int answer_ = QMessageBox::Yes;
    // Records the jobs in the order they ran; its size shows how many imports a click started.
    std::vector<std::unique_ptr<CImportItems>> ran_;
};

// Codes 0x7700, 2 and 99 all fall back to page297, the page that code 1 opens. The screenshot
// filter (code at most 6 and not 2) keeps one picture for each of the five distinct pages.
TEST_F(ImportSheet, StartPagesByCodeWithScreenshots) {
    struct Case {
        int code;
        const char* page;
    } cases[] = {{1, "page297"}, {3, "page296"},      {4, "page295"}, {5, "page299"},
                 {6, "page334"}, {0x7700, "page297"}, {2, "page297"}, {99, "page297"}};
    for (const Case& c : cases) {
        auto sheet = Sheet(c.code);
        sheet->show();
        // Streaming c.code into the failure message names the case that failed.
        EXPECT_EQ(sheet->Sheet()->currentWidget()->objectName(), c.page) << c.code;
        if (c.code <= 6 && c.code != 2)
            qv::test::SaveScreenshot(*sheet, std::string("DlgImportMain_") + c.page);
    }
}

// The user combo and password are filled from the fixture's default user. Then the Import button
// is traced: clearing the password disables it, and unchecking 1458 disables the password field
// and enables it again. The limit of 30 typed on the page reaches the job and also, later, the
// setting.
TEST_F(ImportSheet, MyEbayPageEnablesImportAndFillsTheJob) {
    auto sheet = Sheet(1);
    sheet->show();
    CDlgImportPageMyEbay* page = sheet->MyEbayPage();
    EXPECT_TRUE(page->Box(1458)->isChecked());
    EXPECT_TRUE(page->Box(1457)->isChecked());
    EXPECT_FALSE(page->Box(1459)->isVisible());
    EXPECT_EQ(page->UserCombo()->currentText(), "bob");
    EXPECT_EQ(page->PasswordEdit()->text(), "pw");
    EXPECT_TRUE(sheet->ImportButton()->isEnabled());
    EXPECT_TRUE(sheet->ScheduleButton()->isEnabled());

    page->PasswordEdit()->clear();
    QTest::keyClick(page->PasswordEdit(), Qt::Key_Backspace);  // an edit re-evaluates
    EXPECT_FALSE(sheet->ImportButton()->isEnabled()) << "watching needs the password";
    // From here on the password edit is disabled, so the job is built with 1458 off.
    page->Box(1458)->click();  // watching off: bids alone need no password
    EXPECT_FALSE(page->PasswordEdit()->isEnabled());
    EXPECT_TRUE(sheet->ImportButton()->isEnabled());
    QTest::keyClicks(page->PasswordEdit(), "pw2");
    page->LimitEdit()->setText("30");
    // The click runs the job synchronously through runImport and hides the sheet; exactly one job
    // is recorded.
    sheet->ImportButton()->click();
    ASSERT_EQ(ran_.size(), 1u);
    EXPECT_EQ(ran_[0]->type, 0x100);
    EXPECT_EQ(ran_[0]->user, "bob");
    EXPECT_EQ(ran_[0]->limit, 30);
    EXPECT_EQ(ran_[0]->message, 1);
    EXPECT_FALSE(sheet->isVisible());
    // The setting is read only after the sheet is destroyed, so it must have been written no later
    // than the destruction.
    sheet.reset();
    EXPECT_EQ(ReadSettingInt("Options\\Advanced", "MaxItemMyEbay", 0), 30) << "the page's limit comes back";
}

// Count starts at 41 so the new favourite's ID can be traced: it gets 42, and Count is stored back
// as 42.
TEST_F(ImportSheet, SellerFavouritesAndTheSellerAddress) {
    WriteSettingInt("Favorites", "Count", 41);
    auto sheet = Sheet(3);
    sheet->show();
    CDlgImportPageSeller* page = sheet->SellerPage();
    std::vector<std::string> opened;
    page->openAddress = [&](const std::string& a) { opened.push_back(a); };
    EXPECT_FALSE(sheet->ImportButton()->isEnabled());
    // Any non-empty text enables Import. The address built below shows each % encoded as %25, and
    // the trailing spaces are gone, since m.html follows the name directly.
    page->SellerCombo()->setEditText("%s%n  ");
    EXPECT_TRUE(sheet->ImportButton()->isEnabled());
    // Button 1399 hands the seller's address to openAddress. That hook is replaced above, so the
    // address is only collected.
    page->findChild<QPushButton*>("1399")->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/sch/%25s%25n/m.html?"), std::string::npos) << opened[0];
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);

    page->SellerCombo()->setEditText("tom");
    page->OnAddFavourite();
    ASSERT_EQ(globals_.Favourites().size(), 1u);
    CFavourite* tom = globals_.Favourites()[0].get();
    EXPECT_EQ(tom->ID(), 42);
    EXPECT_EQ(tom->type, IMPORT_SELLER);
    EXPECT_EQ(tom->name, "tom");
    EXPECT_EQ(ReadSettingInt("Favorites", "Count", 0), 42);
    EXPECT_TRUE(sheet->Changed());
    EXPECT_EQ(page->Favourites()->count(), 1);

    // While another thread holds the favourites, a new one is refused (and freed).
    {
        // The holder is released at the closing brace, so the checks after it run with the lock
        // free and the wait limit restored to 5000 ms.
        ListsHeldElsewhere held;
        page->SellerCombo()->setEditText("amy");
        page->OnAddFavourite();
    }
    EXPECT_EQ(globals_.Favourites().size(), 1u);
    EXPECT_EQ(page->Favourites()->count(), 1);

    // Selecting a favourite's row copies its name back into the seller combo.
    page->Favourites()->clearSelection();
    page->Favourites()->item(0)->setSelected(true);
    EXPECT_EQ(page->SellerCombo()->currentText(), "tom");
    // The first delete is answered No and keeps the favourite; the second is answered Yes and
    // removes it. The question quotes the name in parentheses.
    answer_ = QMessageBox::No;
    page->OnDeleteFavourite();
    EXPECT_EQ(globals_.Favourites().size(), 1u);
    answer_ = QMessageBox::Yes;
    page->OnDeleteFavourite();
    EXPECT_TRUE(globals_.Favourites().empty());
    EXPECT_EQ(asked_.back(), "Are you sure you want to delete favorite (tom)?");

    // The favourite is gone, but the typed text still becomes the job's url.
    page->SellerCombo()->setEditText("tom");
    sheet->ImportButton()->click();
    ASSERT_EQ(ran_.size(), 1u);
    EXPECT_EQ(ran_[0]->type, IMPORT_SELLER);
    EXPECT_EQ(ran_[0]->url, "tom");
}

// Trace of the tree build. Cameras is a folder holding Leica. Orphan points to parent 77, which
// does not exist, and Under a link points to a link, so both go to the top with their parent reset
// to 0. Seller tom has type 3 and does not appear among the search favourites. Of the two folders
// that point at each other, only Loop A is at the top.
TEST_F(ImportSheet, SearchTreePlacesOrphansAtTheTopAndFoldersHoldTheirLinks) {
    AddFavourite(1, "Cameras", 4, 1, 0);
    AddFavourite(2, "Leica", 4, 0, 1, "https://www.ebay.com/sch/i.html?_nkw=leica");
    AddFavourite(3, "Orphan", 4, 0, 77, "https://www.ebay.com/sch/i.html?_nkw=orphan");
    AddFavourite(4, "Under a link", 4, 0, 2, "https://www.ebay.com/sch/i.html?_nkw=x");
    AddFavourite(5, "Seller tom", 3, 0, 0, "tom");
    // A circle of folders from a hand-edited file.
    AddFavourite(6, "Loop A", 4, 1, 7);
    AddFavourite(7, "Loop B", 4, 1, 6);
    auto sheet = Sheet(4);
    sheet->show();
    CImpTree* tree = sheet->SearchPage()->Tree();
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) top << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(top, (QStringList{"Cameras", "Orphan", "Under a link", "Loop A"}));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Leica");
    // The folder and the link get different images, 31 and 1.
    EXPECT_EQ(CImpTree::ImageOf(tree->topLevelItem(0)), 31);
    EXPECT_EQ(CImpTree::ImageOf(tree->topLevelItem(0)->child(0)), 1);
    EXPECT_EQ(globals_.Favourites()[2]->parent, 0);
    EXPECT_EQ(globals_.Favourites()[3]->parent, 0);
    EXPECT_EQ(globals_.Favourites()[1]->parent, 1);
    // Resetting the two parents counts as a change, so the sheet reports Changed without any user
    // edit.
    EXPECT_TRUE(sheet->Changed()) << "corrected parents are saved";
    qv::test::SaveScreenshot(*sheet, "DlgImportMain_SearchFavourites");

    // Selecting shows the address; a folder's buttons read "Folder".
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(sheet->SearchPage()->UrlEdit()->text(), "https://www.ebay.com/sch/i.html?_nkw=leica");
    EXPECT_TRUE(sheet->ImportButton()->isEnabled());
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(sheet->SearchPage()->findChild<QPushButton*>("1305")->text(), "&Delete Folder");
    EXPECT_EQ(sheet->SearchPage()->UrlEdit()->text(), "");

    // Only links drag, and only onto folders.
    QTreeWidgetItem* orphan = tree->topLevelItem(1);
    EXPECT_FALSE(tree->BeginDrag(tree->topLevelItem(0)));
    ASSERT_TRUE(tree->BeginDrag(orphan));
    EXPECT_EQ(tree->DropOn(tree->topLevelItem(2)), nullptr) << "a link is no folder";
    ASSERT_TRUE(tree->BeginDrag(orphan));
    EXPECT_EQ(tree->DropOn(tree->topLevelItem(0)), orphan);
    EXPECT_EQ(globals_.Favourites()[2]->parent, 1);

    // Deleting the folder takes its links from the tree and the list.
    tree->setCurrentItem(tree->topLevelItem(0));
    sheet->SearchPage()->OnDeleteFavourite();
    EXPECT_EQ(asked_.back(),
              "Are you sure you want to delete the folder (Cameras) and all favorites inside?");
    std::vector<std::string> left;
    for (const auto& f : globals_.Favourites()) left.push_back(f->name);
    EXPECT_EQ(left, (std::vector<std::string>{"Under a link", "Seller tom", "Loop A", "Loop B"}));
    // A null result shows that no tree item still points at a null favourite after the delete.
    EXPECT_EQ(tree->FindItemByData(nullptr), nullptr);
    top.clear();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) top << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(top, (QStringList{"Under a link", "Loop A"}));
}

// Count is 9 and the folder has ID 9, so the new link is expected to get ID 10 and parent 9,
// because the selected folder is preselected in the dialog.
TEST_F(ImportSheet, FavouriteDialogAddsEditsAndRefuses) {
    WriteSettingInt("Favorites", "Count", 9);
    AddFavourite(9, "Cameras", 4, 1, 0);
    auto sheet = Sheet(4);
    sheet->show();
    CDlgImportPageSearch* page = sheet->SearchPage();
    CImpTree* tree = page->Tree();
    tree->setCurrentItem(tree->topLevelItem(0));

    // Empty name: the dialog stays; a non-web address: refused; then a good link into the selected folder.
    WhenShown<CDlgFavourite>([&](CDlgFavourite* d) {
        EXPECT_EQ(d->windowTitle(), "Add Favorite");
        EXPECT_EQ(d->FolderCombo()->currentText(), "Cameras");
        d->accept();
        EXPECT_TRUE(d->isVisible());
        d->NameEdit()->setText("Lenses");
        d->UrlEdit()->setText("file:///etc/passwd");
        d->accept();
        EXPECT_TRUE(d->isVisible());
        // A search address shows whole, not only its tail.
        const QString search = "https://www.ebay.com/sch/i.html?_nkw=leica+m6&_sacat=0&LH_Auction=1";
        d->UrlEdit()->setText(search);
        // The URL edit must be at least as wide as the text's advance plus 8 pixels, so the whole
        // search address fits in view.
        EXPECT_GE(d->UrlEdit()->width(), d->UrlEdit()->fontMetrics().horizontalAdvance(search) + 8);
        qv::test::SaveScreenshot(*d, "DlgFavourite_Search");
        d->UrlEdit()->setText("https://www.ebay.com/sch/i.html?_nkw=lens");
        qv::test::SaveScreenshot(*d, "DlgFavourite_Link");
        d->accept();
    });
    page->OnAddFavourite();
    ASSERT_EQ(globals_.Favourites().size(), 2u);
    CFavourite* lens = globals_.Favourites()[1].get();
    EXPECT_EQ(lens->ID(), 10);
    EXPECT_EQ(lens->parent, 9);
    EXPECT_EQ(lens->type, IMPORT_SEARCH);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Lenses");
    EXPECT_EQ(tree->currentItem()->text(0), "Lenses");

    // A folder: name only; a name with a TAB and a line break is put on one line first.
    WhenShown<CDlgFavourite>([&](CDlgFavourite* d) {
        EXPECT_EQ(d->windowTitle(), "Add Folder");
        EXPECT_FALSE(d->UrlEdit()->isVisibleTo(d));
        d->NameEdit()->setText("Old\tglass\nbits");
        qv::test::SaveScreenshot(*d, "DlgFavourite_Folder");
        d->accept();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->NameEdit()->text(), "Old glass bits");
        d->accept();
    });
    page->OnAddFolder();
    ASSERT_EQ(globals_.Favourites().size(), 3u);
    EXPECT_EQ(globals_.Favourites()[2]->name, "Old glass bits");
    EXPECT_EQ(globals_.Favourites()[2]->folder, 1);

    // Editing moves the link to the top level.
    tree->setCurrentItem(tree->FindItemByData(lens));
    WhenShown<CDlgFavourite>([&](CDlgFavourite* d) {
        EXPECT_EQ(d->windowTitle(), "Edit Favorite # 10 ");
        d->FolderCombo()->setCurrentIndex(0);
        d->NameEdit()->setText("Lenses 2");
        d->accept();
    });
    page->OnEditFavourite();
    EXPECT_EQ(lens->parent, 0);
    EXPECT_EQ(tree->FindItemByData(lens)->parent(), nullptr);
    EXPECT_EQ(tree->FindItemByData(lens)->text(0), "Lenses 2");

    // Cancel adds nothing.
    WhenShown<CDlgFavourite>([](CDlgFavourite* d) { d->reject(); });
    page->OnAddFavourite();
    EXPECT_EQ(globals_.Favourites().size(), 3u);
}

// While another thread holds the favourites, "Delete Favorite" says so and the
// folder and its link stay in the tree as they stay in the list.
TEST_F(ImportSheet, DeleteRefusedByTheListsLockLeavesTheTreeWhole) {
    // A folder with one link. The delete runs while the lock is held elsewhere, and the checks
    // below require that the list and the tree still agree afterwards.
    AddFavourite(1, "Cameras", 4, 1, 0);
    AddFavourite(2, "Leica", 4, 0, 1, "https://www.ebay.com/sch/i.html?_nkw=leica");
    auto sheet = Sheet(4);
    sheet->show();
    CImpTree* tree = sheet->SearchPage()->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0));

    {
        ListsHeldElsewhere held;
        sheet->SearchPage()->OnDeleteFavourite();
    }
    EXPECT_EQ(globals_.Favourites().size(), 2u);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(asked_.back(), "The favorites are in use by the program right now; nothing was deleted. Please try again.");

    // The folder is selected again so that the second delete, answered Yes by default, targets it
    // whatever the refused attempt did to the current item.
    tree->setCurrentItem(tree->topLevelItem(0));
    sheet->SearchPage()->OnDeleteFavourite();
    EXPECT_TRUE(globals_.Favourites().empty());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

// The lists are saved, then a separate CGlobals loads them back and the fields are compared. The
// hour value 26 and the password must come back unchanged.
TEST_F(ImportSheet, FavouritesAndTasksReloadIdentical) {
    AddFavourite(1, "Cameras", 4, 1, 0);
    CFavourite* link = AddFavourite(2, "Leica", 4, 0, 1, "https://www.ebay.com/sch/i.html?_nkw=leica");
    link->groupId = 3;
    link->limit = 40;
    auto task = std::make_unique<CImportItems>();
    task->name = "Watch bob";
    task->type = 0x8300;
    task->user = "bob";
    task->pass = "secret";
    task->timeHour = 26;
    task->timeMinute = 5;
    task->importOnStart = 1;
    task->blockSeller = 0;
    globals_.Schedules().push_back(std::move(task));
    // The arguments passed to SaveImportLists are used only as given here.
    ASSERT_TRUE(globals_.SaveImportLists(true, 3, true));

    // A new object has no lists in memory, so everything it holds after LoadImportLists was read
    // from what SaveImportLists wrote.
    CGlobals again;
    again.LoadImportLists();
    ASSERT_EQ(again.Favourites().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CFavourite& a = *globals_.Favourites()[i];
        const CFavourite& b = *again.Favourites()[i];
        EXPECT_EQ(a.ID(), b.ID());
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.url, b.url);
        EXPECT_EQ(a.parent, b.parent);
        EXPECT_EQ(a.folder, b.folder);
    }
    ASSERT_EQ(again.Schedules().size(), 1u);
    const CImportItems& t = *again.Schedules()[0];
    EXPECT_EQ(t.name, "Watch bob");
    EXPECT_EQ(t.type, 0x8300);
    EXPECT_EQ(t.pass, "secret");
    EXPECT_EQ(t.timeHour, 26);
    EXPECT_EQ(t.timeMinute, 5);
    EXPECT_EQ(t.importOnStart, 1);
    EXPECT_EQ(t.blockSeller, 0);
}

// " Bob\tSmith " is stored as "bobsmith": trimmed, with inner whitespace dropped and lowercased.
// "BOBSMITH" normalises to the same name, so no second entry is made.
TEST_F(ImportSheet, BlockedSellersAreNormalisedAndSaved) {
    {
        auto sheet = Sheet(6);
        sheet->show();
        EXPECT_FALSE(sheet->ImportButton()->isEnabled());
        CDlgImportPageBlockSeller* page = sheet->BlockedPage();
        page->SellerCombo()->setEditText(" Bob\tSmith ");
        page->OnAdd();
        page->SellerCombo()->setEditText("BOBSMITH");
        page->OnAdd();
        ASSERT_EQ(globals_.Sellers().size(), 1u);
        EXPECT_EQ(globals_.Sellers()[0]->name, "bobsmith");
        EXPECT_EQ(page->List()->topLevelItemCount(), 1);
        page->SellerCombo()->setEditText("amy");
        page->OnAdd();
        // Row 0 holds amy at this point. Selecting it copies the name into the combo, and Delete
        // removes that seller only.
        page->List()->setCurrentItem(page->List()->topLevelItem(0));
        EXPECT_EQ(page->SellerCombo()->currentText(), "amy");
        page->OnDelete();
        EXPECT_EQ(globals_.Sellers().size(), 1u);
    }
    // The sheet was destroyed at the closing brace, so this load sees what the page had written by
    // then.
    CGlobals again;
    again.LoadBlockedSellers();
    ASSERT_EQ(again.Sellers().size(), 1u);
    EXPECT_EQ(again.Sellers()[0]->name, "bobsmith");
}

// The page's Add and Delete on the window thread while a worker checks
// newly added auctions against the list: every lookup finds a whole seller.
TEST_F(ImportSheet, BlockedSellersChangeWhileAWorkerLooksThemUp) {
    // The worker cycles through seller0 to seller39 with i % 40, the same names the page adds and
    // deletes over five rounds. found only counts hits and is not asserted.
    auto sheet = Sheet(6);
    sheet->show();
    CDlgImportPageBlockSeller* page = sheet->BlockedPage();
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::thread worker([&] {
        for (int i = 0; !stop; ++i)
            if (CSellers* s = globals_.FindSeller("seller" + std::to_string(i % 40))) {
                // Every seller the lookup returns must carry a name with the prefix; this check is
                // what would catch a record read while it was being changed.
                EXPECT_EQ(s->name.rfind("seller", 0), 0u);
                ++found;
            }
    });
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 40; ++i) {
            page->SellerCombo()->setEditText(QString("seller%1").arg(i));
            page->OnAdd();
        }
        EXPECT_EQ(page->List()->topLevelItemCount(), 40);
        // Row 0 is deleted until the list is empty. The count check above shows that 40 distinct
        // names made 40 rows.
        while (page->List()->topLevelItemCount() > 0) {
            page->List()->setCurrentItem(page->List()->topLevelItem(0));
            page->OnDelete();
        }
    }
    stop = true;
    worker.join();
    EXPECT_TRUE(globals_.SellerNames().empty());
}

// The scheduled list shows its captions, "On Start" included, and the last
// import's date and time whole.
TEST_F(ImportSheet, ScheduledListShowsCaptionsAndLastImportWhole) {
    // One task with a last-run time set, so all five columns have text.
    auto task = std::make_unique<CImportItems>();
    task->name = "Watched items";
    task->type = IMPORT_WATCH;
    task->importOnStart = 1;
    task->lastRun = CTime(2026, 12, 28, 23, 58, 58);
    globals_.Schedules().push_back(std::move(task));
    auto sheet = Sheet(5);
    sheet->show();
    QTreeWidget* list = sheet->ScheduledPage()->List();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QFontMetrics fm(list->font());
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        // Each column must be at least its header's size hint and at least its cell text's width
        // plus 6 pixels, so no caption or time is cut off.
        EXPECT_GE(list->header()->sectionSize(column), list->header()->sectionSizeHint(column));
        const QString text = list->topLevelItem(0)->text(column);
        EXPECT_GE(list->header()->sectionSize(column), fm.horizontalAdvance(text) + 6) << text.toStdString();
    }
    EXPECT_FALSE(list->topLevelItem(0)->text(4).isEmpty());
    qv::test::SaveScreenshot(*sheet, "DlgImportMain_page299_columns");
}

// A seller typed on the seller page becomes the task's default name and address. Cancel must
// change nothing, and Changed stays false.
TEST_F(ImportSheet, ScheduledTasksAddEditRefuseRunAndDelete) {
    auto sheet = Sheet(3);
    sheet->show();
    sheet->SellerPage()->SellerCombo()->setEditText("tom");
    // Cancel leaves the list as it was.
    WhenShown<CDlgScheduleProperty>([](CDlgScheduleProperty* d) { d->reject(); });
    sheet->ScheduleButton()->click();
    EXPECT_TRUE(globals_.Schedules().empty());
    EXPECT_FALSE(sheet->Changed());

    WhenShown<CDlgScheduleProperty>([](CDlgScheduleProperty* d) {
        EXPECT_EQ(d->windowTitle(), "Schedule - Import from seller");
        EXPECT_EQ(d->NameEdit()->text(), "Import from seller - tom");
        EXPECT_EQ(d->AddressEdit()->text(), "tom");
        d->HoursEdit()->setText("1");
        d->MinutesEdit()->setText("30");
        qv::test::SaveScreenshot(*d, "DlgScheduleProperty");
        d->accept();
    });
    // An accepted task is added with sheduled set, and the sheet switches to the scheduled page
    // with the new row selected. Import is disabled on that page.
    sheet->ScheduleButton()->click();
    ASSERT_EQ(globals_.Schedules().size(), 1u);
    CImportItems* task = globals_.Schedules()[0].get();
    EXPECT_EQ(task->url, "tom");
    EXPECT_EQ(task->sheduled, 1);
    EXPECT_TRUE(sheet->Changed());
    CDlgImportPageScheduled* page = sheet->ScheduledPage();
    EXPECT_EQ(sheet->Sheet()->currentWidget(), page);
    ASSERT_EQ(page->List()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = page->List()->topLevelItem(0);
    EXPECT_TRUE(row->isSelected());
    EXPECT_EQ(row->text(1), "Import seller");
    EXPECT_EQ(row->text(2), "1h 30m");
    EXPECT_FALSE(sheet->ImportButton()->isEnabled());
    qv::test::SaveScreenshot(*sheet, "DlgImportMain_page299_task");

    // 0 h 2 m is refused, and Cancel then leaves the task unchanged; 0 h 3 m is taken.
    WhenShown<CDlgScheduleProperty>([this](CDlgScheduleProperty* d) {
        d->HoursEdit()->setText("0");
        d->MinutesEdit()->setText("2");
        d->NameEdit()->setText("changed");
        d->accept();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(asked_.back(), "Auto import time must be greater than 3 minutes.");
        d->reject();
    });
    page->OnProperties();
    EXPECT_EQ(task->name, "Import from seller - tom");
    EXPECT_EQ(task->timeHour, 1);
    EXPECT_EQ(task->timeMinute, 30);
    WhenShown<CDlgScheduleProperty>([](CDlgScheduleProperty* d) {
        // The hours field holds five digits at most. The interval column drops zero hours, showing
        // "3m".
        d->HoursEdit()->setText("99999999999");
        EXPECT_EQ(d->HoursEdit()->text(), "99999") << "the field keeps five digits at most";
        d->HoursEdit()->setText("0");
        d->MinutesEdit()->setText("3");
        d->accept();
    });
    page->OnProperties();
    EXPECT_EQ(task->timeHour, 0);
    EXPECT_EQ(task->timeMinute, 3);
    EXPECT_EQ(row->text(2), "3m");

    // Run task: a manual copy runs; the task only gets its last-run stamp.
    task->lastRun = AuctionNullTime();
    page->OnRunTask();
    ASSERT_EQ(ran_.size(), 1u);
    EXPECT_EQ(ran_[0]->sheduled, 0);
    EXPECT_EQ(ran_[0]->message, 1);
    EXPECT_EQ(ran_[0]->url, "tom");
    EXPECT_LE(CTime::GetCurrentTime() - task->lastRun, 5);
    EXPECT_FALSE(row->text(4).isEmpty());

    // The question names the task, and the confirmed delete empties both the schedule list and the
    // page.
    answer_ = QMessageBox::Yes;
    page->OnDelete();
    EXPECT_EQ(asked_.back(),
              "Are you sure you want to delete scheduled task(s) - Import from seller - tom ?");
    EXPECT_TRUE(globals_.Schedules().empty());
    EXPECT_EQ(page->List()->topLevelItemCount(), 0);
}

// The schedule dialog is built straight from a task without a sheet. Type 0x8300 with user bob
// gives the name shown; type 0x4000 disables the limit edit and box 1443.
TEST_F(ImportSheet, MyEbayTaskDialogDefaults) {
    CImportItems task;
    task.type = 0x8300;
    task.user = "bob";
    task.limit = 100;
    CDlgScheduleProperty dialog(&task);
    EXPECT_EQ(dialog.NameEdit()->text(), "Import from My eBay - bob ( watched active buying )");
    EXPECT_EQ(dialog.windowTitle(), "Schedule - Import auctions from myebay");
    EXPECT_FALSE(dialog.AddressEdit()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.PasswordEdit()->isEnabled());
    CImportItems saved;
    saved.type = 0x4000;
    CDlgScheduleProperty savedDialog(&saved);
    EXPECT_FALSE(savedDialog.LimitEdit()->isEnabled());
    EXPECT_FALSE(savedDialog.Box(1443)->isEnabled());
}

TEST_F(ImportSheet, ImportLimitDialog) {
    // The record starts zeroed and is shared by the three dialogs, so each one sees what the
    // previous one wrote.
    ExternalCommandRecord record{};
    {
        // First dialog: the defaults are the current page and a disabled count of 50. Choosing
        // Number enables the count, and 30 accepted goes to the record, to the setting and to
        // onImportAlert.
        CDlgImportLimit dialog(&record, 0, nullptr, &host_);
        EXPECT_TRUE(dialog.CurrentPage()->isChecked());
        EXPECT_EQ(dialog.Count()->text(), "50");
        EXPECT_FALSE(dialog.Count()->isEnabled());
        dialog.Number()->setChecked(true);
        EXPECT_TRUE(dialog.Count()->isEnabled());
        dialog.Count()->setText("30");
        qv::test::SaveScreenshot(dialog, "DlgImportLimit");
        dialog.accept();
        EXPECT_EQ(record.count, 30);
        EXPECT_EQ(ReadSettingInt("Options", "DefaultImportLimit", 0), 30);
        EXPECT_EQ(globals_.onImportAlert.load(), 1);
    }
    {
        // The count now opens at 30, read back from the setting. Accepting with the current page
        // writes count 0, and the checked DoNotShow box turns the alert off in memory and in the
        // setting.
        CDlgImportLimit dialog(&record, 0, nullptr, &host_);
        EXPECT_EQ(dialog.Count()->text(), "30");
        dialog.DoNotShow()->setChecked(true);
        dialog.accept();
        EXPECT_EQ(record.count, 0) << "the current page only";
        EXPECT_EQ(globals_.onImportAlert.load(), 0);
        EXPECT_EQ(ReadSettingInt("Options\\Advanced", "OnImportAlert", 1), 0);
    }
    {
        // Cancel with the box unchecked still stores it, setting the alert back to 1.
        CDlgImportLimit dialog(&record, 0, nullptr, &host_);
        dialog.reject();
        EXPECT_EQ(globals_.onImportAlert.load(), 1) << "Cancel also stores the box";
    }
}

}  // namespace
