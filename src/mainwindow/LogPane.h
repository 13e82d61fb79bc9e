#pragma once
// The event log pane under the auction grid: the newest log entries of this run
// that the event-log settings show, newest last, with its menu (clear, copy, the
// auction's log, the full log, the log settings, auto scroll).
#include <deque>
#include <memory>
#include <QAction>
#include <QMenu>
#include <functional>
#include <string>
#include <vector>

#include "controls/BaseDialog.h"
#include "controls/QuickList.h"

class CLogItem;

// Log pane menu commands.
enum LogMenuCommand : int {
    ID_LOG_CLEAR_LIST = 1538,
    ID_LOG_COPY = 1325,
    ID_LOG_VIEW_AUCTION_LOG = 1356,
    ID_LOG_VIEW_FULL_LOG = 1381,
    ID_LOG_SETTINGS = 1373,
    ID_LOG_AUTO_SCROLL = 1332,
};

// The cell colours of both log lists (Windows COLORREF values).
constexpr GridColor kLogBackground = 0xFCF2F2;
constexpr GridColor kLogSelectedText = 0x80FAF0;
constexpr GridColor kLogSelectedBack = 0x60321E;
constexpr GridColor kLogSelectedBackNoFocus = 0x783C14;

// The colours of a cell of either log list on its background.
void SetLogCellColours(QuickListItemInfo& info, GridColor background);
// The small images of the log lists.
const std::vector<QPixmap>& LogImages();
// A column of a log list: its caption, its width, and the widest text it
// shows, which the width grows to fit.
struct LogColumn {
    const char* caption;
    int width;
    const char* widest;
};
// Texts as wide as the widest of a time, an item number and a status.
constexpr const char* kLogTimeSample = "0000.00.00 00:00:00";
constexpr const char* kLogItemSample = "000000000000";
// Sets up a log list: full-row selection over several rows, the background,
// the columns (their first draws an image) and their widths kept under
// section/"LogViewGrid".
void SetUpLogList(CQuickList& list, GridColor background, const std::vector<LogColumn>& columns, const char* section);

// The texts of the selected rows: each cell followed by a blank, rows joined by CRLF.
std::string ListSelectionText(CQuickList& list);
// Puts that text on the clipboard (nothing when it is empty).
void CopyListSelectionToClipboard(CQuickList& list);

class CLogViewListGtrl : public CQuickList {
    Q_OBJECT
public:
    static constexpr const char* kSection = "Views\\Log";
    explicit CLogViewListGtrl(QWidget* parent = nullptr);
    ~CLogViewListGtrl() override;

    void SetWindows(QWidget* second, qv::MessageTarget* main) {
        second_ = second;
        main_ = main;
    }
    void OnItem(CLogItem* entry);
    void OnStatus(CLogItem* entry);
    std::vector<CLogItem*> Entries() const;
    // Rows beyond the log's kept entries are dropped from the top in steps of this many.
    static constexpr size_t kDropStep = 500;

    // The menu's commands.
    void ClearList();
    void AutoScroll();
    void ViewAuctionLog();
    void ViewFullLog();
    void OpenLogSettings();
    // Whether "View auction log" is available for the selection.
    bool CanViewAuctionLog();
    QMenu* Menu() const { return menu_; }
    QAction* Action(int id) const;
    // Tests replace what opens the view file and what shows a message.
    std::function<bool(const std::string& path)> openFile;
    std::function<void(const QString& text)> showMessage;
    std::function<void(const std::string& itemNumber)> openAuctionLog;

protected:
    QuickListItemInfo& FillItemInfo(QuickListItemInfo& info, int row, int column, const QuickListHit* hit) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::vector<int> SelectedRows() const;
    void DropOldestRows(size_t count);
    // The shown entries: shares of the log's, so a row outlives the log's
    // copy; at most the log's kept entries and one step more.
    std::deque<std::shared_ptr<CLogItem>> entries_;
    // Columns the user has sized (bit per column): they keep their width, the
    // others grow to each new line's text.
    int userSized_ = 0;
    bool fitting_ = false;
    QWidget* second_ = nullptr;
    qv::MessageTarget* main_ = nullptr;
    QMenu* menu_ = nullptr;
};

class CDlgLog : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 143;
    explicit CDlgLog(QWidget* parent = nullptr);

    void SetOwners(QWidget* second, qv::MessageTarget* main);
    CLogViewListGtrl* List() const { return list_; }

protected:
    qv::LRESULT OnWindowMessage(const qv::Message& message) override;
    void accept() override {}
    void reject() override {}

private:
    CLogViewListGtrl* list_ = nullptr;
};
