#pragma once
// The list of the import confirmation: a virtual list over the job's items
// (no copy is made) with a check box per item, alternating row colours, the
// PayPal and flag images, and the sort by column header.
#include <functional>

#include "controls/QuickList.h"
#include "core/ImportRecords.h"
#include "dialogs/ImportConfirmLogic.h"

class CImportListGtrl : public CQuickList {
    Q_OBJECT
public:
    static constexpr int IDC = 1440;
    static constexpr int kPayPalImage = 50;

    explicit CImportListGtrl(QWidget* parent = nullptr);

    // Shows the items; the list keeps the pointer.
    void SetItems(ImportItemList* items);
    void InsertImportColumns();
    const ImportSortState& SortState() const { return sort_; }
    // A click on a column header.
    void SortByColumn(int column);

    // What a double-click on the Flag cell asks for: the chosen mark id, or -1
    // when the user cancelled. Unset: the double-click does nothing.
    std::function<int(QWidget* parent)> chooseFlag;
    // Opens an address in the user's browser (OpenUrl unless a test sets another).
    std::function<void(const std::string& address)> openAddress;
    // The base address of the item pages ("...?ViewItem&item=" follows).
    std::string itemPageBase;

    // The user's actions on a cell (also called by the mouse handlers).
    void ClickCell(int row, int column, bool onCheckBox);
    void DoubleClickCell(int row, int column);

signals:
    // An import flag changed: the status line is rewritten.
    void importFlagsChanged();

protected:
    QuickListItemInfo& FillItemInfo(QuickListItemInfo& info, int row, int column,
                                    const QuickListHit* hit) override;
    void OnCellClick(const QuickListHit& hit) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CImportItem* Item(int row) const;

    ImportItemList* items_ = nullptr;
    ImportSortState sort_;
    std::vector<QPixmap> images_;
};
