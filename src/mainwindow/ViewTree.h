#pragma once
// The views pane: drops down from the main window's views button, shows the
// tree of views with their counts and two check boxes that narrow the grid to
// auctions or to Buy It Now listings. Picking a view sends the grid the view
// filter; the button's face shows the view with its icon and count.
#include <QCheckBox>
#include <QIcon>
#include <QList>
#include <functional>
#include <vector>

#include "controls/BaseTreeCtrl.h"
#include "controls/DropDown.h"
#include "mainwindow/ViewList.h"

class CAuctionItem;
class CGroupItem;
class CTreeViewDialog;

class CViewTree : public CBaseTreeCtrl {
    Q_OBJECT
public:
    static constexpr const char* kSection = "Views\\View";

    explicit CViewTree(QWidget* parent = nullptr);
    ~CViewTree() override;

    virtual void BuildTree(CTreeViewDialog* pane, int ownerValue);
    // The pane is going: the tree no longer calls it.
    void DetachPane() { pane_ = nullptr; }
    virtual void OnItemClick(bool resetGroup);
    virtual void ChooseView(bool resetGroup);
    void CountViews(const std::vector<CAuctionItem*>& auctions, int deletedCount);
    void RefreshCaptions();
    // The width the captions take, indentation and images included.
    int CaptionsWidth() const { return sizeHintForColumn(0); }
    void RestoreChosen();

    bool Built() const { return built_; }
    // The view of the caret item (null when none).
    CGroupItem* CaretView() const;
    QTreeWidgetItem* ChosenItem() const { return chosen_; }
    QTreeWidgetItem* ItemOfView(int viewId) const;
    // The images by icon number.
    void SetImages(const QList<QIcon>& images) { images_ = images; }
    QIcon Image(int index) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CTreeViewDialog* pane_ = nullptr;
    int ownerValue_ = 0;
    QTreeWidgetItem* chosen_ = nullptr;
    bool built_ = false;
    QList<QIcon> images_;
};

class CTreeViewDialog : public CBaseDialogDropDown {
    Q_OBJECT
public:
    static constexpr int IDD = 1502;
    enum : int { IDC_AUCTIONS_ONLY = 1054, IDC_BUY_IT_NOW_ONLY = 1058, IDC_TREE = 1005 };
    static constexpr int kAllAuctionsCommand = 36864;

    explicit CTreeViewDialog(QWidget* parent = nullptr);
    ~CTreeViewDialog() override;

    // The window that gets the view filter (the grid) and the window that is
    // invalidated and focused after a choice (the main window).
    void SetGridTarget(qv::MessageTarget* grid) { grid_ = grid; }
    void SetMainWindow(QWidget* main) { main_ = main; }
    // Counts the views again before the pane opens (none: the counts stay).
    void SetRecount(std::function<void()> recount) { recount_ = std::move(recount); }

    void SetOwnerButton(CBtnDlgView* button, int value) override;
    void ShowPanelAt(const QRect& buttonOnScreen) override;
    void ClosePanel(QWidget* takingOver) override;
    void DrawOwnerButton(QPainter& painter, const QRect& rect, bool pressed) override;
    void OnCommand(int commandId) override;

    void SendViewFilter(int groupId, bool resetGroup, bool forceGroup);
    void SelectView(int viewId, bool send, bool clearGroup);
    void UpdateCounts(const std::vector<CAuctionItem*>& auctions, int deletedCount);
    void OnViewChosen(bool resetGroup);

    // The face's text (empty without a chosen view).
    std::string ButtonText() const;
    // The id of the selected view, or 0 without one.
    int SelectedViewId() const;
    CViewTree* Tree() const { return tree_; }
    QCheckBox* AuctionsOnly() const { return auctionsOnly_; }
    QCheckBox* BuyItNowOnly() const { return buyItNowOnly_; }
    bool Shown() const { return shown_; }

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnCheckClicked();
    void InvalidateMain();
    // Widens the pane so that every view's caption with its count shows whole.
    void FitWidthToCaptions();

    QCheckBox* auctionsOnly_ = nullptr;
    QCheckBox* buyItNowOnly_ = nullptr;
    CViewTree* tree_ = nullptr;
    qv::MessageTarget* grid_ = nullptr;
    QWidget* main_ = nullptr;
    std::function<void()> recount_;
    bool shown_ = false;
};
