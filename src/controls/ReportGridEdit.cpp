// In-place editing of the report grid's cells: opening an editor on a cell
// (or letting the owner supply one), the end of an edit and storing its text,
// and the focus cell.
#include <QKeyEvent>

#include "controls/ReportGrid.h"

namespace {

// Opens an in-place editor on a cell: either one the grid's owner returns from the begin-edit
// notification, or a CReportEditCtrl built here. Ending an edit writes the text back through the
// core. The edit state is editor_, editItem_ and editSubItem_ together with the core's editor-open
// flag. BeginEdit sets this state, and EndEdit clears it, resetting editItem_ to -2; EndEdit is
// reached directly or through OnEditorEnd when the built editor finishes. The file also moves cell
// focus, scrolls a column into view and turns a typed character into an edit.
QRect ToRect(const GridRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

// position is a view position, where -1 is the entry row, allowed only with GRS_ENTRYROW.
// columnPosition is a shown-column index. Returns true only when an editor is open and focused.
bool CReportCtrl::BeginEdit(int position, int columnPosition, int key) {
    if (position == -2 || position < -2 || columnPosition < 0 ||
        (position == -1 && !(core_.Style() & GRS_ENTRYROW)) || position >= core_.GetItemCount())
        return false;
    const int sub = core_.ColumnPositionToSubItem(columnPosition);
    if (sub < 0)
        return false;
    // An open editor is committed before another one opens.
    if (editor_)
        EndEdit(true, nullptr);
    // The entry row keeps item -1; other positions map through the view order to a data index.
    const int item = position == -1 ? -1 : core_.DataIndex(position);
    CGridItem cell(item, sub);
    cell.mask = GIF_TEXT | GIF_STATE | GIF_LPARAM;
    // A failed read or a read-only cell refuses the edit before any edit state is set.
    if (!core_.GetItem(cell) || (cell.state & GIS_READONLY))
        return false;
    editItem_ = item;
    editSubItem_ = sub;

    ReportEditNotify record;
    record.code = RGN_BEGIN_EDIT;
    record.item = item;
    record.subItem = sub;
    if (position == -1)
        core_.GetEntryCellRect(columnPosition, record.rect);
    else
        core_.GetItemRect(position, columnPosition, record.rect, 1);
    record.key = key;
    if (cell.mask & GIF_TEXT)
        record.text = cell.text;
    record.lParam = cell.lParam;
    // A non-zero answer means the owner supplies the editor. It is used as given, and a null
    // editor ends BeginEdit with false.
    if (OnEditNotify(record) != 0) {
        if (!record.editor)
            return false;
        editor_ = record.editor;
        core_.SetEditorOpen(true);
        editor_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    GridRect area;
    QWidget* parent = nullptr;
    // The built-in editor needs cell text and a place from EditorPlace. Its area is then moved
    // down 2 pixels.
    if (!(cell.mask & GIF_TEXT) || !EditorPlace(position, columnPosition, sub, parent, area))
        return false;
    area.top += 2;
    auto* edit = new CReportEditCtrl(item, sub, record.extra, parent, ToRect(area),
                                     [this](ReportEditNotify& end) { OnEditorEnd(end); });
    edit->setFont((cell.state & GIS_BOLD) ? boldFont_ : font_);
    edit->setText(cell.text);
    ApplyEditKey(*edit, key);
    edit->show();
    editor_ = edit;
    core_.SetEditorOpen(true);
    edit->setFocus(Qt::OtherFocusReason);
    return true;
}

void CReportCtrl::OnEditorEnd(ReportEditNotify& record) {
    // The grid's owner hears of it first: a non-zero answer discards the edit.
    record.item = editItem_;
    record.subItem = editSubItem_;
    if (const GridRow* row = core_.StoredRow(editItem_))
        record.lParam = row->lParam;
    if (OnEditNotify(record) != 0)
        EndEdit(false, nullptr);
    else
        EndEdit(record.key != 27, &record);
}

void CReportCtrl::EndEdit(bool commit, const ReportEditNotify* record) {
    QWidget* editor = editor_;
    // Nothing happens when no editor is open. editor_ is cleared first, so any call that reaches
    // EndEdit again during teardown returns at once.
    if (!editor)
        return;
    editor_ = nullptr;
    core_.SetEditorOpen(false);
    // Owner-data grids and cancelled edits write nothing. Otherwise the text comes from the record
    // if one is given, or else from a line edit or combo box editor.
    if (!core_.OwnerData() && commit) {
        CGridItem cell(editItem_, editSubItem_);
        cell.mask = GIF_TEXT;
        if (record) {
            cell.text = record->text;
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            cell.text = edit->text();
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            cell.text = combo->currentText();
        }
        // A row deleted meanwhile makes SetItem refuse: nothing is written.
        core_.SetItem(cell);
    }
    // Focus is read before hiding, because hiding moves it. The grid takes focus back only if the
    // editor had it.
    const bool hadFocus = editor->hasFocus();
    editor->hide();
    // deleteLater is used because EndEdit can run inside the editor's own end callback.
    editor->deleteLater();
    editItem_ = -2;
    editSubItem_ = -1;
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    core_.SetHasFocus(hasFocus());
    InvalidateAll();
}

bool CReportCtrl::SetFocusCell(int position, int columnPosition) {
    return core_.SetFocusCell(position, columnPosition);
}

// Scrolls only when the column sticks out on either side, and then to its left edge. For example,
// x 300, width 100, viewport 350 and scroll 0 give 400 > 350, so the view scrolls to 300.
void CReportCtrl::EnsureColumnVisible(int columnPosition) {
    const int sub = core_.ColumnPositionToSubItem(columnPosition);
    if (sub < 0)
        return;
    const int x = core_.ColumnLeft(columnPosition);
    const int w = core_.SubItem(sub).width;
    const int scroll = core_.GetScrollPosition(0);
    if (x + w > viewport()->width() + scroll || x < scroll)
        core_.ScrollTo(0, x);
}

// Returns true only when an edit actually started.
bool CReportCtrl::TypeIntoFocusCell(QKeyEvent* event) {
    // With cell focus, or in the entry row, a typed character opens the focus cell.
    const bool cellFocus = (core_.Style() & GRS_CELLFOCUS) || core_.FocusRow() == -1;
    if (!cellFocus || (event->modifiers() & Qt::ControlModifier) || event->text().isEmpty() ||
        core_.FocusColumn() < 0 || editor_)
        return false;
    // Only the first UTF-16 unit of the typed text is passed on as the key.
    const int key = event->text().at(0).unicode();
    if (key == 27)
        return false;
    return BeginEdit(core_.FocusRow(), core_.FocusColumn(), key);
}
