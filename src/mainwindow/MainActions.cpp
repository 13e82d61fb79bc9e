// The main window's commands as the user reaches them: one named QAction per
// command, the menus of the menu strip, the five button strips, the search
// box's buttons, the popup-menu states, the bottom pane switch and the small
// window-side pieces the commands call.
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/Accelerators.h"
#include "controls/ProgramIcons.h"
#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/ControlServices.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/QVArray.h"
#include "core/SettingsStore.h"
#include "core/UserFile.h"
#include "dialogs/AuctionProperty.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/WorkerWait.h"
#include "engine/ManagerAuctions.h"
#include "engine/QVMain.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/LogPane.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/MainWindowLogic.h"
#include "mainwindow/QuorvaneDlg.h"

#include "mainwindow/BrowserPaneCommands.h"
#include "mainwindow/SearchBox.h"
#include "mainwindow/ToolBar.h"
#include "mainwindow/ViewList.h"
#include "mainwindow/ViewTree.h"
#include "platform/Power.h"

namespace {

// Builds the main window's command surface and the window-side work its commands call. BuildMenus
// creates one QAction per row of the command table and assembles the menus from kMenus. It then
// installs the accelerators and runs BuildStrips and ConnectCommandHooks, which need those actions
// and menus to exist already. The table's actions, the accelerators and the Find and Clear find
// buttons all end in OnCommand, which hands the id to the CMainCommands object; its handlers call
// back into methods here such as ShowAbout, AddFromBox, SynhonizeClock and MoveSelectionToFile.
// Each time a menu is about to show, UpdateMenuState and any builder given to SetMenuBuilder
// refresh its check marks and built entries, and ShowSecondPane keeps secondSel_, the pane strips
// and the pane actions in step.
constexpr int kMenuFile = MENU_FILE, kMenuEdit = MENU_EDIT, kMenuAuction = MENU_AUCTION,
              kMenuFavorites = MENU_FAVORITES, kMenuView = MENU_VIEW, kMenuTools = MENU_TOOLS, kMenuHelp = MENU_HELP,
              kMenuSearch = MENU_SEARCH, kMenuFileImport = MENU_FILE_IMPORT, kMenuFileExport = MENU_FILE_EXPORT,
              kMenuSelectOnly = MENU_SELECT_ONLY, kMenuRefreshOnly = MENU_REFRESH_ONLY;
constexpr int kMenuStrip = STRIP_MENU, kActionStrip = STRIP_ACTION, kPaneStripTop = STRIP_PANE_TOP,
              kPaneStripBottom = STRIP_PANE_BOTTOM;
// A zero entry in a MenuSpec is read as a separator before anything else, so no command or menu id
// used in kMenus may be 0.
constexpr int kSep = 0;
// Seconds a refusal balloon stays up at the add box.
constexpr int kAddRefusedSeconds = 10;
// How many of the add box's last texts are remembered until their first reading.
constexpr size_t kBoxAddsKept = 16;
// QString::arg fills every %1, so the same escaped address is both the link target and its bold
// visible text.
constexpr const char* kAboutLink = "<a href='%1'><b>%1</b></a>";

// A menu: its id, object name, title and entries (command ids, kSep, or a submenu id).
struct MenuSpec {
    // Key into menus_, and the value BuildMenus compares entries against to tell a submenu from a
    // command, so it must not equal any command id.
    int id;
    const char* name;
    const char* title;
    // Added in order; an empty list leaves the menu to be filled each time it opens.
    std::vector<int> entries;
};

const std::vector<MenuSpec> kMenus = {
    {kMenuFileImport, "menuFileImport", "&Import",
     {ID_IMPORT_CSV, ID_IMPORT_TAB, ID_IMPORT_TEXT, ID_IMPORT_QVF, ID_IMPORT_QV3, ID_IMPORT_DAT, kSep,
      ID_IMPORT_PREVIOUS, ID_IMPORT_SETTINGS, ID_CUSTOM_IMPORT}},
    {kMenuFileExport, "menuFileExport", "E&xport",
     {ID_EXPORT_EXCEL, ID_EXPORT_CSV, ID_EXPORT_TAB, ID_EXPORT_TEXT, ID_EXPORT_QVF, ID_EXPORT_QV3, kSep,
      ID_EXPORT_SETTINGS}},
    {kMenuFile, "menuFile", "File",
     {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, kSep, kMenuFileImport, kMenuFileExport, kSep,
      ID_MOVE_TO_FILE, kSep, ID_BACKUP, ID_RESTORE, ID_BACKUP_CENTER, kSep, ID_SUSPEND, kSep, ID_EXIT}},
    {kMenuSelectOnly, "menuSelectOnly", "Select Only", {}},
    {kMenuRefreshOnly, "menuRefreshOnly", "Refresh Only", {}},
    {kMenuEdit, "menuEdit", "Edit",
     {ID_SELECT_ALL, kMenuSelectOnly, kMenuRefreshOnly, kSep, ID_COPY_ITEM_NUMBERS, ID_FIND, kSep, ID_DELETE_ITEMS}},
    {kMenuAuction, "menuAuction", "Auction",
     {ID_ADD_EBAY_AUCTION, ID_ADD_SEARCH_RESULT, kSep}},  // then the grid's menu for the selection
    {kMenuFavorites, "menuFavorites", "Favorites", {ID_ADD_FAVOURITE, ID_ORGANIZE_FAVOURITES, kSep}},
    {kMenuView, "menuView", "View",
     {ID_VIEW_LOG, ID_VIEW_BROWSER, ID_VIEW_DETAILS, kSep, ID_SHOW_GRID_IMAGES, kSep, ID_MODE_COMPACT,
      ID_MODE_EXTENDED, ID_MODE_DEFAULT, ID_MODE_SELLER, kSep, ID_VIEW_GRID_COLUMNS, ID_DISPLAY_CURRENCY, kSep,
      ID_VIEW_MESSAGES, ID_VIEW_STATISTICS}},
    {kMenuTools, "menuTools", "Tools",
     {ID_SYNC_CLOCK, ID_REFRESH_ALL_ITEMS, ID_SYNCHRONIZE_WEB, kSep, ID_TOOLS_OPTIONS, ID_EBAY_USER, ID_LOGIN_DIALOG, kSep,
      ID_CHECK_UPDATES}},
    {kMenuHelp, "menuHelp", "Help",
     {ID_ONLINE_HELP, ID_QUICK_START, ID_LICENSE_AGREEMENT, ID_WEBSITE, kSep, ID_EMAIL_BUG_REPORT, kSep,
      ID_APP_ABOUT}},
    {kMenuSearch, "menuSearch", "Search", {ID_SEARCH_CURRENT_VIEW}},
};

// Linear scan of kMenus; BuildMenus uses it to decide whether an entry is a submenu or a command.
bool IsMenuId(int id) {
    for (const MenuSpec& m : kMenus)
        if (m.id == id)
            return true;
    return false;
}

// Fills one strip button description; menu names the menu the button drops down (0 for none), and
// hidden and style pass through as given.
ToolBarButtonInfo Button(int id, const char* caption, const char* icon, const char* tip, int menu = 0,
                         int hidden = 0, int style = 0) {
    ToolBarButtonInfo b;
    b.id = id;
    b.caption = caption;
    b.icon = icon;
    b.tooltip = tip;
    b.menu = menu;
    b.hidden = hidden;
    b.style = style;
    return b;
}

// Icon name from the command table, or an empty string for an id with no row, so callers never
// receive a null pointer.
const char* IconOf(int id) {
    const MainCommandRow* row = FindMainCommand(id);
    return row ? row->icon : "";
}

// Both pane strips get the same three check-style buttons whose ids are the pane commands;
// ShowSecondPane later checks or clears them together.
std::vector<ToolBarButtonInfo> PaneButtons(const char* logIcon, const char* browserIcon, const char* detailsIcon) {
    return {Button(ID_VIEW_LOG, "", logIcon, "View logs", 0, 0, kToolBarCheckStyle),
            Button(ID_VIEW_BROWSER, "", browserIcon, "Open browser", 0, 0, kToolBarCheckStyle),
            Button(ID_VIEW_DETAILS, "", detailsIcon, "View item details", 0, 0, kToolBarCheckStyle)};
}

}  // namespace

// ---------------------------------------------------------------- the user's answers

bool MainWindowAsk::Question(QWidget* parent, const QString& title, const QString& text, bool okCancel) {
    // okCancel switches the pair from Yes/No to Ok/Cancel. The negative button is the default, and
    // any answer but the positive one, dismissing the box included, returns false.
    const auto yes = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
    const auto no = okCancel ? QMessageBox::Cancel : QMessageBox::No;
    return QMessageBox::question(parent, title, text, yes | no, no) == yes;
}

// Returns exec()'s result code unchanged; callers compare it with QDialog::Accepted.
int MainWindowAsk::RunDialog(QDialog& dialog) {
    return dialog.exec();
}

// path is both the suggested starting name and the result: it is overwritten only when a file is
// chosen, and a cancelled dialog returns false with path untouched.
bool MainWindowAsk::BrowseDataFile(QWidget* parent, bool save, std::string& path) {
    const QString filter = "Quorvane files (*.qv3);;All files (*)";
    const QString chosen = save ? QFileDialog::getSaveFileName(parent, "Save As", QString::fromStdString(path), filter)
                                : QFileDialog::getOpenFileName(parent, "Open", QString::fromStdString(path), filter);
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

// ---------------------------------------------------------------- actions and menus

QMenu* CQuorvaneDlg::AddMenu(int menuId, const char* name, const QString& title) {
    // The menu is owned by the window and recorded in menus_ under menuId, replacing any earlier
    // entry for that id; every opening first runs UpdateMenuState so check marks and built entries
    // are current.
    auto* menu = new QMenu(title, this);
    menu->setObjectName(name);
    menus_[menuId] = menu;
    connect(menu, &QMenu::aboutToShow, this, [this, menuId, menu] { UpdateMenuState(menuId, menu); });
    return menu;
}

void CQuorvaneDlg::BuildMenus() {
    // The dispatcher is made before any action, since each action's trigger calls OnCommand; the
    // ports set here add suspend, exit and backup to those its constructor already set.
    commands_ = std::make_unique<CMainCommands>(*this);
    commands_->ports.suspend = [](std::string* why) { return qv::SuspendComputer(why); };
    // The companion callback runs first, if one is set, then closing_ is raised before EndDialog
    // ends the window.
    commands_->ports.exitTo = [this](const std::string& companion) {
        if (companionExit_)
            companionExit_(companion);
        closing_ = true;
        EndDialog();
    };
    // Reports failure when no user file is open instead of dereferencing it.
    commands_->ports.backup = [this] {
        CUserFile* file = engine_.UserFile();
        return file && file->MakeBackUp(true, true);
    };
    for (const MainCommandRow& row : MainCommandTable()) {
        QString text = QString::fromUtf8(row.text);
        // The shortcut text follows a tab, which QMenu shows in its shortcut column; no key
        // sequence is set on the action itself, since the keys come from InstallAccelerators.
        if (*row.keys)
            text += "\t" + QKeySequence(QString::fromUtf8(row.keys)).toString(QKeySequence::NativeText);
        auto* action = new QAction(text, this);
        action->setObjectName(row.name);
        action->setData(row.id);
        // An empty tip falls back to the menu text, ampersands included.
        action->setToolTip(QString::fromUtf8(*row.tip ? row.tip : row.text));
        if (*row.icon)
            action->setIcon(ProgramIcon(row.icon));
        action->setCheckable(row.checkable);
        const int id = row.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(action);
        actions_[id] = action;
    }
    // Any entry that is neither kSep nor a menu id must have a command row, or actions_.at throws.
    for (const MenuSpec& spec : kMenus) {
        QMenu* menu = AddMenu(spec.id, spec.name, spec.title);
        for (int entry : spec.entries) {
            if (entry == kSep)
                menu->addSeparator();
            else if (IsMenuId(entry))
                menu->addMenu(menus_.at(entry));
            else
                menu->addAction(actions_.at(entry));
        }
    }
    // Keys go through OnCommand too, so a key and its menu entry run the same handler.
    InstallAccelerators(this, MainAccelerators(), [this](int id) { OnCommand(id); });
    // The options button is looked up by object name, so CreateSearchButtons must already have run
    // for it to get the Search menu; otherwise nothing is attached.
    if (auto* options = findChild<QToolButton*>("searchOptions"))
        options->setMenu(Menu(kMenuSearch));

    // The More button keeps the options and the column chooser at hand.
    moreMenu_ = new QMenu(this);
    moreMenu_->setObjectName("menuMore");
    moreMenu_->addAction(Action(ID_TOOLS_OPTIONS));
    moreMenu_->addAction(Action(ID_VIEW_GRID_COLUMNS));
    // InstantPopup opens the menu on any click of the button, not only on an arrow.
    moreButton_->setMenu(moreMenu_);
    moreButton_->setPopupMode(QToolButton::InstantPopup);
    // Strips and hooks come last because both look up the actions and menus made above.
    BuildStrips();
    ConnectCommandHooks();
}

void CQuorvaneDlg::BuildStrips() {
    // Strips get lookup functions rather than objects, so a button finds its action or menu by id
    // through Action and Menu, which return nullptr for unknown ids.
    auto actionOf = [this](int id) { return Action(id); };
    auto menuOf = [this](int id) { return Menu(id); };
    auto* menuStrip = Strip(kMenuStrip);
    menuStrip->SetCommandSource(actionOf, menuOf);
    menuStrip->SetSpacing(2);
    // A menu-strip button uses its menu id both as the button id and as the menu it drops down;
    // Import is the one plain command on this strip.
    menuStrip->SetButtons({
        Button(kMenuFile, "File", "", "", kMenuFile),
        Button(kMenuEdit, "Edit", "", "", kMenuEdit),
        Button(kMenuAuction, "Auction", "", "", kMenuAuction),
        Button(kMenuFavorites, "Favorites", "", "", kMenuFavorites),
        Button(ID_IMPORT, "Import", "", "Import from My eBay"),
        Button(kMenuView, "View", "", "Change current view", kMenuView),
        Button(kMenuTools, "Tools", "", "", kMenuTools),
        Button(kMenuHelp, "Help", "", "", kMenuHelp),
    });
    menuStrip->BuildOrder();

    // The action row holds two strips side by side, one shown at a time: OnViewChanged shows
    // deleteStrip_ for the deleted items view and the normal strip for any other view.
    auto* row = new QHBoxLayout(actionStrip_);
    row->setContentsMargins(0, 0, 0, 0);
    // Registered in strips_ under kActionStrip so OnViewChanged can find it through Strip; the
    // delete strip is kept in its own member instead.
    auto* actions = strips_[kActionStrip] = new CIToolBar(actionStrip_);
    actions->setObjectName("actionButtons");
    actions->SetCommandSource(actionOf, menuOf);
    actions->SetButtons({
        Button(ID_BID, "", IconOf(ID_BID), "Bid on this auction"),
        Button(ID_MULTIPLE_BID, "Multiple Bid", IconOf(ID_MULTIPLE_BID), "Multiple bid on this auction", 0, 1),
        Button(ID_CANCEL_PENDING, "", IconOf(ID_CANCEL_PENDING), "Cancel pending bid"),
        Button(ID_REFRESH_ALL_ITEMS, "", IconOf(ID_REFRESH_ALL_ITEMS), "Refresh all items"),
        Button(ID_DELETE_ITEMS, "", IconOf(ID_DELETE_ITEMS), "Delete selected item(s)"),
        Button(ID_IMPORT, "", IconOf(ID_IMPORT), "Import from My eBay"),
        Button(ID_SYNC_CLOCK, "", IconOf(ID_SYNC_CLOCK), "Synchronize time with eBay's"),
        Button(ID_TOOLS_OPTIONS, "", IconOf(ID_TOOLS_OPTIONS), "Options ..."),
        Button(ID_CHECK_UPDATES, "", IconOf(ID_CHECK_UPDATES), "Check for program updates"),
    });
    actions->BuildOrder();
    deleteStrip_ = new CIToolBar(actionStrip_);
    deleteStrip_->setObjectName("deleteButtons");
    deleteStrip_->SetCommandSource(actionOf, menuOf);
    deleteStrip_->SetButtons({
        Button(ID_UNDELETE, "Undelete item(s)", "", "Undelete selected item(s)"),
        Button(ID_DELETE_ITEMS, "Delete item(s)", "", "Delete selected item(s)"),
        Button(ID_DELETE_ALL, "Delete All", "", "Delete All items"),
    });
    deleteStrip_->BuildOrder();
    // Hidden until a deleted items view is shown.
    deleteStrip_->hide();
    row->addWidget(actions, 1);
    row->addWidget(deleteStrip_, 1);

    Strip(kPaneStripTop)->SetCommandSource(actionOf, menuOf);
    Strip(kPaneStripTop)->SetButtons(PaneButtons("text-x-generic", "internet-web-browser", "document-properties"));
    Strip(kPaneStripTop)->BuildOrder();
    Strip(kPaneStripBottom)->SetCommandSource(actionOf, menuOf);
    Strip(kPaneStripBottom)->SetSpacing(1);
    Strip(kPaneStripBottom)->SetButtons(PaneButtons("text-x-generic", "internet-web-browser", "document-properties"));
    Strip(kPaneStripBottom)->BuildOrder();
    // Each strip's minimum width is fixed at its size hint once its buttons are in place, so the
    // layout cannot squeeze it narrower than its buttons asked for.
    for (int id : {kMenuStrip, kPaneStripTop, kPaneStripBottom})
        Strip(id)->setMinimumWidth(Strip(id)->sizeHint().width());
}

// Creates the options, Find and Clear find buttons and wires the search box; it must run before
// BuildMenus for the options button to receive the Search menu.
void CQuorvaneDlg::CreateSearchButtons(QBoxLayout* row) {
    auto* options = new QToolButton(this);
    options->setObjectName("searchOptions");
    options->setAutoRaise(true);
    options->setPopupMode(QToolButton::InstantPopup);
    options->setArrowType(Qt::DownArrow);
    options->setToolTip("Search options");
    row->addWidget(options);
    auto* find = new QToolButton(this);
    // The find button's control id equals the command id it sends through OnCommand, so a click
    // runs the table's Find row.
    SetControlId(find, ID_FIND_BUTTON);
    find->setObjectName("findButton");
    find->setText("Find");
    find->setToolTip("Find");
    find->setAutoRaise(true);
    row->addWidget(find);
    clearFindButton_ = new QToolButton(this);
    SetControlId(clearFindButton_, ID_CLEAR_FIND);
    clearFindButton_->setObjectName("clearFindButton");
    clearFindButton_->setText("Clear find");
    clearFindButton_->setToolTip("Clear find");
    clearFindButton_->setAutoRaise(true);
    // Starts hidden; the search box shows and hides it through the callback set below.
    clearFindButton_->hide();
    row->addWidget(clearFindButton_);
    connect(find, &QToolButton::clicked, this, [this] { OnCommand(ID_FIND_BUTTON); });
    connect(clearFindButton_, &QToolButton::clicked, this, [this] { OnCommand(ID_CLEAR_FIND); });
    searchBox_->SetFinder(
        [this](const std::string& text, bool again) {
            // With no grid the finder does nothing and reports false; otherwise it returns true
            // only for a non-empty text that leaves at least one row shown, so a text matching
            // nothing returns false.
            if (!grid_)
                return false;
            grid_->ApplyFind(text, again);
            return !text.empty() && !grid_->ShownList().empty();
        },
        [this] {
            if (grid_)
                grid_->ClearFind();
        });
    searchBox_->SetClearFindButton([this](bool show) { clearFindButton_->setVisible(show); });
}

// Lookups by id return nullptr for ids never registered, unlike the at() calls used while
// building.
QAction* CQuorvaneDlg::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* CQuorvaneDlg::Menu(int menuId) const {
    auto it = menus_.find(menuId);
    return it == menus_.end() ? nullptr : it->second;
}

CIToolBar* CQuorvaneDlg::Strip(int placeholderId) const {
    auto it = strips_.find(placeholderId);
    return it == strips_.end() ? nullptr : it->second;
}

// One builder per menu id: a later call replaces the earlier one, and an empty function is skipped
// by UpdateMenuState.
void CQuorvaneDlg::SetMenuBuilder(int menuId, std::function<void(QMenu*)> builder) {
    menuBuilders_[menuId] = std::move(builder);
}

void CQuorvaneDlg::SetCompanionExitAction(std::function<void(const std::string&)> action) {
    companionExit_ = std::move(action);
}

// Swaps the whole dispatcher; the ports set in BuildMenus and the hooks set by ConnectCommandHooks
// belong to the old object and are not carried over to the new one.
void CQuorvaneDlg::ReplaceCommands(std::unique_ptr<CMainCommands> commands) {
    commands_ = std::move(commands);
}

// Returns false once the window is destroyed or before BuildMenus has made the dispatcher;
// otherwise whatever Execute reports for the id.
bool CQuorvaneDlg::OnCommand(int id) {
    if (destroyed_ || !commands_)
        return false;
    return commands_->Execute(id);
}

// ---------------------------------------------------------------- popup states

void CQuorvaneDlg::UpdateMenuState(int menuId, QMenu* menu) {
    // Ids with no action are skipped, so the checks below need no existence test.
    auto check = [this](int id, bool on) {
        if (QAction* a = Action(id))
            a->setChecked(on);
    };
    switch (menuId) {
        case kMenuView: {
            // The View menu mirrors state kept elsewhere: picture view from the grid, the shown
            // pane from secondSel_, the grid mode from columns_ (0 default, 1 compact, 2 seller, 3
            // extended, the same numbers the command table passes with GC_SET_VIEW) and the
            // currency option.
            check(ID_SHOW_GRID_IMAGES, grid_->GetPictureView() != 0);
            for (int id : {ID_VIEW_LOG, ID_VIEW_BROWSER, ID_VIEW_DETAILS}) check(id, secondSel_ == id);
            const int mode = columns_.GetViewMode();
            check(ID_MODE_COMPACT, mode == 1);
            check(ID_MODE_EXTENDED, mode == 3);
            check(ID_MODE_SELLER, mode == 2);
            check(ID_MODE_DEFAULT, mode == 0);
            check(ID_DISPLAY_CURRENCY, TheGlobals().showInCurrency.load() != 0);
            break;
        }
        case kMenuSelectOnly:
        case kMenuRefreshOnly: {
            // These two menus are rebuilt on every opening. An entry's id is kRefreshOnlyFirst or
            // kSelectOnlyFirst plus its position, so position 3 in Refresh Only gives
            // kRefreshOnlyFirst + 3, and triggering it sends that id to the grid's menu hook
            // instead of through OnCommand.
            menu->clear();
            const bool refresh = menuId == kMenuRefreshOnly;
            for (const ViewMenuEntry& e : ViewMenuEntries(refresh)) {
                if (e.separatorBefore)
                    menu->addSeparator();
                const int id = (refresh ? kRefreshOnlyFirst : kSelectOnlyFirst) + e.position;
                QAction* a = menu->addAction(QString::fromStdString(e.text));
                a->setObjectName(QString("actionView%1").arg(id));
                a->setData(id);
                connect(a, &QAction::triggered, this, [this, id] {
                    if (commands_ && commands_->hooks.gridMenuCommand)
                        commands_->hooks.gridMenuCommand(id);
                });
            }
            break;
        }
        case kMenuSearch:
            check(ID_SEARCH_CURRENT_VIEW, TheGlobals().findCurrentView.load() != 0);
            break;
        default:
            break;
    }
    // A registered builder runs after the fixed states, so it adds to the menu as it was left
    // above.
    auto builder = menuBuilders_.find(menuId);
    if (builder != menuBuilders_.end() && builder->second)
        builder->second(menu);
}

// ---------------------------------------------------------------- view and panes

void CQuorvaneDlg::OnViewChanged(const ViewFilter* filter) {
    // Only filters with bit 0 of mask set are acted on; other filters, and calls made before
    // BuildStrips created deleteStrip_, change nothing.
    if (!filter || !(filter->mask & 1) || !deleteStrip_)
        return;
    const bool deleted = filter->viewId == VIEWID_DELETED;
    Strip(kActionStrip)->setVisible(!deleted);
    deleteStrip_->setVisible(deleted);
}

// secondSel_ ends up as the shown pane or 0. An id below PANE_LOG, or a pane whose widget is
// missing, collapses the splitter instead. The browser pane counts only when a browser with its
// own pane exists, and it is then the bottom pane's second page.
void CQuorvaneDlg::ShowSecondPane(int id, bool force) {
    secondSel_ = id;
    QWidget* window = nullptr;
    if (id == PANE_LOG)
        window = logPane_;
    else if (id == PANE_DETAILS)
        window = propertyPanel_;
    else if (id == PANE_BROWSER && browser_ && browser_->Pane())
        window = bottomPane_->widget(1);
    // Without the browser window ("UseIntBrowser" off) its pane collapses.
    if (!window || id < PANE_LOG) {
        // The slot is still selected before collapsing, with ids below PANE_LOG clamped to slot 0.
        splitter_->SelectSlot(std::max(id - PANE_LOG, 0));
        splitter_->Collapse();
        secondSel_ = 0;
    } else if (splitter_->ShowPane(window, !force, id - PANE_LOG) == 0) {
        secondSel_ = 0;
    }
    // Buttons and check marks follow the final secondSel_, so after a collapse all three are
    // cleared in both strips and in the actions.
    for (int strip : {kPaneStripTop, kPaneStripBottom})
        if (CIToolBar* s = Strip(strip))
            for (int pane : {PANE_LOG, PANE_BROWSER, PANE_DETAILS}) s->CheckButton(pane, secondSel_ == pane);
    for (int pane : {PANE_LOG, PANE_BROWSER, PANE_DETAILS})
        if (QAction* a = Action(pane))
            a->setChecked(secondSel_ == pane);
    // Posted rather than sent, so the grid handles GC_ENSURE_VISIBLE later from its message queue.
    if (grid_ && grid_->MessageTarget())
        grid_->MessageTarget()->PostMessage(MSG_GRID_COMMAND, GC_ENSURE_VISIBLE, -1);
}

// ---------------------------------------------------------------- what the commands call

void CQuorvaneDlg::ShowAbout() {
    // Built on the stack each time and run modally through ask_; the labels and buttons are
    // children of the dialog and are destroyed with it.
    QDialog about(this);
    about.setObjectName("aboutBox");
    about.setWindowTitle("About Quorvane");
    auto* layout = new QVBoxLayout(&about);
    auto* version = new QLabel(QString("%1 version %2").arg("Quorvane", QString::fromStdString(GetProgramVersionText())),
                               &about);
    SetControlId(version, 1273);
    version->setTextFormat(Qt::PlainText);
    layout->addWidget(version);
    // The address is read from settings, so it is HTML-escaped before going into rich text;
    // activating the link runs the Website command, which opens the address, and then closes the
    // box.
    const QString site = QString::fromStdString(CMainCommands::MakerAddress(ID_WEBSITE)).toHtmlEscaped();
    auto* link = new QLabel(QString(kAboutLink).arg(site), &about);
    SetControlId(link, 1403);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    layout->addWidget(link);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    connect(link, &QLabel::linkActivated, &about, [this, &about](const QString&) {
        OnCommand(ID_WEBSITE);
        about.accept();
    });
    ask_->RunDialog(about);
}

void CQuorvaneDlg::AddFromBox() {
    // The box's text is taken, whatever becomes of it.
    const std::string text = addBox_->text().trimmed().toStdString();
    addBox_->clear();
    // An empty or all-space box opens the search-result add dialog instead.
    if (text.empty()) {
        OnCommand(ID_ADD_SEARCH_RESULT);
        return;
    }
    // popupAnchor_ is set before AddItemsFromText runs: the global point 100 pixels left of the
    // box, level with its bottom edge.
    popupAnchor_ = addBox_->mapToGlobal(QPoint(-100, addBox_->height()));
    if (AddItemsFromText(text, false)) {
        statusLine_->clear();
        // Accepted texts are kept upper-cased, oldest first, at most kBoxAddsKept of them: the
        // seventeenth push drops the oldest, so a refusal that arrives later can still be matched
        // to what was typed.
        boxAdds_.push_back(QString::fromStdString(text).toUpper().toStdString());
        if (boxAdds_.size() > kBoxAddsKept)
            boxAdds_.pop_front();
        return;
    }
    // Refused at once: the reason is shown and the text is not remembered.
    SayAddRefused(AddRefusedMessage(text));
}

void CQuorvaneDlg::SayAddRefused(const std::string& refused) {
    // A refusal is said where the text was typed, and stays on the status line.
    statusLine_->setText(QString::fromStdString(refused));
    ShowControlBalloon(QString::fromStdString(refused), this, IDC_ADD_ITEM_BOX, kAddRefusedSeconds);
    lastBalloon_ = refused;
}

// A late refusal is reported only when its number matches a remembered box text through
// TypedTextNamesNumber. That text is then erased, so one typing is reported at most once, and
// numbers added any other way are ignored.
void CQuorvaneDlg::OnUnknownNumberTakenOut(const std::string& number, const std::string& why) {
    const auto typed = std::find_if(boxAdds_.begin(), boxAdds_.end(),
                                    [&](const std::string& text) { return TypedTextNamesNumber(text, number); });
    if (typed == boxAdds_.end() || destroyed_)
        return;
    boxAdds_.erase(typed);
    SayAddRefused(why);
}

// timer_ is stopped for the duration, and the override cursor set here is restored on every path,
// including the early return when the window was destroyed during the network wait.
void CQuorvaneDlg::SynhonizeClock(int source) {
    statusRight_->setText("Synchronizing clock ...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    timer_.stop();
    int difference = 0, ms = 0;
    bool ok = false;
    // eBay's clock is read over the network (a name to look up, a peer that may
    // not answer until the transfer time-out): the window keeps painting meanwhile.
    if (const auto synchronize = commands_->ports.synchronizeClock)
        RunOffWindowThread([&] { ok = synchronize(&difference, &ms); });
    // After RunOffWindowThread the window may be gone; only the cursor is restored then.
    if (destroyed_) {
        QApplication::restoreOverrideCursor();
        return;
    }
    // The success wording is built from the difference for the log entry; on failure the status
    // line gets the failure wording.
    const std::string text = ClockResultText(true, difference, TheGlobals().useEBayTimeServer.load() != 0);
    if (!ok)
        statusRight_->setText(QString::fromStdString(ClockResultText(false, 0, false)));
    timer_.start();
    // Only source 128, the value CMainCommands passes, writes a log entry. Its status gives res
    // and the seconds taken: a success with ms 1530 gives res=1 (1.53 sec.).
    if (source == 128) {
        CLogItem entry;
        FillLogItem(&entry, LOG_SYSTEM, 701, nullptr, 0, 27, 128, "%s", text.c_str());
        std::snprintf(entry.status, sizeof entry.status, "res=%d (%.2f sec.)", ok ? 1 : 0, ms / 1000.0);
        AddLogItem(&entry, true, false);
    }
    QApplication::restoreOverrideCursor();
}

void CQuorvaneDlg::SearchNow() {
    searchBox_->Search();
}

void CQuorvaneDlg::ClearFind() {
    searchBox_->ClearFind();
}

void CQuorvaneDlg::FocusSearch() {
    // Selecting all makes the next keystroke replace the previous search text.
    searchBox_->setFocus(Qt::ShortcutFocusReason);
    searchBox_->selectAll();
}

// Flips the grid's picture mode, then sets the checkbox control and the action from what the grid
// reports afterwards rather than from on, so both follow the grid's actual state.
void CQuorvaneDlg::TogglePictureView() {
    const bool on = grid_->GetPictureView() == 0;
    grid_->SetPictureViewMode(on);
    if (auto* box = qobject_cast<QCheckBox*>(FindControl(this, ID_SHOW_GRID_IMAGES)))
        box->setChecked(grid_->GetPictureView() != 0);
    if (QAction* a = Action(ID_SHOW_GRID_IMAGES))
        a->setChecked(grid_->GetPictureView() != 0);
}

// Returns 1 when a display currency is chosen; otherwise shows the hint in a balloon for 10
// seconds, records it in lastBalloon_ and returns 0.
int CQuorvaneDlg::CheckDisplayCurrencySet() {
    if (CMainCommands::CheckDisplayCurrencySet())
        return 1;
    ShowControlBalloon("Please choose currency in Options -> General -> Show in.", this, 1053, 10);
    lastBalloon_ = "Please choose currency in Options -> General -> Show in.";
    return 0;
}

// Nothing is asked when no auction is selected, and nothing is done when the file, the manager or
// a target name is missing. The items are deleted from the manager only after MoveAuctionsToFile
// returns 0, and the grid then reloads its view by a synchronous message. A non-zero result leaves
// the items in place and shows the message when one came back.
void CQuorvaneDlg::MoveSelectionToFile() {
    CQVArray selected(false);
    if (grid_->GetSelectedAuctions(selected) == 0)
        return;
    CUserFile* file = engine_.UserFile();
    CManagerAuctions* manager = engine_.Auctions();
    std::string path;
    if (!file || !manager || !ask_->BrowseDataFile(this, true, path))
        return;
    std::string message;
    if (file->MoveAuctionsToFile(selected, path, &message) != 0) {
        if (!message.empty())
            ask_->ShowMessage(this, QString::fromStdString(message));
        return;
    }
    manager->DeleteItems(0x100000, selected, 1, 1, false, false);
    grid_->MessageTarget()->SendMessage(MSG_GRID_COMMAND, GC_RELOAD_VIEW, 0, kUiSendTimeoutMs);
}
