#pragma once
// The main window: the auction grid over the bottom pane in a splitter, the
// search and add-item boxes, the pane and action strips, the status line and
// the tray icon. It starts the engine, is the one place where the engine, the
// workers, other starts of the program and the system reach the user
// interface, and shuts everything down with the data saved.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/BaseDialog.h"
#include "core/MainWindowServices.h"
#include "dialogs/MemberLogin.h"
#include "mainwindow/ClockChangeFilter.h"
#include "mainwindow/ColumnSet.h"
#include "mainwindow/Splitter.h"
#include "platform/SleepWatch.h"

class CAuctionListGtrl;
class CAuctionItem;
class CAuctionProperty;
class CBtnDlgView;
class CDlgLog;
class CEditSearch;
class JDropTarget;
class CIToolBar;
class CMainCommands;
class CUserFile;
namespace qv {
class RegistryStore;
}
struct ViewFilter;
class CTreeViewDialog;
class CGroupDialogs;
class CGroupViewDialog;
class FileCommands;
class ImportCommands;
class SnipeWindowCommands;
class MemberCommands;
class BrowserPaneCommands;
class CQVArray;
class CWakeTimer;
class IMainEngine;
class QBoxLayout;
class QDialog;
class QCheckBox;
class QMenu;
class QSessionManager;
struct ViewFilter;

// Dialog, control and command ids the window's logic and stored settings use.
enum MainWindowIds : int {
    IDD_QUORVANE_DIALOG = 102,
    IDC_GRID = 1000,
    IDC_ADD = 1003,
    ID_OPTIONS = 1015,
    IDC_STATUS_RIGHT = 1021,
    IDC_STATUS = 1025,
    IDC_ADD_ITEM_BOX = 1032,
    IDC_SEARCH_BOX = 1310,
    IDC_MORE = 1101,
    ID_GRID_COLUMNS = 1324,
    IDC_INFO_LINK = 1496,
    ID_OPEN_QUORVANE = 1517,
    ID_REFRESH_ALL = 1114,
    ID_APP_EXIT = 57665,
    PANE_LOG = 1350,
    PANE_BROWSER = 1351,
    PANE_DETAILS = 1352,
};

// Main-window notification codes besides the ones the core names.
enum MainNotifyCode : int {
    EN_SHOW_ITEM_POPUP = 18,
    EN_ENGINE_STARTED = 701,
    EN_START_UI = 703,
    EN_CLOSE = 704,
    EN_NOTIFY_BOX = 711,
    EN_SYNC_BUTTONS = 715,
    EN_EXIT = 720,
};

// Kinds of MSG_UI_MESSAGE only the windows use.
enum MainUiKind : int {
    UIK_SELECTION_CHANGED = 2,
    UIK_NEW_GROUP = 23,
    UIK_SHOW_BROWSER = 33,
    UIK_REFRESH_CURRENT_VIEW = 44,
    UIK_EXTERNAL_RECORD = 46,
    UIK_OPEN_OPTIONS = 47,
    UIK_REFRESH_VIEWS_SELECTOR = 72,
    UIK_MAIN_CLOSING = 82,
};

// The flag of the hand-over record posted to the window itself.
constexpr int STRMSG_EXTERNAL_RECORD = 0x8000000;
// How long the process may take to end after the window is gone.
constexpr int kShutdownWatchdogMs = 4000;

// The questions and boxes the main window puts to the user. Tests replace it
// so no test waits on a modal box.
class MainWindowAsk {
public:
    virtual ~MainWindowAsk() = default;
    // The member-service login at start: true to go on, false when the user
    // chose Exit. The installer the login's update answer offered goes to loginOffer.
    virtual bool LoginGate(QWidget* parent);
    UpdateOffer loginOffer;
    // Pending bids at exit: true for Yes. *alertOnExit is the box's "ask again" check box.
    virtual bool ConfirmExit(QWidget* parent, bool* alertOnExit);
    // The number of auctions to import from a list page: false for Cancel.
    virtual bool AskImportLimit(QWidget* parent, ExternalCommandRecord* record);
    virtual void ShowMessage(QWidget* parent, const QString& text);
    // Runs the Options dialog on a page: -1 Cancel, else 1 when a change needs a restart.
    virtual int RunOptions(QWidget* parent, int startPage);
    // "Restart for the changes to take effect?": true for Yes.
    virtual bool AskRestart(QWidget* parent);
    // A question: true for Yes (OK with okCancel).
    virtual bool Question(QWidget* parent, const QString& title, const QString& text, bool okCancel);
    // Chooses a data file (save: a new or existing file to write); false when cancelled.
    virtual bool BrowseDataFile(QWidget* parent, bool save, std::string& path);
    // Runs a small modal box of the window (the About box).
    virtual int RunDialog(QDialog& dialog);
    // The quick start guide of the first run, shown without blocking the
    // window; closed runs once the user has closed it.
    virtual void ShowFirstRunGuide(QWidget* parent, std::function<void()> closed);
};

class CQuorvaneDlg : public CResDialog {
    Q_OBJECT
public:
    // The engine lives longer than the window; ask may be null (the real boxes).
    explicit CQuorvaneDlg(IMainEngine& engine, MainWindowAsk* ask = nullptr, QWidget* parent = nullptr);
    ~CQuorvaneDlg() override;

    // Start minimised (skips the update notice).
    void SetStartMinimized(bool on) { startMinimized_ = on; }
    // The wake alarm and keep-awake request (the system's when none is given).
    void SetWakeTimer(std::unique_ptr<CWakeTimer> timer);
    // What the shut-down watchdog does when the process has not ended in time
    // (none: no watchdog).
    void SetWatchdogAction(std::function<void()> action) { watchdogAction_ = std::move(action); }
    // Arranges the restart of the program once this one has ended (none: the
    // window only ends).
    void SetRestartAction(std::function<void()> action) { restartAction_ = std::move(action); }
    // Arranges the start of a verified installer (path, SHA-256) once this program has ended.
    void SetInstallerAction(std::function<void(const std::string&, const std::string&)> action);
    // Arranges a companion program (by name, beside this one) to start once this one has ended.
    void SetCompanionExitAction(std::function<void(const std::string& companion)> action);

    // True when start-up ended the window (login left by Exit, engine refused).
    bool StartRefused() const { return startRefused_; }
    bool EngineStarted() const { return engineStarted_; }
    bool IsClosing() const { return closing_; }
    bool IsDestroyed() const { return destroyed_; }

    // ---- commands and system events ----
    void OnExit();
    bool CheckExit();
    void OnCancel();
    // The close box (system menu close).
    void OnSysClose();
    void OnQueryEndSession();
    // The session ends or the backup centre closes the program: no question.
    void OnEndSession();
    // A hand-over from another start of the program (the record as it came over the socket).
    void OnHandover(const ExternalCommandRecord& record, bool fromOtherInstance = true);
    // Adds the auction a text names (drop, add box) to the bid group shown.
    bool AddItemsFromText(const std::string& text, bool fromOtherInstance);
    // The bid group the grid is restricted to; 0 for none (also when the
    // remembered group no longer exists).
    int CurrentBidGroup() const;
    // Brings the window up (another start asked for it, the tray).
    void Activate();
    // Arms the wake alarm for the next snipe; seconds until it (0: none).
    int64_t CheckWakeUp(int source);
    // The computer's clock was set: eBay time is read again when the clock
    // moved by a second or more (see ClockChangeFilter).
    void OnSystemTimeChange();
    // Answers EN_IS_VISIBLE.
    bool IsMainWindowVisible() const;
    // The Options dialog on a page (an OptionsPage), then the changed settings
    // applied or, when a change needs it, the restart offered.
    void OpenOptions(int startPage);
    // The column chooser for the grid's current column set; on OK the grid shows the new set.
    void OpenGridColumns(QWidget* parent);

    // ---- commands (MainActions.cpp, MainCommands.cpp) ----
    // Runs a command of the menus, strips, accelerators or tray; false for an unknown id.
    bool OnCommand(int id);
    QAction* Action(int id) const;
    CMainCommands& Commands() { return *commands_; }
    // Puts other handlers behind the commands (tests record them).
    void ReplaceCommands(std::unique_ptr<CMainCommands> commands);
    IMainEngine& Engine() { return engine_; }
    MainWindowAsk& Ask() { return *ask_; }
    // The bottom pane for a pane command (1350-1352); force always shows it.
    void ShowSecondPane(int id, bool force = false);
    int SecondSel() const { return secondSel_; }
    void ShowAbout();
    void AddFromBox();
    // An added auction was taken out again as a number eBay does not know:
    // when it was typed into the add box, the box says so.
    void OnUnknownNumberTakenOut(const std::string& number, const std::string& why);
    // Says why the add box took nothing: on the status line and in a balloon at the box.
    void SayAddRefused(const std::string& refused);
    void SynhonizeClock(int source);
    void SearchNow();
    void ClearFind();
    void FocusSearch();
    void TogglePictureView();
    void MoveSelectionToFile();
    void SetLastBalloon(const std::string& text) { lastBalloon_ = text; }
    const std::string& LastBalloon() const { return lastBalloon_; }
    // Answers 1 when a display currency is chosen, else shows the balloon and answers 0.
    int CheckDisplayCurrencySet();
    // Prepares a menu before it shows (check marks, greyed entries, filled submenus).
    void UpdateMenuState(int menuId, QMenu* menu);
    QMenu* Menu(int menuId) const;
    CIToolBar* Strip(int placeholderId) const;
    CIToolBar* DeleteStrip() const { return deleteStrip_; }
    CEditSearch* SearchBox() const { return searchBox_; }
    // Fills the Auction and Favorites menus once the grid's and the favourites' builders exist.
    void SetMenuBuilder(int menuId, std::function<void(QMenu*)> builder);

    // ---- for tests ----
    CAuctionListGtrl* Grid() const { return grid_; }
    QLabel* StatusRight() const { return statusRight_; }
    QLabel* StatusLine() const { return statusLine_; }
    CSSplitter* Splitter() const { return splitter_; }
    QSystemTrayIcon* Tray() const { return tray_; }
    int TickCount() const { return tick_; }
    // One tick of the one-second timer.
    void OnTimer();
    QTimer& SecondTimer() { return timer_; }
    QMenu* MoreMenu() const { return moreMenu_; }
    CBtnDlgView* GroupsButton() const { return groupsButton_; }
    CGroupViewDialog* GroupPane() const { return groupPane_; }
    CBtnDlgView* ViewsButton() const { return viewsButton_; }
    CTreeViewDialog* ViewsPane() const { return viewsPane_; }
    CDlgLog* LogPane() const { return logPane_; }
    CAuctionProperty* PropertyPanel() const { return propertyPanel_; }
    ImportCommands* Imports() const { return imports_; }
    MemberCommands* Member() const { return member_; }
    BrowserPaneCommands* BrowserPane() const { return browser_; }
    QLabel* InfoLink() const { return infoLink_; }
    FileCommands* Files() const { return files_; }
    const std::string& LastNotice() const { return lastNotice_; }
    CGridHeaderManager& Columns() { return columns_; }

signals:
    // A hand-over was handled (1) or refused, cancelled or found nothing to add
    // (0). A list page reports once its import has ended.
    void externalRecordProcessed(int result);

protected:
    void OnInitDialog() override;
    qv::LRESULT OnWindowMessage(const qv::Message& message) override;
    void reject() override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildLayout();
    void BuildMenus();
    void BuildStrips();
    // Connects the commands whose windows live elsewhere (MainCommandHooks.cpp).
    void ConnectCommandHooks();
    // The first run's guide, then the import from the previous version or the accounts page.
    void RunFirstStart();
    void AfterFirstRunGuide();
    void LoadPreviousDataFile(const qv::RegistryStore& store);
    // The Auction menu: the add commands, then the grid's menu for the selection.
    void FillAuctionMenu(QMenu* menu);
    // "eBay Auction" and "Search result": the add-auction dialog, then the text as a hand-over.
    void RunAddAuctionDialog();
    void CreateSearchButtons(QBoxLayout* row);
    QMenu* AddMenu(int menuId, const char* name, const QString& title);
    // The main window's handling of a view change (kind 1): the delete strip in the Deleted view.
    void OnViewChanged(const ViewFilter* filter);
    void CreateTray();
    void StartEngine();
    void OnDestroy();
    void SaveDataOnce(const char* reason);
    void MinimizeToTray();
    void EndDialog();
    qv::LRESULT OnEngineMessage(int code, qv::LPARAM lParam);
    qv::LRESULT OnWorkerMessage(int kind, STR_MESSAGE* record);
    void OnStartUi();
    void OnWakeUpMessage(int code, qv::LPARAM lParam);
    // The power broadcast: logs the event and, before the computer sleeps,
    // arms the wake timer and then lets the computer go.
    qv::LRESULT OnPowerBroadcast(int event, qv::LPARAM lParam);
    // Follows logind's sleep notice as power broadcasts to this window.
    void StartSleepWatch();
    int ProcessExternalRecord(std::unique_ptr<ExternalCommandRecord> record);
    // Processes a hand-over and reports it, unless a list import still runs.
    void HandleExternalRecord(std::unique_ptr<ExternalCommandRecord> record);
    void OnListImportDone(int added);
    // Recounts the views after the auction list changed, without touching the
    // grid's rows: the bid group's auctions go to the group button's count.
    void RefreshViewCounts(const ViewFilter* record, bool refreshGroupPane);
    // The first rows: every auction of the remembered bid group (all without one).
    void ApplyStartView();
    void ShowNotice(int code, const std::string& text);
    // Selected auctions are no longer shown as newly added.
    void ClearNewMarks(const CQVArray& selected);
    // ---- the views pane (MainViews.cpp) ----
    void CreateViewsPane(QLayout* strip);
    // All auctions, without a group restriction, and every view counted again.
    void OnRefreshViews();
    // Selects the auction, or offers the item selector when the view does not show it.
    void ShowItemPopup(const CAuctionItem* auction);
    void Log(const std::string& line);
    void ApplyClockChange(const ClockChangeFilter::Decision& change);

    IMainEngine& engine_;
    std::unique_ptr<MainWindowAsk> ownAsk_;
    MainWindowAsk* ask_;
    std::unique_ptr<CWakeTimer> wakeTimer_;
    std::unique_ptr<qv::SleepWatch> sleepWatch_;
    std::function<void()> watchdogAction_;
    std::function<void()> restartAction_;
    CGridHeaderManager columns_;

    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QWidget* menuStrip_ = nullptr;
    QLabel* infoLink_ = nullptr;
    CEditSearch* searchBox_ = nullptr;
    QCheckBox* gridImages_ = nullptr;
    QLineEdit* addBox_ = nullptr;
    CBtnDlgView* viewsButton_ = nullptr;
    CTreeViewDialog* viewsPane_ = nullptr;
    CBtnDlgView* groupsButton_ = nullptr;
    CGroupViewDialog* groupPane_ = nullptr;
    std::unique_ptr<CGroupDialogs> groupDialogs_;
    ImportCommands* imports_ = nullptr;  // a child of the window
    SnipeWindowCommands* snipeWindows_ = nullptr;  // a child of the window
    MemberCommands* member_ = nullptr;   // a child of the window
    BrowserPaneCommands* browser_ = nullptr;  // a child of the window
    FileCommands* files_ = nullptr;      // a child of the window
    QWidget* actionStrip_ = nullptr;
    QToolButton* moreButton_ = nullptr;
    QMenu* moreMenu_ = nullptr;
    CSSplitter* splitter_ = nullptr;
    CAuctionListGtrl* grid_ = nullptr;
    QStackedWidget* bottomPane_ = nullptr;
    CDlgLog* logPane_ = nullptr;
    CAuctionProperty* propertyPanel_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QLabel* statusRight_ = nullptr;
    QTimer timer_;

    std::unique_ptr<CMainCommands> commands_;
    std::map<int, QAction*> actions_;
    std::map<int, QMenu*> menus_;
    std::map<int, std::function<void(QMenu*)>> menuBuilders_;
    std::map<int, CIToolBar*> strips_;
    CIToolBar* deleteStrip_ = nullptr;
    JDropTarget* dropTarget_ = nullptr;
    QToolButton* clearFindButton_ = nullptr;
    std::string lastBalloon_;
    // The last texts the add box added, until their auction is taken out as unknown.
    std::deque<std::string> boxAdds_;
    std::function<void(const std::string&)> companionExit_;
    int secondSel_ = PANE_BROWSER;
    int extIE_ = 0;
    bool startMinimized_ = false;
    bool startRefused_ = false;
    bool engineInitialised_ = false;
    bool engineStarted_ = false;
    bool viewsReady_ = false;
    bool uiStarted_ = false;
    bool closing_ = false;
    bool destroyed_ = false;
    bool savedOnce_ = false;
    bool localDst_ = false;
    ClockChangeFilter clockChanges_;
    int tick_ = 0;
    std::atomic<uint32_t> lastInputTick_{0};
    std::string nextSnipeItem_;
    // Hand-overs that came before the user interface started.
    std::vector<std::unique_ptr<ExternalCommandRecord>> pendingRecords_;
    std::string lastNotice_;
    QPoint popupAnchor_;
};
