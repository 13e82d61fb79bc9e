// The quick start guide against the program it describes: each of its
// sentences that names a command is checked against the real main window
// (over its own engine and the fake eBay), its grid menu and the dialogs the
// guide walks through; every bold menu path ("Tools > Options > Users") leads
// through the window's menus to an entry or to a page of the Options dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProgramRunTest.h"
#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "dialogs/DlgGroupPageMain.h"
#include "dialogs/DlgMultipleBid.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/GuideTexts.h"
#include "dialogs/WizardSheet.h"
#include "mainwindow/GridColumns.h"
#include "mainwindow/GridCommandLogic.h"
#include "mainwindow/GroupView.h"
#include "support/QtTestSupport.h"

namespace {

// A command's text as the user reads it: no accelerator marks, no shortcut after the tab.
QString Plain(const QString& text) {
    // The text before a tab is kept and the '&' marks are dropped. For example, "&Note\tF2"
    // becomes "Note".
    QString plain = text.section(QLatin1Char('\t'), 0, 0);
    plain.remove(QLatin1Char('&'));
    return plain.trimmed();
}

// Pages are counted from 0 here, while the screenshots and the failure messages count from 1.
QString Page(int page) {
    return QString::fromUtf8(kQuickStartPages[page]);
}

// The bold texts of a page, "&gt;" read as ">".
QStringList BoldTexts(int page) {
    QStringList out;
    // The match is lazy, so several bold spans on one line come out separately. "<b>Import</b> and
    // <b>File &gt; Import</b>" gives "Import" and "File > Import".
    static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"));
    for (auto it = bold.globalMatch(Page(page)); it.hasNext();)
        out << it.next().captured(1).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return out;
}

// Separators are skipped, and entries are compared by their plain text. The first match wins, and
// nullptr means the menu has no such entry.
QAction* Entry(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && Plain(a->text()) == text)
            return a;
    return nullptr;
}

QStringList OptionsPages() {
    // A real Options dialog is built only to read its tab titles. A dialog without a tab widget
    // gives an empty list.
    CDlgOptions options(nullptr, OPTIONS_GENERAL);
    QStringList pages;
    const auto* tabs = options.findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i) pages << Plain(tabs->tabText(i));
    return pages;
}

// Follows "Menu > Entry > ..." through the window's menu bar menus; past
// "Tools > Options" the rest names a page of the Options dialog.
std::string FollowPath(CQuorvaneDlg& window, const QStringList& path) {
    // The menu-bar menus are found by an object name starting with "menu" and by their plain
    // title. If several match, the last one found is used.
    const QMenu* menu = nullptr;
    for (const QMenu* m : window.findChildren<QMenu*>())
        if (m->objectName().startsWith(QLatin1String("menu")) && Plain(m->title()) == path[0])
            menu = m;
    if (!menu)
        return "no menu " + path[0].toStdString();
    for (int i = 1; i < path.size(); ++i) {
        QAction* entry = Entry(*menu, path[i]);
        if (!entry)
            return "no entry " + path[i].toStdString() + " in " + Plain(menu->title()).toStdString();
        // After the Options entry, exactly one more part must follow, and it must be one of the
        // dialog's tab titles. For "Tools > Options > General", i is 1, i + 2 equals the size 3,
        // and "General" is looked up among the tabs.
        if (entry->objectName() == QLatin1String("actionOptions") && i + 1 < path.size())
            return i + 2 == path.size() && OptionsPages().contains(path[i + 1])
                       ? std::string()
                       : "no Options page " + path.mid(i + 1).join(QLatin1Char('>')).toStdString();
        // Every entry before the last must open a submenu; the last entry need not.
        if (i + 1 < path.size()) {
            menu = entry->menu();
            if (!menu)
                return path[i].toStdString() + " has no submenu";
        }
    }
    // An empty string means the path was found. Any other string says where it broke, and
    // EXPECT_EQ prints it.
    return {};
}

template <class T>
bool HasTextStartingWith(const QWidget& widget, const QString& start) {
    // A prefix match, so a control whose text goes on past the guide's words still counts.
    for (const T* child : widget.findChildren<T*>())
        if (Plain(child->text()).startsWith(start))
            return true;
    return false;
}

class QuickStartGuide : public ProgramRunTest {};

TEST_F(QuickStartGuide, EverySentenceNamingACommandIsTrueOfTheProgram) {
    // One auction is served, added and selected, so that the grid's item menu is built for a real
    // selected row.
    const std::string number = "110000000001";
    Serve(number);
    ProgramRun& r = Start();
    AddAndShow(r, {number});
    r.Grid().SetCurSel(0, true);
    std::unique_ptr<QMenu> gridMenu(r.Grid().CreateItemMenu(nullptr));
    ASSERT_TRUE(gridMenu);

    // A hand-built open auction lets the multiple-bid dialog be made without the engine.
    // OnInitDialog must succeed for its controls to exist.
    CAuctionItem auction;
    auction.currencyId = 1;
    auction.listingKind = LISTING_AUCTION;
    auction.state = STATE_OPEN;
    auction.lastUpdate = CTime(2026, 12, 16, 2, 0, 0);
    CDlgMultipleBid multipleBid({&auction}, 0);
    ASSERT_TRUE(multipleBid.OnInitDialog());
    CDlgGroupPageMain groupPage;

    using gridcmd::OpenAction;
    using gridcmd::OpenActionFor;
    struct Case {
        int page;
        const char* sentence;  // as the guide has it
        std::function<bool()> holds;
    };
    // Each case pairs a sentence that must appear word for word on its page with a check of the
    // real program that the sentence describes.
    const Case cases[] = {
        {0, "<b>Tools &gt; eBay User</b> opens that page",
         [&] {
             // Opening the dialog at the users page must make the Users tab the current one.
             CDlgOptions options(nullptr, OPTIONS_USERS);
             const auto* tabs = options.findChild<QTabWidget*>();
             return tabs && Plain(tabs->tabText(tabs->currentIndex())) == "Users";
         }},
        {1, "press Enter or <b>Add</b>",
         [&] {
             auto* add = qobject_cast<QAbstractButton*>(FindControl(&r.window, IDC_ADD));
             return add && Plain(add->text()) == "Add";
         }},
        {1, "(<b>Import</b> and <b>File &gt; Import</b>)",
         [&] {
             auto* import = r.window.findChild<QAction*>("actionImport");
             return import && Plain(import->text()) == "Import";
         }},
        {2, "choose <b>Add to bid group</b>, then <b>New bid group</b>",
         [&] {
             QAction* groups = Entry(*gridMenu, "Add to bid group");
             // The grid menu's entry must carry a submenu, and that submenu must hold the "New bid
             // group" entry.
             return groups && groups->menu() && Entry(*groups->menu(), "New bid group");
         }},
        {2, "double-click the auction's cell in the Bid Group column",
         [&] {
             const GridColumn* column = FindGridColumn(COL_BID_GROUP);
             // The column's caption must be the one the guide names, and for an open auction a
             // double-click in that column must open the group dialog.
             return column && QString::fromUtf8(column->caption) == "Bid Group" &&
                    OpenActionFor(COL_BID_GROUP, false, STATE_OPEN, true) == OpenAction::GroupDialog;
         }},
        {2, "press <b>Modify</b> in the list of bid groups that drops down from the button above the grid",
         [&] {
             // The button above the grid must drop down the group pane, and that pane must hold a
             // Modify button.
             return r.window.GroupsButton()->DropDown() == r.window.GroupPane() &&
                    HasTextStartingWith<QAbstractButton>(*r.window.GroupPane(), "Modify");
         }},
        {2, "on the group's Main page press <b>Group Bid</b>",
         [&] { return groupPage.windowTitle() == "Main" && HasTextStartingWith<QAbstractButton>(groupPage, "Group Bid"); }},
        {2, "choose <b>Snipe bid</b>, the time before the end, <b>My max bid</b> and your eBay ID, then press "
            "<b>Bid</b>",
         [&] {
             return HasTextStartingWith<QRadioButton>(multipleBid, "Snipe bid") &&
                    HasTextStartingWith<QLabel>(multipleBid, "My max bid") &&
                    HasTextStartingWith<QLabel>(multipleBid, "eBay ID") &&
                    multipleBid.findChild<QAbstractButton*>("IDOK") &&
                    Plain(multipleBid.findChild<QAbstractButton*>("IDOK")->text()) == "Bid";
         }},
        {2, "<b>Instant bid</b> in the same window bids at once",
         [&] { return HasTextStartingWith<QRadioButton>(multipleBid, "Instant bid"); }},
        {3, "double-click an auction, or press Enter or <b>Bid on auction(s)</b>, to open its page on eBay",
         [&] {
             QAction* bid = gridMenu->findChild<QAction*>("actionGridBid");
             // The text after the tab is the shortcut the menu shows, and it must read "Enter", as
             // the guide says.
             return bid && Plain(bid->text()) == "Bid on auction(s)" &&
                    bid->text().section(QLatin1Char('\t'), 1) == "Enter" &&
                    OpenActionFor(COL_DESCRIPTION, false, STATE_OPEN, false) == OpenAction::TitlePage &&
                    OpenActionFor(COL_TIME_REMAINING, false, STATE_OPEN, false) == OpenAction::TitlePage;
         }},
        {3, "press F2, or right-click and choose <b>Note</b>, to write notes on an auction",
         [&] {
             QAction* note = gridMenu->findChild<QAction*>("actionGridNotes");
             return note && Plain(note->text()) == "Note" && note->text().section(QLatin1Char('\t'), 1) == "F2" &&
                    OpenActionFor(COL_NOTES, false, STATE_OPEN, false) == OpenAction::NotesDialog;
         }},
        {3, "a bid group's <b>Win only</b> setting", [&] { return HasTextStartingWith<QLabel>(groupPage, "Win only"); }},
        {4, "a snipe is placed 15 seconds before the end unless you choose another time",
         [&] {
             CGlobals fresh;
             // A freshly built CGlobals holds the default snipe time that the guide states.
             return fresh.spineTime.load() == 15;
         }},
        {4, "<b>Tools &gt; Options &gt; General</b> (Default snipe time)",
         [&] {
             CDlgOptions options(nullptr, OPTIONS_GENERAL);
             return HasTextStartingWith<QLabel>(options, "Default snipe time");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Compared with the page's raw UTF-8 text, so the case keeps the markup the guide has,
        // such as "&gt;" and the bold tags.
        EXPECT_TRUE(Page(c.page).contains(QString::fromUtf8(c.sentence))) << "not in page " << c.page + 1;
        EXPECT_TRUE(c.holds());
    }

    // Every menu path in bold leads somewhere real.
    int paths = 0;
    // The guide has five pages, numbered 0 to 4 here.
    for (int page = 0; page < 5; ++page) {
        for (const QString& bold : BoldTexts(page)) {
            // Only bold texts that contain '>' are menu paths. Single words such as "Add" are
            // checked by the cases above.
            if (!bold.contains(QLatin1Char('>')))
                continue;
            ++paths;
            SCOPED_TRACE(bold.toStdString());
            QStringList path;
            // "Tools > Options > Users" becomes the three parts "Tools", "Options" and "Users".
            for (const QString& part : bold.split(QLatin1Char('>'))) path << part.trimmed();
            EXPECT_EQ(FollowPath(r.window, path), "");
        }
    }
    // Stops the loop from passing when the pattern finds no path at all.
    EXPECT_GT(paths, 0);

    CWizardSheet guide;
    guide.resize(640, 480);
    guide.show();
    // Each page is shot before next() moves on, so the files are named page 1 to page 5.
    for (int page = 1; page <= 5; ++page) {
        qv::test::SaveScreenshot(guide, "QuickStartGuidePage" + std::to_string(page));
        guide.next();
    }
}

}  // namespace
