#pragma once
// "Auction Grid Columns": the column chooser for the current column set.
// Ticking a row shows its column; "Move UP" and "Move Down" change the order.
// OK stores the choice into the set; the caller then applies the set.
#include <vector>

#include "controls/BaseDialog.h"

class QListWidget;
class QPushButton;
class CGridHeaderManager;
class CHeaderItem;

class CDlgGridColumn : public CResDialog {
public:
    static constexpr int IDD = 135;
    static constexpr int IDC_LIST = 1108;
    static constexpr int IDC_MOVE_UP = 1100;
    static constexpr int IDC_MOVE_DOWN = 1103;

    CDlgGridColumn(CGridHeaderManager& manager, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    QPushButton* MoveUpButton() const { return up_; }
    QPushButton* MoveDownButton() const { return down_; }
    void MoveSelected(int step);
    void accept() override;

private:
    void UpdateButtons();
    void FillList();

    CGridHeaderManager& manager_;
    std::vector<CHeaderItem*> working_;  // the working order of the set
    std::vector<int> rows_;              // list row -> index in working_
    QListWidget* list_;
    QPushButton* up_;
    QPushButton* down_;
};
