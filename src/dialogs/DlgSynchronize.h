#pragma once
// "QV Web - Synchronize web snipes": the program's pending web snipes beside
// the ones the web-snipe service holds, one row per auction with the proposed
// action, which the user may change before "Synchronize" carries them out.
// Run by hand it is a modal dialog whose receive step runs on a worker; Exit
// stops that worker's transfer and the dialog goes at once, leaving the worker
// to end by itself. Run automatically nothing is shown and both steps run on a
// worker while the caller's thread keeps handling events; when the program
// quits meanwhile, the run stops that worker's transfer and returns at once.
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "controls/BaseDialog.h"
#include "controls/QuickList.h"
#include "engine/WebSync.h"

class CDlgSynchronize;
class CManagerAuctions;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QMenu;

enum SynchronizeColumn : int { SYNC_COL_ITEM, SYNC_COL_TITLE, SYNC_COL_ACTION, SYNC_COL_STATUS, SYNC_COL_GROUP };

// Row colours: a row that needs a choice, a row over the service's limit.
constexpr GridColor kSyncChoiceColor = 0x7878E1;   // red 225, green 120, blue 120
constexpr GridColor kSyncLimitedColor = 0xB4B4E1;  // red 225, green 180, blue 180
GridColor SynchronizeRowColor(const CWEBItem& row);

class CSynchronizeGrid : public CQuickList {
public:
    enum : int { IDC = 1576 };
    explicit CSynchronizeGrid(CDlgSynchronize& dialog, QWidget* parent);
    ~CSynchronizeGrid() override;

    // Sorts the rows by a column (item number, title or action); other columns do nothing.
    void SortBy(int column);
    // Opens menu 216 for a row (or, with row -1, for every row: "To All").
    void ChooseAction(int row, const QPoint& globalPos);
    void CopySelection();

protected:
    QuickListItemInfo& FillItemInfo(QuickListItemInfo& info, int row, int column, const QuickListHit* hit) override;
    void OnCellClick(const QuickListHit& hit) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CDlgSynchronize& dialog_;
};

class CDlgSynchronize : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 199;
    enum : int {
        IDC_STATUS = 1186,
        IDC_PROGRESS = 1183,
        IDC_LINK = 1596,
        IDC_TO_ALL = 1600,
        IDC_FROM_WEB = 1589,
        ID_QV_TO_WEB = 2516,
        ID_WEB_TO_QV = 2517,
        ID_NO_CHANGE = 2518,
        ID_SET_GROUP = 2521,
        ID_COPY = 1325,
    };

    CDlgSynchronize(int kind, bool automatic, CManagerAuctions& auctions, QWidget* parent = nullptr);
    ~CDlgSynchronize() override;

    // Automatic: both steps on a worker, returns the first non-zero result.
    // Manual: the modal dialog; returns 0.
    int Run();
    // Reports for the caller after Run.
    bool UnsynchronisedRowsRemain() const { return unsynchronised_; }
    int CreatedCount() const { return workerLeft_ ? 0 : session_->CreatedCount(); }

    CWebSyncSession& Session() { return *session_; }
    CSynchronizeGrid* Grid() const { return grid_; }
    QPushButton* SynchronizeButton() const { return synchronize_; }
    QPushButton* ExitButton() const { return exit_; }
    QLabel* StatusText() const { return status_; }
    bool Receiving() const { return receiving_; }

    // The grid's row actions (menu 216).
    void SetAction(int row, int action);
    void SetGroup(int row);
    // The send step ("Synchronize").
    void OnSynchronize();

    void Close(bool byUser) override;

signals:
    void statusChanged(const QString& text);
    void receiveDone(int result);
    // An automatic run's worker has ended both steps with this result.
    void runDone(int result);

protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // What the receive worker may reach of the dialog; cut when the dialog goes.
    struct WorkerLink {
        std::mutex mutex;
        CDlgSynchronize* dialog = nullptr;
        // Runs call on the dialog's thread, unless the dialog went before.
        void Post(std::function<void(CDlgSynchronize&)> call);
    };

    void StartReceive();
    void OnReceiveDone(int result);
    void Redraw();
    // Stops the receive worker and hands it over to end by itself.
    void LeaveWorker();

    bool automatic_;
    CManagerAuctions& auctions_;
    // Shared with the receive worker, which may outlive the dialog.
    std::shared_ptr<CWebSyncSession> session_;
    std::shared_ptr<WorkerLink> link_;
    std::thread worker_;
    std::atomic<bool> receiving_{false};
    bool receiveStarted_ = false;
    bool cursorSet_ = false;
    bool unsynchronised_ = false;
    bool workerLeft_ = false;  // an automatic run let its worker go unfinished
    CSynchronizeGrid* grid_ = nullptr;
    QPushButton* synchronize_ = nullptr;
    QPushButton* exit_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QToolButton* toAll_ = nullptr;
};
