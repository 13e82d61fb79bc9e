// The auction grid with 100,000 auctions, offscreen: cold paint of a full
// 1920x1080 viewport, the owner fills of a warm repaint, the countdown update,
// sorting by every column, find over all rows, select-all, and the grid's
// memory per row beyond the auctions. The cold paint is also given as a
// ratio to a plain QTableView over a table model with the same rows, columns,
// texts, colours and viewport, painted in the same run into the same image,
// so that the figure does not depend on the machine's speed. Both sides are
// painted once before timing, then in turns; each figure is the best of its
// samples (a busy machine only adds time), the medians are printed beside
// them. Sorting and find are also the best of three rounds, the countdown
// tick the median of 21; the slowest of each is printed beside. The last
// line carries the figures.
#include <malloc.h>
#include <stdlib.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/SettingsStore.h"
#include "engine/ManagerAuctions.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnSet.h"

namespace {

constexpr int kAuctions = 100000;
constexpr int kPaintSamples = 25;
constexpr int kSortColumns = 30;
constexpr int kRounds = 3;
constexpr int kTicks = 21;

double Ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n == 0 ? 0.0 : n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

class CountingGrid : public CAuctionListGtrl {
public:
    void OnGetItemInfo(CGridItem& cell) override {
        ++fills;
        CAuctionListGtrl::OnGetItemInfo(cell);
    }
    long fills = 0;
};

QColor ColorOf(GridColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The grid's shown cells of the rows in view, as a plain table model: the same
// texts and colours (the rows below the view are never painted).
class SameCellsModel : public QAbstractTableModel {
public:
    SameCellsModel(CAuctionListGtrl& grid, int rowsInView) : rows_(grid.GetItemCount()) {
        const std::vector<int> shown = grid.Core().ShownSubItems();
        columns_ = static_cast<int>(shown.size());
        for (int row = 0; row < rowsInView && row < rows_; ++row)
            for (int subItem : shown) {
                CGridItem cell(row, subItem);
                cell.mask = GIF_TEXT | GIF_TEXTCOLOR | GIF_BKCOLOR;
                grid.OnGetItemInfo(cell);
                Cell c;
                c.text = cell.text;
                if (cell.textColor != kNoColor)
                    c.fore = ColorOf(cell.textColor);
                if (cell.bkColor != kNoColor)
                    c.back = ColorOf(cell.bkColor);
                const uint32_t just = cell.format & 3;  // as the grid aligns its cells
                c.align = (just == 1 ? Qt::AlignHCenter : just == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
                cells_.push_back(c);
            }
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex& index, int role) const override {
        const size_t at = static_cast<size_t>(index.row()) * columns_ + index.column();
        if (at >= cells_.size())
            return {};
        const Cell& c = cells_[at];
        switch (role) {
            case Qt::DisplayRole:
                return c.text;
            case Qt::ForegroundRole:
                return c.fore.isValid() ? QVariant(c.fore) : QVariant();
            case Qt::BackgroundRole:
                return c.back.isValid() ? QVariant(c.back) : QVariant();
            case Qt::TextAlignmentRole:
                return static_cast<int>(c.align);
            default:
                return {};
        }
    }

private:
    struct Cell {
        QString text;
        QColor fore, back;
        Qt::Alignment align;
    };
    int rows_ = 0, columns_ = 0;
    std::vector<Cell> cells_;
};

const char* kWords[] = {"brass",  "oak",   "red", "lamp", "vinyl", "record", "film",  "camera",
                        "silver", "spoon", "old", "map",  "tin",   "toy",    "robot", "watch"};

}  // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/qvbenchgridXXXXXX";
    const char* home = mkdtemp(tmpl);
    if (!home)
        return 1;
    setenv("HOME", home, 1);
    setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    int result = 0;
    {
        CGlobals globals;
        SetSettingsFolder(globals.GetSettingsFolder());
        auto manager = std::make_unique<CManagerAuctions>();
        for (int i = 0; i < kAuctions; ++i) {
            auto* a = new CAuctionItem();
            a->SetItemNumber(std::to_string(100000000 + i).c_str());
            const std::string title =
                std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16] + " lot " + std::to_string(i);
            a->SetTitle(title.c_str());
            a->seller = "seller" + std::to_string(i % 997);
            a->currentPrice = (i * 7919) % 100000;
            a->currencyId = i % 3;
            a->bidCount = i % 40;
            a->state = (i % 3 == 0) ? STATE_HIGH_BIDDER : STATE_OUTBID;
            a->endTime = CTime::GetCurrentTime() + 60 * (i % 5000);
            manager->Add(a);
        }
        CGridHeaderManager columns;
        columns.LoadSettings();
        CountingGrid grid;
        grid.Initialise(nullptr, manager.get(), &columns);

        const size_t heapBefore = mallinfo2().uordblks;
        ViewFilter all;
        all.mask = 1;
        all.viewId = VIEW_ALL;
        grid.ApplyViewFilter(all);
        const size_t heapLists = mallinfo2().uordblks;
        grid.resize(1920 + 40, 1080 + 60);
        grid.show();
        QCoreApplication::processEvents();
        // Make the rows area exactly 1920 x 1080.
        grid.resize(grid.width() - grid.viewport()->width() + 1920,
                    grid.height() - grid.viewport()->height() + 1080);
        QCoreApplication::processEvents();
        const QSize size = grid.viewport()->size();
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        // The image's memory is touched once here, so that the paints below
        // are not charged for its first page faults.
        canvas.fill(Qt::white);

        // The same cells in a plain QTableView, the same viewport and image.
        const int rowHeight = std::max(1, grid.Core().RowHeight());
        auto model = std::make_unique<SameCellsModel>(grid, size.height() / rowHeight + 2);
        auto table = std::make_unique<QTableView>();
        table->setModel(model.get());
        table->setFont(grid.font());
        table->verticalHeader()->hide();
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setMinimumSectionSize(rowHeight);  // as many rows in view as the grid
        table->verticalHeader()->setDefaultSectionSize(rowHeight);
        const std::vector<int> shown = grid.Core().ShownSubItems();
        for (size_t i = 0; i < shown.size(); ++i)
            table->setColumnWidth(static_cast<int>(i), grid.Core().SubItem(shown[i]).width);
        table->resize(1920 + 60, 1080 + 80);
        table->show();
        QCoreApplication::processEvents();
        table->resize(table->width() - table->viewport()->width() + size.width(),
                      table->height() - table->viewport()->height() + size.height());
        QCoreApplication::processEvents();

        // The very first paint in the process, for the record: it also lays
        // out the font's glyphs and the style, which the table below would
        // otherwise get for free.
        grid.Core().InvalidateCache(-2);
        auto start = std::chrono::steady_clock::now();
        grid.viewport()->render(&canvas);
        const double firstMs = Ms(start);
        table->viewport()->render(&canvas);

        // For profiling: "--cold-loop" repeats the grid's cold paint, and
        // "--table-loop" the table's paint, and stops there.
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "--cold-loop" || mode == "--table-loop") {
            for (int i = 0; i < 300; ++i) {
                grid.Core().InvalidateCache(-2);
                (mode == "--cold-loop" ? grid.viewport() : table->viewport())->render(&canvas);
            }
            manager->SetGridWnd(nullptr);
            return 0;
        }
        // "--images DIR" keeps one picture of each side.
        if (mode == "--images" && argc > 2) {
            grid.Core().InvalidateCache(-2);
            grid.viewport()->render(&canvas);
            canvas.save(QString::fromUtf8(argv[2]) + "/grid.png");
            table->viewport()->render(&canvas);
            canvas.save(QString::fromUtf8(argv[2]) + "/table.png");
        }

        // Cold paint (an empty cache, a full viewport) and the table's paint,
        // taken in turns so that a busy moment of the machine meets both.
        std::vector<double> coldSamples, tableSamples;
        long coldFills = 0;
        for (int i = 0; i < kPaintSamples; ++i) {
            grid.Core().InvalidateCache(-2);
            grid.fills = 0;
            start = std::chrono::steady_clock::now();
            grid.viewport()->render(&canvas);
            coldSamples.push_back(Ms(start));
            coldFills = grid.fills;
            start = std::chrono::steady_clock::now();
            table->viewport()->render(&canvas);
            tableSamples.push_back(Ms(start));
        }
        // The table is gone before the grid's other figures are taken.
        table.reset();
        model.reset();
        const double coldMs = *std::min_element(coldSamples.begin(), coldSamples.end());
        const double tableMs = *std::min_element(tableSamples.begin(), tableSamples.end());

        grid.fills = 0;
        start = std::chrono::steady_clock::now();
        grid.viewport()->render(&canvas);
        const double warmMs = Ms(start);
        const long warmFills = grid.fills;

        // The countdown: the two countdown columns are fetched again and only they are painted.
        QRegion changed;
        for (int column : {11, 12}) {
            const int pos = grid.Core().SubItemToColumnPosition(column);
            if (pos >= 0)
                changed += QRect(grid.Core().ColumnLeft(pos) - grid.Core().GetScrollPosition(0), 0,
                                 grid.Core().SubItem(column).width, size.height());
        }
        // Every tick does the same work: the median of them is its cost, the
        // slowest is printed beside it.
        std::vector<double> ticks;
        for (int i = 0; i < kTicks; ++i) {
            start = std::chrono::steady_clock::now();
            grid.CountdownTick();
            grid.viewport()->render(&canvas, QPoint(), changed);
            ticks.push_back(Ms(start));
        }
        const double tickMs = Median(ticks);

        // Sorting by every column in turn, three rounds: each column is sorted
        // from the order of the column before it every time (the first from
        // the list's own order once), and its best round is kept, so that a
        // busy moment of the machine does not pass for a slow sort.
        std::vector<double> sortBest(kSortColumns, 1e9);
        double sortWorstMs = 0;
        for (int round = 0; round < kRounds; ++round)
            for (int column = 0; column < kSortColumns; ++column) {
                start = std::chrono::steady_clock::now();
                grid.OnSortChanged(column, column % 2 == 0, false, false);
                const double ms = Ms(start);
                sortBest[column] = std::min(sortBest[column], ms);
                sortWorstMs = std::max(sortWorstMs, ms);
            }
        const auto slowestSort = std::max_element(sortBest.begin(), sortBest.end());
        const double sortMs = *slowestSort;
        const int slowest = static_cast<int>(slowestSort - sortBest.begin());

        double findMs = 1e9, findWorstMs = 0;
        int found = 0;
        for (int round = 0; round < kRounds; ++round) {
            start = std::chrono::steady_clock::now();
            found = grid.ApplyFind("lamp lot");
            const double ms = Ms(start);
            findMs = std::min(findMs, ms);
            findWorstMs = std::max(findWorstMs, ms);
            grid.ApplyFind("");  // the same words again would be taken as no change
            grid.ClearFind();
        }

        const size_t heapBeforeSelect = mallinfo2().uordblks;
        start = std::chrono::steady_clock::now();
        grid.Core().SelectRange(0, grid.GetItemCount() - 1, true, false, false, true);
        const double selectMs = Ms(start);
        std::vector<int> selected;
        grid.GetSelectedItems(selected);

        // The lists of the view and of the shown rows, the selection list and its row marks.
        const size_t heapAfter = mallinfo2().uordblks;
        const double bytesPerRow =
            ((static_cast<double>(heapLists) - static_cast<double>(heapBefore)) +
             (static_cast<double>(heapAfter) - static_cast<double>(heapBeforeSelect))) /
            kAuctions;

        std::printf("rows=%d viewport=%dx%d cold_fills=%ld warm_fills=%ld warm_paint_ms=%.2f\n",
                    grid.GetItemCount(), size.width(), size.height(), coldFills, warmFills, warmMs);
        std::printf("slowest_sort_column=%d find_matches=%d selected=%zu\n", slowest, found, selected.size());
        std::printf("tick_max_ms=%.2f sort_worst_ms=%.2f find_worst_ms=%.2f\n",
                    *std::max_element(ticks.begin(), ticks.end()), sortWorstMs, findWorstMs);
        std::printf("first_paint_ms=%.2f cold_paint_median_ms=%.2f table_view_median_ms=%.2f (of %d)\n", firstMs,
                    Median(coldSamples), Median(tableSamples), kPaintSamples);
        std::printf("table_view_paint_ms=%.2f\n", tableMs);
        std::printf(
            "cold_paint_ms=%.2f cold_paint_ratio=%.3f tick_ms=%.2f sort_ms=%.2f find_ms=%.2f select_all_ms=%.2f "
            "bytes_per_row=%.0f\n",
            coldMs, tableMs > 0 ? coldMs / tableMs : 0.0, tickMs, sortMs, findMs, selectMs, bytesPerRow);
        manager->SetGridWnd(nullptr);
        grid.hide();
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return result;
}
