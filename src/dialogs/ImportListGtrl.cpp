/*
 * Shows a check-box list over the import job's item vector, which it reads and reorders in place
 * but never copies. FillItemInfo answers each cell from that vector, ClickCell and DoubleClickCell
 * change an item and redraw, and header clicks sort the vector. The row count is set only in
 * SetItems, so it must be called again when the vector is replaced.
 */
#include "dialogs/ImportListGtrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include "core/EbayPages.h"
#include "core/Globals.h"
#include "core/Sites.h"

namespace {

constexpr GridColor kOddRowColor = GridRgb(237, 249, 255);
constexpr GridColor kEvenRowColor = GridRgb(255, 255, 255);

// Flag images by mark image number, and the PayPal mark.
std::vector<QPixmap> MakeImportImages() {
    // Makes one 16x16 image per index from 0 to kPayPalImage, so a mark's image number indexes the
    // vector directly; the last image is the PayPal letter.
    std::vector<QPixmap> images;
    for (int i = 0; i <= CImportListGtrl::kPayPalImage; ++i) {
        QPixmap pix(16, 16);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        if (i == CImportListGtrl::kPayPalImage) {
            p.setPen(QColor(0, 48, 135));
            p.setFont(QFont("Sans", 9, QFont::Bold));
            p.drawText(pix.rect(), Qt::AlignCenter, "P");
        } else {
            p.setPen(QColor(60, 60, 60));
            p.drawLine(4, 2, 4, 14);
            p.setPen(Qt::NoPen);
            // The hue steps by 47 degrees per index so that neighbouring marks differ: index 1
            // gets hue 47, and index 8 gets 376 % 360 = 16.
            p.setBrush(QColor::fromHsv((i * 47) % 360, 200, 220));
            p.drawRect(5, 2, 8, 6);
        }
        images.push_back(pix);
    }
    return images;
}

}  // namespace

// The images are painted once per list and kept for its lifetime, because cells point at images_.
CImportListGtrl::CImportListGtrl(QWidget* parent) : CQuickList(parent), images_(MakeImportImages()) {
    setObjectName(QString::number(IDC));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    SetBkColor(kEvenRowColor);
    openAddress = [](const std::string& address) { OpenUrl(address, 1, false, false); };
    if (CGlobals* globals = GetGlobalsPtr())
        if (CPreferredSite* site = globals->GetSite(-1))
            itemPageBase = site->requestAddress;
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CImportListGtrl::SortByColumn);
}

void CImportListGtrl::InsertImportColumns() {
    // Wide enough for a twelve-digit item number after its check box and for the column titles.
    const struct {
        const char* caption;
        int width, align;
    } columns[] = {{"Item", 130, 0},      {"Description", 190, 0}, {"Bids", 35, 1}, {"Price", 80, 2},
                   {"Buy It Now", 70, 2}, {"PayPal", 50, 0},       {"Flag", 40, 0}};
    // The table needs one entry per IMPCOL column, in column order. Its align codes 1 and 2 match
    // the text-format bits that FillItemInfo sets for Bids and the money columns.
    for (int i = 0; i < IMPCOL_COUNT; ++i)
        InsertColumn(i, columns[i].caption, columns[i].width, columns[i].align);
}

void CImportListGtrl::SetItems(ImportItemList* items) {
    items_ = items;
    // A null vector shows an empty list. The pointer is kept, so the vector must stay alive until
    // SetItems is called with another vector or with null.
    SetItemCount(items ? static_cast<int>(items->size()) : 0);
}

CImportItem* CImportListGtrl::Item(int row) const {
    if (!items_ || row < 0 || row >= static_cast<int>(items_->size()))
        return nullptr;
    return (*items_)[row].get();
}

QuickListItemInfo& CImportListGtrl::FillItemInfo(QuickListItemInfo& info, int row, int column,
                                                 const QuickListHit*) {
    const CImportItem* item = Item(row);
    if (!item)
        return info;
    info.bkColor = row % 2 ? kOddRowColor : kEvenRowColor;
    // eBay's texts are shown as they are, never as markup.
    info.text = QString::fromStdString(ImportCellText(*item, column));
    if (column == IMPCOL_DESCRIPTION)
        info.toolTip = info.text;
    if (column == IMPCOL_BIDS)
        info.textFormat |= 1;
    if (column == IMPCOL_PRICE || column == IMPCOL_BUY_IT_NOW)
        info.textFormat |= 2;
    if (column == IMPCOL_ITEM) {
        info.hasCheckBox = true;
        info.checkState = item->selected ? QL_CHECKED : 0;
    }
    if (column == IMPCOL_PAYPAL && item->payPal) {
        info.image = kPayPalImage;
        info.imageList = &images_;
    }
    if (column == IMPCOL_FLAG && item->flagMark != 0) {
        const CMark* mark = TheGlobals().FindMark(item->flagMark);
        // Only marks whose image number falls inside images_ are drawn. An unknown mark id or an
        // out-of-range image leaves the cell empty.
        if (mark && mark->image >= 0 && mark->image < static_cast<int>(images_.size())) {
            info.image = mark->image;
            info.imageList = &images_;
            info.toolTip = QString::fromStdString(mark->name);
        }
    }
    return info;
}

void CImportListGtrl::ClickCell(int row, int column, bool onCheckBox) {
    CImportItem* item = Item(row);
    if (!item)
        return;
    if (column == IMPCOL_ITEM && onCheckBox) {
        // Toggles between 0 and 1. Only this path emits the signal that rewrites the status line;
        // flag-cell clicks do not.
        item->selected = item->selected ? 0 : 1;
        RedrawAll();
        emit importFlagsChanged();
    } else if (column == IMPCOL_FLAG) {
        ToggleFlagMark(*item);
        RedrawAll();
    }
}

void CImportListGtrl::DoubleClickCell(int row, int column) {
    CImportItem* item = Item(row);
    if (!item)
        return;
    if (column == IMPCOL_FLAG) {
        if (!chooseFlag)
            return;
        const int mark = chooseFlag(this);
        // A cancelled choice (-1) keeps the old mark, but the list is redrawn either way.
        if (mark >= 0)
            item->flagMark = mark;
        RedrawAll();
        return;
    }
    // Only a well-formed item number is ever put into an address.
    const std::string address = ImportItemPageAddress(itemPageBase, item->itemNumber);
    if (!address.empty() && openAddress)
        openAddress(address);
}

void CImportListGtrl::OnCellClick(const QuickListHit& hit) {
    ClickCell(hit.item, hit.subItem, hit.onCheckBox);
}

void CImportListGtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QuickListHit hit;
    // A double-click on the check box goes to the base class, so toggling quickly does not open
    // the item page.
    if (event->button() == Qt::LeftButton && HitTest(event->position().toPoint(), hit) && !hit.onCheckBox)
        DoubleClickCell(hit.item, hit.subItem);
    else
        CQuickList::mouseDoubleClickEvent(event);
}

void CImportListGtrl::SortByColumn(int column) {
    if (!items_ || column < 0 || column >= IMPCOL_COUNT)
        return;
    // sort_ records the click, then the shared vector is reordered in place. This changes the
    // job's own item order, not just the view.
    sort_.Click(column);
    SortImportItems(*items_, sort_);
    RedrawAll();
}
