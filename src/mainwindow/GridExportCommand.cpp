// The grid's export: the user chooses a file, the shown rows (or the given
// auctions) are written into it whole, and a failure is said.
#include <QApplication>
#include <QLocale>

#include "controls/FileChooser.h"
#include "core/AuctionItem.h"
#include "dialogs/DialogMessages.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/GridColumns.h"
#include "platform/AtomicFile.h"

namespace {
// Pairs of a label and its pattern, separated by '|' and ended by "||".
constexpr const char* kExportFilter =
    "Excel sheet(*.xls)|*.xls|CSV Files (*.csv)|*.csv|Tab-delimited Files (*.tdf)|*.tdf|Text Files "
    "(*.txt)|*.txt|Quorvane Files (*.qvf)|*.qvf|Quorvane Files 3(*.qv3)|*.qv3|All Files (*.*)|*.*||";
constexpr const char* kErrorOpenFile = "Error open file";

// The busy cursor is restored when the scope ends, including when formatting throws.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

// Builds the table from what the grid shows: the columns ShownSubItems returns, in that order, and
// each row's display text from OnGetItemInfo. The picture column is the exception: it exports the
// picture file name, read under the auction's read lock.
ExportTable CAuctionListGtrl::CollectExportTable() {
    ExportTable table;
    const std::vector<int> columns = Core().ShownSubItems();
    for (int column : columns) table.captions.push_back(Core().SubItem(column).caption.toStdString());
    const int count = GetItemCount();
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> cells;
        CAuctionItem* auction = AuctionAt(row);
        for (int column : columns) {
            if (column == COL_PICTURE && auction) {
                AuctionReadLock lock(auction);
                cells.push_back(AuctionPictureFile(*auction));
                continue;
            }
            CGridItem cell(row, column);
            OnGetItemInfo(cell);
            cells.push_back(cell.text.toStdString());
        }
        table.rows.push_back(std::move(cells));
    }
    return table;
}

void CAuctionListGtrl::ExportGrid(const QString& proposedName, int filterIndex,
                                  const std::vector<CAuctionItem*>* auctions) {
    CFileChooser chooser;
    chooser.Init(true, "*.*", proposedName, kExportFilter, filterIndex);
    if (!chooser.DoModal(this))
        return;
    const std::string path = chooser.GetPathName().toStdString();
    // Only a call with auctions lets a .qv3 name become the auction file; from the plain grid it
    // stays a text table.
    const ExportFormat format = ExportFormatOf(chooser.GetFileExt().toStdString(), auctions != nullptr);
    std::string text;
    {
        WaitCursor wait;
        if (format == ExportFormat::AuctionFile) {
            // Each record is formatted under its auction's lock.
            const std::string head = FormatAuctionExport({});
            // Starts with the header alone. With a null auctions list, the file is just the
            // header.
            text = head;
            if (auctions)
                for (CAuctionItem* a : *auctions) {
                    AuctionReadLock lock(a);
                    // Each single-auction result starts with the same header, so cutting
                    // head.size() chars keeps only that auction's record line.
                    text += FormatAuctionExport({a}).substr(head.size());
                }
        } else {
            // toLatin1 gives 0 for a decimal point outside Latin-1, and ListSeparatorFor then
            // picks ",".
            const char point = QLocale().decimalPoint().at(0).toLatin1();
            text = FormatExportTable(format, CollectExportTable(), ListSeparatorFor(point));
        }
    }
    std::string error;
    // The write happens after the wait cursor's scope has ended, so the error dialog is not shown
    // under the busy cursor. The dialog names the failure with the error text the writer returns.
    if (!qv::WriteFileAtomic(path, text, 0600, &error))
        ShowDialogMessage(this, QStringLiteral("%1\n%2").arg(kErrorOpenFile, QString::fromStdString(error)),
                          DialogMessageKind::Error);
}
