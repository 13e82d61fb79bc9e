/*
 * The main window: it builds its widgets and helper command objects, starts the engine after the
 * login and routes the messages posted by the engine and its workers. Start-up runs in order:
 * construction builds the layout, and OnInitDialog initialises the engine, asks for the login,
 * loads the grid and starts the engine. It then posts EN_START_UI, so OnStartUi starts the timer
 * and replays hand-overs that came earlier. Exit goes from OnExit or a system close into
 * EndDialog, done and OnDestroy, guarded by destroyed_ and closing_. Hand-over texts are posted to
 * the window itself, checked, and then added or imported.
 */
#include "mainwindow/QuorvaneDlg.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "controls/DropDown.h"
#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/QVArray.h"
#include "core/SettingsStore.h"
#include "core/Time.h"
#include "core/WakeTimer.h"
#include "dialogs/AuctionProperty.h"
#include "dialogs/DlgAddAuction.h"
#include "dialogs/DlgLogin.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/GridColumnsOpener.h"
#include "dialogs/GroupDialogs.h"
#include "engine/ManagerAuctions.h"
#include "engine/WebSync.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/BrowserPaneCommands.h"
#include "mainwindow/ColumnDialog.h"
#include "mainwindow/GroupView.h"
#include "mainwindow/DropTarget.h"
#include "mainwindow/LogPane.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/SearchBox.h"
#include "mainwindow/ToolBar.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/ImportCommands.h"
#include "mainwindow/SnipeWindowCommands.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/MainWindowLogic.h"
#include "mainwindow/MemberCommands.h"
#include "mainwindow/SystemEvents.h"

namespace {

// Settings sections; the backslash separates section levels in the profile.
constexpr const char* kMainViewSection = "Views\\MainView";
constexpr const char* kMessagesSection = "Views\\Messages";
constexpr const char* kInternetSection = "Options\\Internet";
constexpr const char* kExitQuestion =
    "Pending bids will not be placed if the program is not running. \nExit anyway ?";
constexpr const char* kStatusTip = "eBay time | auction refresh countdown";
constexpr const char* kRestartQuestion = "Would you like to restart application for changes to take effect?";
// How long a tray balloon stays up, in milliseconds.
constexpr int kBalloonMs = 10000;
// The grid's smallest height and the bottom pane's, in pixels.
constexpr int kMinTopPane = 120;
constexpr int kMinBottomPane = 40;
// ProcessExternalRecord's answer while the import of a list page runs.
constexpr int kImportRunning = 2;

// tm_isdst is negative when unknown; only a positive value counts as daylight time.
bool LocalDaylightTime() {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return local.tm_isdst > 0;
}

// A tool button tagged with a control id, flat until hovered (autoRaise).
QToolButton* FlatButton(QWidget* parent, int id, const QString& text, const QString& tip) {
    auto* button = new QToolButton(parent);
    SetControlId(button, id);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// A sunken separator line, horizontal or vertical depending on the shape.
QFrame* Line(QWidget* parent, QFrame::Shape shape) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Takes the heap record a posted hand-over carries.
std::unique_ptr<ExternalCommandRecord> TakeRecord(STR_MESSAGE* record) {
    // The returned pointer owns the record; a null message gives an empty pointer. OnWorkerMessage
    // clears record->data right after, so the message no longer points at the record.
    return std::unique_ptr<ExternalCommandRecord>(record ? static_cast<ExternalCommandRecord*>(record->data)
                                                         : nullptr);
}

}  // namespace

// ---------------------------------------------------------------- the user's answers

bool MainWindowAsk::LoginGate(QWidget* parent) {
    // Mode 0 login; the offer is stored even when the login was refused, and OnInitDialog reads it
    // through loginOffer.
    CDlgLogin login(0, parent);
    const bool ok = login.exec() == QDialog::Accepted;
    loginOffer = login.Offer();
    return ok;
}

bool MainWindowAsk::ConfirmExit(QWidget* parent, bool* alertOnExit) {
    // The program's warning box; its "Do not show this message next time." clears the setting.
    int showAgain = *alertOnExit ? 1 : 0;
    CDlgMessageBox box(QString::fromUtf8(kExitQuestion), &showAgain, parent);
    const bool yes = box.exec() == CDlgMessageBox::IDYES;
    *alertOnExit = showAgain != 0;
    return yes;
}

bool MainWindowAsk::AskImportLimit(QWidget* parent, ExternalCommandRecord* record) {
    // Without an ImportCommands child of the window, the import is refused.
    ImportCommands* imports = parent ? parent->findChild<ImportCommands*>() : nullptr;
    return imports && imports->AskImportLimit(parent, record);
}

void MainWindowAsk::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, "Quorvane", text);
}

int MainWindowAsk::RunOptions(QWidget* parent, int startPage) {
    return RunOptionsDialog(parent, startPage);
}

bool MainWindowAsk::AskRestart(QWidget* parent) {
    return QMessageBox::question(parent, "Quorvane", kRestartQuestion, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// ---------------------------------------------------------------- construction

CQuorvaneDlg::CQuorvaneDlg(IMainEngine& engine, MainWindowAsk* ask, QWidget* parent)
    : CResDialog(IDD_QUORVANE_DIALOG, parent), engine_(engine), ask_(ask) {
    // Without an injected ask object the window owns its own, so ask_ is never null after this.
    if (!ask_) {
        ownAsk_ = std::make_unique<MainWindowAsk>();
        ask_ = ownAsk_.get();
    }
    setObjectName("QuorvaneDlg");
    setWindowTitle("Quorvane 3");
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Text dropped on the window: an item number or an eBay item address is added.
    dropTarget_ = new JDropTarget(this);
    // Any text may be dragged in; the content is checked only at the drop, by AddItemsFromText.
    dropTarget_->dragEnter = [](const QMimeData& data) { return data.hasText(); };
    dropTarget_->dragOver = dropTarget_->dragEnter;
    dropTarget_->drop = [this](const QMimeData& data) {
        if (data.hasText())
            AddItemsFromText(data.text().toStdString(), true);
    };
    // The bottom pane shown at start and the external-browser setting; both are written back in
    // OnDestroy.
    secondSel_ = qv::AppProfile::GetInt(kMainViewSection, "SecondSel", PANE_BROWSER);
    extIE_ = qv::AppProfile::GetInt(kInternetSection, "ExtIE", 0);
    // Once a second: the status clock, the daylight-time check and, every second tick, the grid's
    // countdown.
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &CQuorvaneDlg::OnTimer);
    BuildLayout();
    BuildMenus();
    CreateTray();
    resize(900, 560);
    // Column dialogs opened elsewhere come to this window; the destructor unregisters the opener
    // first.
    SetGridColumnsOpener([this](QWidget* parent) { OpenGridColumns(parent); });
}

CQuorvaneDlg::~CQuorvaneDlg() {
    SetGridColumnsOpener({});
    // The pane goes before the button it drops down from.
    delete groupPane_;
    groupPane_ = nullptr;
    // Removes the input-tracking filter that OnInitDialog installed.
    qApp->removeEventFilter(this);
    // A window torn down without done still runs the save and engine stop.
    if (!destroyed_)
        OnDestroy();
    // Clears the global main-window pointer only while it still points at this window.
    if (ProgramValues::MainWnd() == MessageTarget())
        ProgramValues::SetMainWnd(nullptr);
}

// Must come before OnInitDialog, which otherwise creates a default CWakeTimer.
void CQuorvaneDlg::SetWakeTimer(std::unique_ptr<CWakeTimer> timer) {
    wakeTimer_ = std::move(timer);
}

void CQuorvaneDlg::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(3, 2, 3, 2);
    outer->setSpacing(2);

    // Menu strip, information link, search and add boxes.
    auto* top = new QHBoxLayout;
    // Stored in strips_ as well, under its id.
    menuStrip_ = strips_[1050] = new CIToolBar(this);
    menuStrip_->setObjectName("menuStrip");
    top->addWidget(menuStrip_);
    infoLink_ = new QLabel(this);
    SetControlId(infoLink_, IDC_INFO_LINK);
    infoLink_->setOpenExternalLinks(false);
    top->addWidget(infoLink_, 1);
    searchBox_ = new CEditSearch(this);
    SetControlId(searchBox_, IDC_SEARCH_BOX);
    searchBox_->setObjectName("searchBox");
    top->addWidget(searchBox_);
    CreateSearchButtons(top);
    top->addWidget(Line(this, QFrame::VLine));
    addBox_ = new QLineEdit(this);
    SetControlId(addBox_, IDC_ADD_ITEM_BOX);
    addBox_->setPlaceholderText("Item number or address");
    top->addWidget(addBox_);
    auto* add = FlatButton(this, IDC_ADD, "Add", "Add eBay auction");
    add->setObjectName("addButton");
    top->addWidget(add);
    outer->addLayout(top);
    outer->addWidget(Line(this, QFrame::HLine));
    connect(add, &QToolButton::clicked, this, [this] { OnCommand(IDC_ADD); });
    // Enter in the add box clicks Add, so both paths go through OnCommand(IDC_ADD).
    connect(addBox_, &QLineEdit::returnPressed, add, &QToolButton::click);

    // Pane strip: grid images, the views and bid-group drop-downs, the action strip.
    auto* panes = new QHBoxLayout;
    gridImages_ = new QCheckBox("Show grid images", this);
    SetControlId(gridImages_, 1510);
    panes->addWidget(gridImages_);
    panes->addWidget(new QLabel("Show:", this));
    CreateViewsPane(panes);
    panes->addWidget(Line(this, QFrame::VLine));
    // The bid groups pane drops down from its button and restricts the grid to one group.
    groupsButton_ = new CBtnDlgView(this);
    SetControlId(groupsButton_, 1068);
    groupsButton_->SetToolTipText("Show selected bid group");
    groupsButton_->setMinimumWidth(180);
    panes->addWidget(groupsButton_);
    strips_[1057] = new CIToolBar(this);
    strips_[1057]->setObjectName("paneStripTop");
    panes->addWidget(strips_[1057]);
    actionStrip_ = new QWidget(this);
    actionStrip_->setObjectName("actionStrip");
    panes->addWidget(actionStrip_, 1);
    moreButton_ = FlatButton(this, IDC_MORE, "More", "More");
    moreButton_->setObjectName("moreButton");
    panes->addWidget(moreButton_);
    outer->addLayout(panes);
    // The check box follows the grid's mode; a change of it runs the command.
    connect(gridImages_, &QCheckBox::toggled, this, [this](bool on) {
        // Only a real mismatch runs the command, so setting the box to the grid's mode (as
        // OnInitDialog does under a signal blocker) does not toggle it back.
        if (grid_ && (grid_->GetPictureView() != 0) != on)
            OnCommand(1510);
    });

    // The grid over the bottom pane (event log, browser, item details).
    splitter_ = new CSSplitter(this);
    SetControlId(splitter_, 6742);
    grid_ = new CAuctionListGtrl(splitter_);
    SetControlId(grid_, IDC_GRID);
    bottomPane_ = new QStackedWidget(splitter_);
    bottomPane_->setObjectName("bottomPane");
    // Stack order matters: 0 the log, 1 the browser placeholder, 2 the item details; the browser
    // commands below take widget(1).
    logPane_ = new CDlgLog(bottomPane_);
    bottomPane_->addWidget(logPane_);
    auto* browserPane = new QWidget(bottomPane_);
    browserPane->setObjectName("browserPane");
    bottomPane_->addWidget(browserPane);
    // The "View Item Details" pane: the selected auctions' details.
    propertyPanel_ = CAuctionProperty::CreatePanel(bottomPane_);
    bottomPane_->addWidget(propertyPanel_);
    groupPane_ = new CGroupViewDialog(this);
    groupDialogs_ = std::make_unique<CGroupDialogs>();
    // Lets the group pane react before the group is freed, e.g. by dropping its selection.
    groupDialogs_->groupAboutToBeFreed = [this](int groupId) {
        if (groupPane_) groupPane_->GroupFreed(groupId);
    };
    // After group bids are placed, their rows are redrawn and an open details pane is refreshed.
    groupDialogs_->bidsPlaced = [this](const std::vector<CAuctionItem*>& list) {
        if (grid_) grid_->RedrawAuctions(list);
        if (propertyPanel_ && propertyPanel_->isVisible()) propertyPanel_->RefreshPanel();
    };
    groupPane_->SetGrid(grid_);
    grid_->SetGroupDialogs(groupDialogs_.get());
    groupPane_->SetGroupDialogs(groupDialogs_.get());
    imports_ = new ImportCommands(this, engine_, groupDialogs_.get());
    snipeWindows_ = new SnipeWindowCommands(this, grid_);
    BrowserPaneOwner paneOwner;
    // The browser pane's hand-overs take the same posted path as another instance's, marked as
    // from another instance.
    paneOwner.handOver = [this](const ExternalCommandRecord& record) { OnHandover(record, true); };
    paneOwner.addFavourite = [this] { OnCommand(ID_ADD_FAVOURITE); };
    paneOwner.mainWindow = MessageTarget();
    browser_ = new BrowserPaneCommands(this, bottomPane_->widget(1), paneOwner);
    browser_->showSecondPane = [this](int pane) { ShowSecondPane(pane, true); };
    browser_->paneAvailable = [this](bool on) {
        // The browser button on both pane strips follows the pane's availability.
        for (int strip : {STRIP_PANE_TOP, STRIP_PANE_BOTTOM})
            if (CIToolBar* s = Strip(strip))
                s->EnableButton(PANE_BROWSER, on);
    };
    browser_->secondSel = [this] { return secondSel_; };
    imports_->browserAddress = [this] { return browser_->Pane() ? browser_->Pane()->GetCurrentAddress() : std::string(); };
    member_ = new MemberCommands(this, engine_, infoLink_);
    // Used after a finished update download: it ends without the exit question, deferred to the
    // event loop so DownloadNewVer returns first. Before the engine started, the end also counts
    // as a refused start.
    member_->endWindow = [this] {
        closing_ = true;
        if (!engineStarted_)
            startRefused_ = true;
        QTimer::singleShot(0, this, [this] { EndDialog(); });
    };
    // The group pane's selection as it stands, not checked against the group manager as
    // CurrentBidGroup does; files_ shares the same function.
    imports_->currentGroup = [this] { return groupPane_ ? groupPane_->SelectedGroup() : 0; };
    files_ = new FileCommands(this, grid_, imports_);
    files_->currentGroup = imports_->currentGroup;
    groupsButton_->SetDropDown(groupPane_, 0);
    // The splitter keeps the grid at least kMinTopPane and the bottom pane at least kMinBottomPane
    // pixels high.
    splitter_->Create(grid_, bottomPane_, 6742, kMinTopPane, kMinBottomPane);
    outer->addWidget(splitter_, 1);

    // Status line and, right-aligned, eBay time and the refresh countdown.
    auto* status = new QHBoxLayout;
    strips_[1058] = new CIToolBar(this);
    strips_[1058]->setObjectName("paneStripBottom");
    status->addWidget(strips_[1058]);
    statusLine_ = new QLabel(this);
    SetControlId(statusLine_, IDC_STATUS);
    statusLine_->setTextFormat(Qt::PlainText);
    status->addWidget(statusLine_, 1);
    statusRight_ = new QLabel(this);
    SetControlId(statusRight_, IDC_STATUS_RIGHT);
    statusRight_->setObjectName("statusRight");
    statusRight_->setTextFormat(Qt::PlainText);
    statusRight_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusRight_->setToolTip(kStatusTip);
    // Wide enough for a date, a time and the countdown, so the line does not jump every second.
    statusRight_->setMinimumWidth(
        statusRight_->fontMetrics().horizontalAdvance("00/00/00 00:00:00 PST | 00:00:00") + 8);
    status->addWidget(statusRight_);
    outer->addLayout(status);
}

void CQuorvaneDlg::CreateTray() {
    // Without a tray the window runs without it; tray_ stays null, which the hide-to-tray code
    // checks.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        Log("No system tray on this desktop: the program runs without a tray icon");
        return;
    }
    tray_ = new QSystemTrayIcon(this);
    tray_->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    tray_->setToolTip("Quorvane");
    trayMenu_ = new QMenu(this);
    QAction* open = trayMenu_->addAction("Open Quorvane");
    open->setObjectName("trayOpen");
    QAction* refresh = trayMenu_->addAction("&Refresh All");
    refresh->setObjectName("trayRefreshAll");
    QAction* options = trayMenu_->addAction("&Options...");
    options->setObjectName("trayOptions");
    connect(options, &QAction::triggered, this, [this] { OpenOptions(OPTIONS_GENERAL); });
    QAction* exit = trayMenu_->addAction("&Exit");
    exit->setObjectName("trayExit");
    connect(open, &QAction::triggered, this, [this] {
        // Only a hidden or minimised window is brought back; an open one is left as it is.
        if (!isVisible() || isMinimized())
            Activate();
    });
    connect(refresh, &QAction::triggered, this, [this] { engine_.RefreshAll(); });
    connect(exit, &QAction::triggered, this, &CQuorvaneDlg::OnExit);
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single click or a double click on the icon brings the window forward.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            Activate();
    });
    tray_->show();
}

// ---------------------------------------------------------------- start-up

void CQuorvaneDlg::OnInitDialog() {
    CResDialog::OnInitDialog();
    // Workers find the window and the grid through these globals; OnDestroy clears them again.
    ProgramValues::SetMainWnd(MessageTarget());
    ProgramValues::SetGridWnd(grid_->MessageTarget());
    AllowWakeTimers();
    if (!wakeTimer_)
        wakeTimer_ = std::make_unique<CWakeTimer>();
    StartSleepWatch();

    logPane_->SetOwners(nullptr, MessageTarget());
    // The engine gets the window's, the log pane's and the grid's message targets. Any nonzero
    // answer shows the engine's problem and ends the dialog once this call has returned.
    const int init = engine_.Init(MessageTarget(), logPane_->MessageTarget(), grid_->MessageTarget());
    engineInitialised_ = init == 0;
    if (init != 0) {
        ask_->ShowMessage(this, QString::fromStdString(engine_.Problem()));
        startRefused_ = true;
        QTimer::singleShot(0, this, [this] { EndDialog(); });
        return;
    }
    // A non-empty report names data that could not be read; the start goes on after the message.
    const std::string unreadable = engine_.StartReport();
    if (!unreadable.empty()) {
        Log(unreadable);
        ask_->ShowMessage(this, QString::fromStdString(unreadable));
    }
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

    LoadMemberSettings();
    // A refused login ends the program before the grid is loaded or the engine started.
    if (!ask_->LoginGate(this)) {
        startRefused_ = true;
        QTimer::singleShot(0, this, [this] { EndDialog(); });
        return;
    }
    // A started update download ends the window through endWindow, so the rest of the start-up is
    // skipped.
    if (member_->OfferAtStart(ask_->loginOffer, startMinimized_))
        return;

    // The window may shrink to half its start height but not below its start width.
    SetMinTrackSize(width(), height() / 2);
    // The column set is loaded first because the grid is given it by pointer.
    columns_.LoadSettings();
    grid_->Initialise(MessageTarget(), engine_.Auctions(), &columns_);
    snipeWindows_->SetAuctions(engine_.Auctions());
    snipeWindows_->UpdateWebSyncButtons(false);
    propertyPanel_->SetManager(engine_.Auctions());
    propertyPanel_->SetOwnerGrid(grid_->MessageTarget());
    propertyPanel_->groupProperties = [this](int groupId, QWidget* parent) {
        return groupId && groupDialogs_ ? groupDialogs_->EditGroup(groupId, parent) : 0;
    };
    propertyPanel_->saveData = [this] { engine_.SaveSoon("OnChange"); };
    // An image index outside the grid's list gives an empty icon.
    propertyPanel_->flagIcon = [this](int image) {
        const auto& icons = grid_->ImageList();
        return image >= 0 && image < static_cast<int>(icons.size()) ? QIcon(icons[image]) : QIcon();
    };
    grid_->SetFlagsChangedHook([this] { propertyPanel_->UpdateFlagButton(); });
    grid_->SetItemNotify([this](int kind, CAuctionItem* auction) { propertyPanel_->OnItemMessage(kind, auction); });
    grid_->SetUnknownNumberHook(
        [this](const std::string& number, const std::string& why) { OnUnknownNumberTakenOut(number, why); });
    {
        // Blocked so matching the box to the grid does not run the toggle command.
        const QSignalBlocker quiet(gridImages_);
        gridImages_->setChecked(grid_->GetPictureView() != 0);
    }
    // Marks the views ready; RefreshViewCounts did nothing before this.
    ApplyStartView();

    browser_->ForgetAppliedSetting();
    browser_->UpdateBrowserPane();
    ShowSecondPane(secondSel_, true);
    grid_->setFocus();
    localDst_ = LocalDaylightTime();
    // A start asked to be minimised restores the saved size minimised.
    EnableSaveRestore(kMainViewSection, "Size", startMinimized_ ? SW_SHOWMINIMIZED : -1);
    // From here on every key, mouse and wheel event in the application updates lastInputTick_.
    qApp->installEventFilter(this);
    StartEngine();
    // Posted rather than called, so OnStartUi runs from the event loop after OnInitDialog has
    // returned.
    MessageTarget()->PostMessage(MSG_ENGINE_NOTIFY, EN_START_UI, 0);
    // Item popups open 100 pixels left of the add box, just below it.
    popupAnchor_ = addBox_->mapToGlobal(QPoint(-100, addBox_->height()));
}

void CQuorvaneDlg::SetInstallerAction(std::function<void(const std::string&, const std::string&)> action) {
    member_->installerReady = std::move(action);
}

// engineStarted_ is set even when not all threads started, so the exit paths know Start ran.
void CQuorvaneDlg::StartEngine() {
    const int result = engine_.Start();
    engineStarted_ = true;
    if (result != 0)
        Log("The engine could not start all its threads (" + std::to_string(result) + ")");
}

// uiStarted_ is set first, so hand-overs posted from now on are handled at once instead of being
// queued.
void CQuorvaneDlg::OnStartUi() {
    uiStarted_ = true;
    member_->ShowInfoLink();
    timer_.start();
    OnTimer();
    RunFirstStart();
    std::vector<std::unique_ptr<ExternalCommandRecord>> pending;
    // The swap empties pendingRecords_ before any record is handled.
    pending.swap(pendingRecords_);
    for (auto& record : pending) HandleExternalRecord(std::move(record));
}

// ---------------------------------------------------------------- settings

void CQuorvaneDlg::OpenOptions(int startPage) {
    if (destroyed_)
        return;
    // Answer 1 asks for a restart.
    const int answer = ask_->RunOptions(this, startPage);
    // The session may have ended while the dialog was open.
    if (destroyed_)
        return;
    // Some options (the Advanced page's ticks) take effect even when the dialog was cancelled.
    grid_->ApplyGridColours();
    browser_->UpdateBrowserPane();
    if (answer == 1 && ask_->AskRestart(this)) {
        // The restart action, when one is set, runs before the window ends.
        if (restartAction_)
            restartAction_();
        closing_ = true;
        EndDialog();
    }
    engine_.OnRefreshSettingsChanged();
}

void CQuorvaneDlg::OpenGridColumns(QWidget* parent) {
    if (destroyed_)
        return;
    CDlgGridColumn dialog(columns_, parent ? parent : this);
    // Nothing is applied when the dialog was cancelled or the window went away meanwhile.
    if (dialog.exec() == QDialog::Accepted && !destroyed_)
        // The set now holds the choice: the header's old layout must not be stored over it.
        grid_->ApplyColumnSet(columns_.GetViewMode(), true);
}

// ---------------------------------------------------------------- exit

void CQuorvaneDlg::SaveDataOnce(const char* reason) {
    // Later calls do nothing until savedOnce_ is reset, as OnExit does when the user stays.
    if (savedOnce_)
        return;
    savedOnce_ = true;
    grid_->StoreLayout();
    engine_.Save(reason);
}

bool CQuorvaneDlg::CheckExit() {
    // The question is shown only when the setting is on and some open bid is not held and synced
    // by the web-snipe service.
    bool alert = TheGlobals().alertOnExit.load() != 0;
    if (ExitNeedsQuestion(alert, engine_.CountOpenBids())) {
        if (!ask_->ConfirmExit(this, &alert))
            return false;
    }
    // Written back even when no question was shown, so the stored value matches the global one.
    TheGlobals().alertOnExit = alert ? 1 : 0;
    WriteSettingInt(kMessagesSection, "AlertOnExit", alert ? 1 : 0);
    return true;
}

void CQuorvaneDlg::OnExit() {
    if (closing_ || destroyed_)
        return;
    // With automatic web sync on and open bids pending, they are handed to the service before the
    // question is counted.
    if (engineStarted_ && TheGlobals().autoWebSync.load() && engine_.Auctions() &&
        CountPendingBidAuctions(*engine_.Auctions()) > 0)
        snipeWindows_->DoWebSunc(true);
    // Saved before the question, so the data is kept even while the question stays open.
    SaveDataOnce("OnExit");
    if (!CheckExit()) {
        // Changes from now on are saved again by a later exit.
        savedOnce_ = false;
        return;
    }
    closing_ = true;
    browser_->OnMainClosing();
    EndDialog();
}

// Cancel only minimises; the window ends through OnExit or a system close.
void CQuorvaneDlg::OnCancel() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

// QDialog's reject, which Escape triggers, minimises instead of closing.
void CQuorvaneDlg::reject() {
    OnCancel();
}

void CQuorvaneDlg::OnSysClose() {
    // Before the views are ready nothing needs saving or asking, so the window just ends.
    if (!viewsReady_) {
        EndDialog();
        return;
    }
    if (TheGlobals().minimizeOnClose.load())
        MinimizeToTray();
    else
        OnExit();
}

// The close is refused unless the window is already destroyed; OnSysClose decides between tray and
// exit.
void CQuorvaneDlg::closeEvent(QCloseEvent* event) {
    if (destroyed_) {
        event->accept();
        return;
    }
    event->ignore();
    OnSysClose();
}

void CQuorvaneDlg::MinimizeToTray() {
    if (closing_)
        return;
    // Hidden only when there is a tray icon to bring it back; otherwise just minimised.
    if (tray_ && TheGlobals().hideMainIcon.load())
        hide();
    else
        setWindowState(windowState() | Qt::WindowMinimized);
}

void CQuorvaneDlg::changeEvent(QEvent* event) {
    CResDialog::changeEvent(event);
    // The hide is deferred to the event loop, since this runs inside the state change.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_ &&
        TheGlobals().hideMainIcon.load() && !closing_)
        QTimer::singleShot(0, this, [this] { hide(); });
}

void CQuorvaneDlg::OnQueryEndSession() {
    SaveDataOnce("OnQueryEndSession");
    // Linux cannot hold the session end; the question comes as a normal exit would ask it.
    if (TheGlobals().alertOnExit.load() && !CanExitWithoutWarning(engine_.CountOpenBids()))
        MessageTarget()->PostMessage(MSG_ENGINE_NOTIFY, EN_EXIT, 0);
}

// The session ends without the exit question; open popups are closed first.
void CQuorvaneDlg::OnEndSession() {
    if (destroyed_)
        return;
    closing_ = true;
    CloseOwnedPopups(this);
    browser_->OnMainClosing();
    EndDialog();
}

void CQuorvaneDlg::EndDialog() {
    // A second call after destruction does nothing.
    if (!destroyed_)
        done(QDialog::Rejected);
}

void CQuorvaneDlg::done(int result) {
    if (destroyed_)
        return;
    // OnDestroy runs before the base done; destroyed_ keeps it to one run.
    OnDestroy();
    CResDialog::done(result);
}

void CQuorvaneDlg::OnDestroy() {
    // Set first, so calls made during the teardown see the window as gone.
    destroyed_ = true;
    if (propertyPanel_)
        propertyPanel_->SetItems({});
    closing_ = true;
    qv::AppProfile::WriteInt(kMainViewSection, "SecondSel", secondSel_);
    browser_->Destroy();
    qv::AppProfile::WriteInt(kInternetSection, "ExtIE", extIE_);
    if (tray_)
        tray_->hide();
    timer_.stop();
    if (sleepWatch_)
        sleepWatch_->Stop();
    if (wakeTimer_)
        wakeTimer_->Close();
    // Workers that wait on the window stop waiting, then the engine stops.
    qv::BeginMessageShutdown();
    // Only an engine that initialised is stopped and saved; Exit comes before Save.
    if (engineInitialised_) {
        engine_.Exit();
        // Whatever happened since an earlier save (a bid result during the exit question) is kept.
        if (engineStarted_)
            grid_->StoreLayout();
        const int saved = engine_.Save("OnDestroy");
        savedOnce_ = true;
        // Answers 0 and 1 both count as saved.
        if (saved != 0 && saved != 1)
            Log("The data file could not be saved at exit (" + std::to_string(saved) + ")");
    }
    // The watchdog starts only when an action was set.
    if (watchdogAction_)
        StartShutdownWatchdog(kShutdownWatchdogMs, watchdogAction_);
    ProgramValues::SetMainWnd(nullptr);
    ProgramValues::SetGridWnd(nullptr);
}

// ---------------------------------------------------------------- messages

qv::LRESULT CQuorvaneDlg::OnWindowMessage(const qv::Message& message) {
    switch (message.msg) {
        case MSG_ENGINE_NOTIFY:
            return OnEngineMessage(static_cast<int>(message.wParam), message.lParam);
        case MSG_UI_MESSAGE:
            // The auction list's reload notice (after a data file was loaded)
            // carries the view mask 0xFFFF in place of a record.
            if (message.wParam == UIK_REFRESH_ALL_VIEWS && message.lParam == 0xFFFF)
                return OnWorkerMessage(UIK_REFRESH_ALL_VIEWS, nullptr);
            return OnWorkerMessage(static_cast<int>(message.wParam),
                                   reinterpret_cast<STR_MESSAGE*>(message.lParam));
        case MSG_WAKE_TIMER:
            OnWakeUpMessage(static_cast<int>(message.wParam), message.lParam);
            return 0;
        case MSG_POWER_BROADCAST:
            return OnPowerBroadcast(static_cast<int>(message.wParam), message.lParam);
        default:
            return CResDialog::OnWindowMessage(message);
    }
}

qv::LRESULT CQuorvaneDlg::OnEngineMessage(int code, qv::LPARAM lParam) {
    // Only the notice codes carry this record; the other codes read lParam differently or not at
    // all.
    const auto* record = reinterpret_cast<const EngineNotifyRecord*>(lParam);
    switch (code) {
        case EN_SHOW_ITEM_POPUP:
            if (lParam && !destroyed_)
                ShowItemPopup(reinterpret_cast<const CAuctionItem*>(lParam));
            return 0;
        case EN_REFRESH_VIEW:
            RefreshViewCounts(nullptr, true);
            return 0;
        case EN_LIST_IMPORT_DONE:
            if (!destroyed_)
                OnListImportDone(static_cast<int>(lParam));
            return 0;
        case EN_START_UI:
            if (!destroyed_)
                OnStartUi();
            return 0;
        case EN_CLOSE:
            closing_ = true;
            EndDialog();
            return 0;
        case EN_IS_VISIBLE:
            // The engine asks whether a notice can be seen; 1 for visible.
            return IsMainWindowVisible() ? 1 : 0;
        case EN_NOTIFY_TRAY:
        case EN_NOTIFY_BOX:
        case EN_NOTIFY_BALLOON_OR_BOX:
            if (record)
                ShowNotice(code, record->text);
            return 0;
        case EN_REMEMBER_POPUP_POS:
            popupAnchor_ = addBox_->mapToGlobal(QPoint(-100, addBox_->height()));
            return 0;
        case EN_CHECK_UPDATE:
            if (!closing_ && !destroyed_)
                member_->CheckForUpdates(false);
            return 0;
        case EN_WEB_SYNC:
            snipeWindows_->DoWebSunc(true);
            return 0;
        case EN_GET_LAST_INPUT_TICK:
            // Answered with the tick of the user's last input, as recorded by eventFilter.
            return static_cast<qv::LRESULT>(lastInputTick_.load());
        case EN_EXIT:
            OnExit();
            return 0;
        default:
            return 0;
    }
}

qv::LRESULT CQuorvaneDlg::OnWorkerMessage(int kind, STR_MESSAGE* record) {
    // The message's data, read before the switch; it stays valid until ReleaseStrMessage at the
    // end.
    void* data = ReceiveStrMessage(kind, record, 2);
    qv::LRESULT result = 0;
    switch (kind) {
        case UIK_EXTERNAL_RECORD: {
            auto external = TakeRecord(record);
            if (record)
                record->data = nullptr;
            // Records arriving before OnStartUi wait in pendingRecords_.
            if (!uiStarted_ && !destroyed_ && external) {
                // Before the user interface runs the list is not loaded yet: keep it for then.
                pendingRecords_.push_back(std::move(external));
                break;
            }
            // A destroyed window still answers 0, so whoever waits for the result gets one.
            if (destroyed_)
                emit externalRecordProcessed(0);
            else
                HandleExternalRecord(std::move(external));
            break;
        }
        case UIK_CHECK_WAKE:
            if (!destroyed_)
                CheckWakeUp(0);
            break;
        case UIK_VIEW_CHANGED:
            if (!destroyed_) {
                OnViewChanged(static_cast<const ViewFilter*>(data));
                ClearFind();
            }
            break;
        case UIK_NEW_GROUP:
            // The grid's "New bid group": the new group's id, 0 when cancelled.
            if (!destroyed_ && groupPane_)
                result = groupPane_->HandleGroupCommand(GVC_NEW_GROUP, 0);
            break;
        case UIK_SELECTION_CHANGED:
            // A new selection clears the status line and marks the selected auctions as seen.
            statusLine_->clear();
            if (data) {
                const auto& selected = *static_cast<const CQVArray*>(data);
                ClearNewMarks(selected);
                std::vector<CAuctionItem*> items;
                for (CObject* o : selected) items.push_back(static_cast<CAuctionItem*>(o));
                propertyPanel_->SetItems(items);
            }
            break;
        case UIK_REFRESH_CURRENT_VIEW:
            // The view record, when one is sent, names the group whose counts change.
            RefreshViewCounts(static_cast<const ViewFilter*>(data), false);
            break;
        case UIK_REFRESH_ALL_VIEWS:
        case UIK_REFRESH_VIEWS_SELECTOR:
            if (!destroyed_)
                OnRefreshViews();
            break;
        case UIK_OPEN_OPTIONS: {
            // The sender names the page; the dialog runs once this message is done with.
            const int page = static_cast<int>(reinterpret_cast<intptr_t>(data));
            if (!destroyed_)
                QTimer::singleShot(0, this, [this, page] { OpenOptions(page); });
            break;
        }
        case UIK_SHOW_BROWSER:
            if (!destroyed_)
                browser_->ShowBrowser();
            break;
        case UIK_AUTO_SHUTDOWN:
            // The countdown runs once this message is done with.
            if (!destroyed_)
                QTimer::singleShot(0, this, [this] {
                    // The window ends only when the shutdown countdown ran through and the window
                    // still exists.
                    if (files_->RunAutoShutDown() && !destroyed_) {
                        closing_ = true;
                        browser_->OnMainClosing();
                        EndDialog();
                    }
                });
            break;
        default:
            (void)data;
            break;
    }
    // Every kind releases its message here, also after a record was taken out of it.
    ReleaseStrMessage(record);
    return result;
}

void CQuorvaneDlg::ClearNewMarks(const CQVArray& selected) {
    // The user has seen these auctions: they lose the newly-added colours.
    std::vector<CAuctionItem*> seen;
    for (CObject* o : selected) {
        auto* a = static_cast<CAuctionItem*>(o);
        // Only auctions that still have the flag are cleared and redrawn.
        if (a->GetRuntimeFlags(1) & RF_NEW) {
            a->ClearRuntimeFlags(RF_NEW, 1);
            seen.push_back(a);
        }
    }
    grid_->RedrawAuctions(seen);
}

void CQuorvaneDlg::OnTimer() {
    // Rebuilt every second from the engine's clock and countdown texts, each cut to its cap.
    const std::string status = BuildStatusText(engine_.ClockText(), engine_.CountdownText());
    statusRight_->setText(QString::fromStdString(status));
    ++tick_;
    // The grid's countdown moves every second tick, i.e. every two seconds.
    if (tick_ % 2 == 0)
        grid_->CountdownTick();
    const bool dst = LocalDaylightTime();
    // A change between standard and daylight time goes through the clock-change filter, which
    // decides on logging and resync.
    if (dst != localDst_) {
        localDst_ = dst;
        ApplyClockChange(clockChanges_.OnDaylightChange());
    }
}

void CQuorvaneDlg::OnSystemTimeChange() { ApplyClockChange(clockChanges_.OnClockSet()); }

void CQuorvaneDlg::ApplyClockChange(const ClockChangeFilter::Decision& change) {
    if (change.log)
        Log("The computer's clock changed: eBay time is read again");
    if (change.resync)
        engine_.OnSystemTimeChange();
}

bool CQuorvaneDlg::IsMainWindowVisible() const {
    // With the icon hidden to the tray, a minimised window counts as visible as long as it is not
    // hidden.
    if (TheGlobals().hideMainIcon.load() && tray_)
        return isVisible();
    return isVisible() && !isMinimized();
}

void CQuorvaneDlg::ShowNotice(int code, const std::string& text) {
    lastNotice_ = text;
    // A tray notice is always a balloon; a balloon-or-box notice is a balloon only when the window
    // cannot be seen, otherwise the window comes forward with a box.
    const bool balloon =
        code == EN_NOTIFY_TRAY || (code == EN_NOTIFY_BALLOON_OR_BOX && !IsMainWindowVisible());
    if (balloon) {
        // Without a tray that supports messages, the notice goes to the log.
        if (tray_ && QSystemTrayIcon::supportsMessages())
            tray_->showMessage("Quorvane", QString::fromStdString(text), QSystemTrayIcon::Information,
                               kBalloonMs);
        else
            Log(text);
        return;
    }
    Activate();
    ask_->ShowMessage(this, QString::fromStdString(text));
}

void CQuorvaneDlg::Activate() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void CQuorvaneDlg::Log(const std::string& line) {
    // Every line goes to stderr; it also goes to the program log once its manager exists.
    std::fprintf(stderr, "Quorvane: %s\n", line.c_str());
    if (GetManagerLog())
        WriteLog(16, 0, nullptr, 0, 27, 0, "%s", line.c_str());
}

// ---------------------------------------------------------------- hand-over

void CQuorvaneDlg::OnHandover(const ExternalCommandRecord& received, bool fromOtherInstance) {
    // A copy is made and its address is ended within the buffer, so later reads never run past it.
    auto record = std::make_unique<ExternalCommandRecord>(received);
    record->url[sizeof record->url - 1] = '\0';
    record->fromOtherInstance = fromOtherInstance ? 1 : 0;
    // Cleared here; ProcessExternalRecord sets it from the group shown when the page is imported.
    record->bidGroup = 0;
    if (record->kind == EXTERNAL_KIND_CLOCK) {
        // Another program must not move the clock bids are timed by.
        Log("A clock hand-over from another program was ignored");
        return;
    }
    // Ownership passes to the posted message; the record is deleted here only when the post fails.
    ExternalCommandRecord* raw = record.release();
    if (!::PostStrMessage(MessageTarget(), UIK_EXTERNAL_RECORD, raw, 0, STRMSG_EXTERNAL_RECORD))
        delete raw;
}

// Answers 0 for refused or failed, 1 for added, kImportRunning when a list import was started.
int CQuorvaneDlg::ProcessExternalRecord(std::unique_ptr<ExternalCommandRecord> record) {
    if (!record)
        return 0;
    std::string reason;
    // strnlen keeps the read inside the buffer even without a terminator.
    const std::string url(record->url, strnlen(record->url, sizeof record->url));
    if (!IsAcceptableHandoverText(url, &reason)) {
        Log("A hand-over was refused (" + reason + ")");
        return 0;
    }
    const int group = CurrentBidGroup();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool added =
        engine_.AddAuctionFromText(url, record->fromOtherInstance != 0, grid_->MessageTarget(), group);
    QApplication::restoreOverrideCursor();
    if (added)
        return 1;
    // A list page: its auctions are imported into the group shown, as many as the user allows.
    record->bidGroup = group;
    if (TheGlobals().onImportAlert.load() && !ask_->AskImportLimit(this, record.get()))
        return 0;
    engine_.ImportListPage(MessageTarget(), *record);
    return kImportRunning;
}

void CQuorvaneDlg::HandleExternalRecord(std::unique_ptr<ExternalCommandRecord> record) {
    const int result = ProcessExternalRecord(std::move(record));
    // A running import answers later, through OnListImportDone.
    if (result != kImportRunning)
        emit externalRecordProcessed(result);
}

void CQuorvaneDlg::OnListImportDone(int added) {
    if (added <= 0)
        Log("The list page handed over gave no auction to add");
    emit externalRecordProcessed(added > 0 ? 1 : 0);
}

bool CQuorvaneDlg::AddItemsFromText(const std::string& text, bool fromOtherInstance) {
    std::string reason;
    if (!IsAcceptableHandoverText(text, &reason)) {
        // The log quotes at most the first 80 bytes of the text.
        Log("\"" + text.substr(0, 80) + "\" was not added (" + reason + ")");
        return false;
    }
    return engine_.AddAuctionFromText(text, fromOtherInstance, grid_->MessageTarget(), CurrentBidGroup());
}

bool CQuorvaneDlg::event(QEvent* event) {
    // Drag and drop events go to the drop target first.
    if (dropTarget_ && dropTarget_->Handle(event))
        return true;
    return CResDialog::event(event);
}

bool CQuorvaneDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            lastInputTick_ = GetTickCount();
            break;
        default:
            break;
    }
    return CResDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- wake-up

int64_t CQuorvaneDlg::CheckWakeUp(int source) {
    // Without a wake timer nothing is planned and 0 is returned.
    if (!wakeTimer_)
        return 0;
    WakeCheckPorts ports;
    ports.nextSnipe = [this](const std::vector<std::string>& excluded, int64_t* bid, std::string* item) {
        return engine_.NextSnipe(excluded, bid, item);
    };
    ports.arm = [this](int64_t wakeAt) {
        const CTime due(wakeAt);
        return wakeTimer_->Arm(MessageTarget(), &due, MSG_WAKE_TIMER);
    };
    ports.cancel = [this] { wakeTimer_->Cancel(false, true); };
    ports.setKeepAwake = [this](bool on) { return wakeTimer_->SetKeepAwake(on); };
    ports.now = [] { return CTime::GetCurrentTime().GetTime(); };
    ports.log = [](const std::string& line) { DumpLogPrintf("%s\n", line.c_str()); };
    const WakeCheckResult result = CheckWakeUpPlan(source, ports);
    // Kept so that OnWakeUpMessage refreshes that item when the alarm fires.
    nextSnipeItem_ = result.item;
    return result.seconds;
}

void CQuorvaneDlg::StartSleepWatch() {
    // The handlers capture the message target and the watch, not the window.
    sleepWatch_ = qv::MakeLogindSleepWatch();
    qv::SleepWatchHandlers handlers;
    qv::MessageTarget* target = MessageTarget();
    qv::SleepWatch* watch = sleepWatch_.get();
    handlers.prepareForSleep = [target, watch](bool suspending) {
        const int event = suspending ? PBT_SUSPEND : PBT_RESUME_SUSPEND;
        // A window that no longer takes messages does not hold the computer up.
        if (!target->PostMessage(MSG_POWER_BROADCAST, static_cast<qv::WPARAM>(event), 0) && suspending)
            watch->ReadyForSleep();
    };
    // Problems of the watch are only logged; sleep and resume are then not followed.
    handlers.problem = [](const std::string& why) {
        DumpLogPrintf("Sleep and resume are not followed: %s\n", why.c_str());
    };
    if (!sleepWatch_->Start(std::move(handlers)))
        DumpLogPrintf("Sleep and resume are not followed: no thread for the watch\n");
}

qv::LRESULT CQuorvaneDlg::OnPowerBroadcast(int event, qv::LPARAM lParam) {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    DumpLogPrintf("%s\n", PowerLogLine(event, lParam, local).c_str());
    if (IsSuspendEvent(event)) {
        // Source 2 marks a check made at suspend.
        if (!destroyed_)
            CheckWakeUp(2);
        // Armed: the computer may sleep now.
        if (sleepWatch_)
            sleepWatch_->ReadyForSleep();
    }
    // Always answers 1.
    return 1;
}

void CQuorvaneDlg::OnWakeUpMessage(int code, qv::LPARAM lParam) {
    const auto* due = reinterpret_cast<const CTime*>(lParam);
    char moment[32] = "";
    // The moment is printed only for a positive time; otherwise the log shows it blank.
    if (due && due->GetTime() > 0) {
        const time_t t = static_cast<time_t>(due->GetTime());
        struct tm local {};
        localtime_r(&t, &local);
        std::strftime(moment, sizeof moment, "%Y %m %d %H:%M:%S", &local);
    }
    // A fired or failed alarm refreshes the snipe it was set for, when one is known.
    if (code == WT_FIRED || code == WT_FAILED) {
        if (!nextSnipeItem_.empty())
            engine_.RefreshItem(nextSnipeItem_);
        DumpLogPrintf("WaitTimer %s %s\n", code == WT_FIRED ? "Signaled" : "Fail", moment);
    } else if (code == WT_SET) {
        DumpLogPrintf("WaitTimer set %s\n", moment);
    }
}
