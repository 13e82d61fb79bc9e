/*
 * Defines a CIGridWnd subclass for the harness tests. The constructor passes GRS_OWNERDATA and the
 * given style to ModifyReportStyle, then inserts and activates the requested number of string
 * columns before laying out and sizing the grid. AddRow appends rows through InsertItem and
 * SetItem, and Text reads one cell back through Core().GetItem. The overridden hooks push every
 * notification code and every previewed row into public vectors, so a test drives the grid and
 * then inspects them. endAnswer decides what the end-of-edit notification returns.
 */
#pragma once
// The grid the harness tests switch features on in: it stores its rows and
// records what it tells its owner.
#include <QLineEdit>
#include <QPainter>
#include <QStringList>
#include <vector>

#include "controls/ReportGrid.h"

// A grid that stores its rows, with the edit notifications recorded.
class HarnessGrid : public CIGridWnd {
public:
    // Each column i gets the caption "Column i", width 110 and HDF_STRING, so the default of 3
    // columns runs from Column 0 to Column 2; RecalcLayout and resize come only after every column
    // exists.
    explicit HarnessGrid(uint32_t style = 0, int columns = 3) {
        Core().ModifyReportStyle(GRS_OWNERDATA, style);
        for (int i = 0; i < columns; ++i) {
            GridSubItem def;
            def.caption = QString("Column %1").arg(i);
            def.width = 110;
            def.format = HDF_STRING;
            InsertSubItem(i, def);
            ActivateSubItem(i, i, 0, false, 0);
        }
        RecalcLayout();
        resize(420, 240);
    }
    void AddRow(const QStringList& texts, uint32_t state = 0) {
        // The new row goes at StoredCount(), the current number of stored rows, so rows append in
        // call order; QStringList::value gives an empty string when texts is empty.
        const int row = InsertItem(Core().StoredCount(), texts.value(0));
        // The remaining texts fill sub-items 1 onward with one SetItem each; with texts {"a","b"}
        // only sub-item 1 is set.
        for (int sub = 1; sub < texts.size(); ++sub) {
            CGridItem cell(row, sub);
            cell.mask = GIF_TEXT;
            cell.text = texts[sub];
            SetItem(cell);
        }
        // A zero state skips this call; a nonzero state is set on sub-item 1 only, with GIF_STATE
        // alone in the mask.
        if (state) {
            CGridItem cell(row, 1);
            cell.mask = GIF_STATE;
            cell.state = state;
            SetItem(cell);
        }
    }
    // Returns whatever text GetItem fills into a CGridItem built for that item and sub-item.
    QString Text(int item, int sub) {
        CGridItem cell(item, sub);
        Core().GetItem(cell);
        return cell.text;
    }
    // Every edit code is appended in arrival order; a begin-edit also stores the key it carried.
    // Only RGN_END_EDIT returns endAnswer, and every other code returns 0.
    intptr_t OnEditNotify(ReportEditNotify& record) override {
        codes.push_back(record.code);
        if (record.code == RGN_BEGIN_EDIT)
            beginKey = record.key;
        return record.code == RGN_END_EDIT ? endAnswer : 0;
    }
    // qobject_cast gives nullptr when Editor() returns null or a widget that is not a QLineEdit.
    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(Editor()); }
    // Appends each general notification code and always answers 0.
    intptr_t OnNotify(ReportNotify& n) override {
        notified.push_back(n.code);
        return 0;
    }
    // Fills a row's preview band with the preview colour and notes the row.
    void OnPreviewDraw(QPainter& painter, const GridRect& band, const CGridItem& row) override {
        previews.push_back(row.item);
        painter.fillRect(QRect(band.left, band.top, band.Width(), band.Height()), previewColor);
        // The caption is drawn in white inside the band narrowed by 6 pixels on each side, so a
        // band 420 wide leaves 408 for the text.
        painter.setPen(Qt::white);
        painter.drawText(QRect(band.left + 6, band.top, band.Width() - 12, band.Height()),
                         Qt::AlignVCenter | Qt::TextSingleLine, QString("Preview of row %1").arg(row.item));
    }

    // These vectors are never cleared here, so they hold everything since construction.
    std::vector<int> notified;
    std::vector<int> previews;
    // This is the fill colour of the next preview paint; a test may change it before repainting.
    QColor previewColor = QColor(0, 128, 0);

    std::vector<int> codes;
    // Holds the key of the latest begin-edit, and stays 0 until one arrives.
    int beginKey = 0;
    // Returned only for RGN_END_EDIT, and left at 0 unless a test sets it.
    intptr_t endAnswer = 0;
};

