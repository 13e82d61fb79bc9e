#pragma once
// The bid groups pane: drops down from the main window's group button, lists
// the groups with their auction counts, restricts the auction grid to one
// group, and opens the group dialogs.
#include <QListWidget>
#include <vector>

#include "controls/DropDown.h"

class CAuctionItem;
class CAuctionListGtrl;
class IGroupDialogs;
class QToolButton;

// Commands of the pane (the split part of the button sends the first two).
enum GroupViewCommand : int {
    GVC_NEW_GROUP = 4097,
    GVC_GROUP_PROPERTIES = 4098,
    GVC_DELETE_GROUP = 4099,
    GVC_VIEW_ALL = 4100,
    GVC_SELECT_GROUP_FIRST = 36864,  // + group id, up to 10000
    GVC_SELECT_GROUP_LAST = 36864 + 10000,
};

// The list reacts to selection and focus changes only while armed (the pane
// is open and filled).
class CGroupList : public QListWidget {
    Q_OBJECT
public:
    explicit CGroupList(QWidget* parent = nullptr) : QListWidget(parent) {}
    bool armed = false;

signals:
    void focusLostOutside();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

class CGroupViewDialog : public CBaseDialogDropDown {
    Q_OBJECT
public:
    static constexpr int IDD = 140;
    static constexpr const char* kSection = "Views\\View";
    // The width of the button's split part and of its colour square.
    static constexpr int kSplitWidth = 22;

    explicit CGroupViewDialog(QWidget* parent = nullptr);
    ~CGroupViewDialog() override;

    // The grid the pane filters, and the dialogs it opens (both may be null).
    void SetGrid(CAuctionListGtrl* grid) { grid_ = grid; }
    void SetGroupDialogs(IGroupDialogs* dialogs) { dialogs_ = dialogs; }

    void SetOwnerButton(CBtnDlgView* button, int value) override;
    void ShowPanelAt(const QRect& buttonOnScreen) override;
    void ClosePanel(QWidget* takingOver) override;
    void DrawOwnerButton(QPainter& painter, const QRect& rect, bool pressed) override;
    void OnCommand(int commandId) override;

    void SelectGroup(int groupId, bool send);
    void SetGroupCount(const std::vector<CAuctionItem*>& auctions);
    int HandleGroupCommand(int command, int groupId);

    int SelectedGroup() const { return selectedGroup_; }
    int SelectionGroup() const { return selectionGroup_; }
    // The group a command works on: the selected auction's, else the selected one.
    int CommandGroup() const { return selectionGroup_ ? selectionGroup_ : selectedGroup_; }
    // The button face's text ("name (count)", "Bid groups", or empty for a
    // selected group that no longer exists).
    QString ButtonText() const;
    CGroupList* List() const { return list_; }

    // The group record is about to be freed (the delete dialog tells it): forget it.
    void GroupFreed(int groupId);

signals:
    // Passed on from the delete dialog before the group record is freed.
    void groupAboutToBeFreed(int groupId);

private:
    void FillList();
    void OnItemChanged();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnViewAll();
    void InvalidateOwner();

    CGroupList* list_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* modify_ = nullptr;
    QToolButton* delete_ = nullptr;
    QToolButton* viewAll_ = nullptr;
    CAuctionListGtrl* grid_ = nullptr;
    IGroupDialogs* dialogs_ = nullptr;
    int selectedGroup_ = 0;
    int selectionGroup_ = 0;
    int selectedCount_ = 0;
    int countGroup_ = 0;  // the group selectedCount_ was counted for
};
