/*
 * Builds the log viewer: a dialog with a list and a "Show Refresh" check box whose state is read
 * from settings and written back when the dialog is destroyed. Each Reload, on init and on every
 * toggle, calls CLogViewGtrlList::Load. Load reads the old log file and then the current one into
 * lines_ on its first call only, then refilters shown_ on every call. FillItemInfo draws the cells
 * from shown_, whose pointers refer to lines_.
 */
#include "mainwindow/LogView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/ControlUtils.h"
#include "core/AuctionItem.h"
#include "core/Logs.h"
#include "core/SettingsStore.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/LogPane.h"

namespace {

// Item numbers are cut to this length, the length a log line's item number can have.
constexpr size_t kItemNumberChars = 31;
constexpr const char* kColumnsName = "LogViewGrid";
constexpr GridColor kWhite = 0xFFFFFF;

}  // namespace

// ---------------------------------------------------------------- the list

CLogViewGtrlList::CLogViewGtrlList(QWidget* parent) : CQuickList(parent) {
    setObjectName("1472");
    SetUpLogList(*this, kWhite,
                 {{"Local Time", 130, kLogTimeSample},
                  {"eBay Time", 120, kLogTimeSample},
                  {"Auction #", 85, kLogItemSample},
                  {"Message", 300, ""},
                  {"Thread", 50, "00 - 000000"}},
                 kSection);
}

CLogViewGtrlList::~CLogViewGtrlList() {
    SaveHeaderWidths(horizontalHeader(), kSection, kColumnsName);
}

void CLogViewGtrlList::Load(const std::string& itemNumber, const std::vector<std::string>& auctions,
                            bool showRefresh) {
    // The wait cursor covers both reading and filtering. Each setOverrideCursor is paired with the
    // restore at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    itemNumber_ = itemNumber.substr(0, kItemNumberChars);
    auctions_ = auctions;
    shown_.clear();
    // read_ is set before reading, so a toggle only refilters. Later calls keep the lines already
    // read, whatever numbers they pass, and a run with no log manager is not retried.
    if (!read_) {
        read_ = true;
        ++reads_;
        // A non-empty auctions list is used for matching, otherwise the one item number.
        const std::vector<std::string> numbers = auctions_.empty() ? std::vector<std::string>{itemNumber_} : auctions_;
        if (CManagerLog* log = GetManagerLog()) {
            // The old file is read first, so its lines come before the current file's in lines_.
            // Flush is called just before the current file is read.
            ReadLogFileLines(log->LogPath() + ".old", numbers, lines_);
            log->Flush();
            ReadLogFileLines(log->LogPath(), numbers, lines_);
        }
    }
    // shown_ points into the elements of lines_, which is not appended to after the first read, so
    // these pointers stay valid.
    shown_ = FilterRefreshLines(lines_, showRefresh);
    SetItemCount(static_cast<int>(shown_.size()));
    RedrawAll();
    QApplication::restoreOverrideCursor();
}

QuickListItemInfo& CLogViewGtrlList::FillItemInfo(QuickListItemInfo& info, int row, int column,
                                                  const QuickListHit*) {
    // Rows outside shown_ return info unchanged.
    if (row < 0 || row >= static_cast<int>(shown_.size()))
        return info;
    const CViewLogItem& line = *shown_[row];
    switch (column) {
        case 0:
            info.text = QString::fromStdString(FormatLogTime(line.localTime));
            info.image = line.icon;
            info.imageList = &LogImages();
            break;
        case 1:
            info.text = QString::fromStdString(FormatLogTime(line.ebayTime));
            break;
        case 2:
            info.text = QString::fromStdString(line.itemNumber);
            break;
        case 3:
            info.text = QString::fromStdString(line.text);
            break;
        case 4:
            // Thread 3 with number 1234 shows as "3 - 1234".
            info.text = QString("%1 - %2").arg(line.thread).arg(line.threadNumber);
            break;
        default:
            break;
    }
    SetLogCellColours(info, kWhite);
    return info;
}

void CLogViewGtrlList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setObjectName("menuLogView");
    QAction* copy = menu.addAction("&Copy");
    copy->setObjectName("actionLogViewCopy");
    // exec blocks until the menu closes, and copying happens only when Copy was chosen.
    if (menu.exec(event->globalPos()) == copy)
        CopyListSelectionToClipboard(*this);
}

// ---------------------------------------------------------------- the dialog

CDlgLogView::CDlgLogView(const std::string& itemNumber, QWidget* parent)
    : CResDialog(IDD, parent), itemNumber_(itemNumber.substr(0, kItemNumberChars)) {
    Build();
}

CDlgLogView::CDlgLogView(const std::vector<CAuctionItem*>& auctions, QWidget* parent) : CResDialog(IDD, parent) {
    // Null entries are skipped. itemNumber_ stays empty here, so Load matches on this list.
    for (const CAuctionItem* a : auctions)
        if (a)
            auctions_.emplace_back(a->itemNumber.str());
    Build();
}

CDlgLogView::~CDlgLogView() {
    // The check box state is saved so the next viewer opens with it.
    WriteSettingInt(CLogViewGtrlList::kSection, "ShowRefresh", showRefresh_->isChecked() ? 1 : 0);
}

void CDlgLogView::Build() {
    setObjectName("logView");
    setWindowTitle("Log View");
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);
    list_ = new CLogViewGtrlList(this);
    layout->addWidget(list_, 1);
    auto* bottom = new QHBoxLayout;
    showRefresh_ = new QCheckBox("Show &Refresh ", this);
    showRefresh_->setObjectName(QString::number(IDC_SHOW_REFRESH));
    // With no saved setting, the default of 1 shows refresh lines.
    showRefresh_->setChecked(ReadSettingInt(CLogViewGtrlList::kSection, "ShowRefresh", 1) != 0);
    bottom->addWidget(showRefresh_);
    bottom->addStretch(1);
    auto* exit = new QPushButton("Exit", this);
    exit->setObjectName("2");
    bottom->addWidget(exit);
    layout->addLayout(bottom);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Every toggle reloads, which only refilters the lines read on the first load.
    connect(showRefresh_, &QCheckBox::toggled, this, [this] { Reload(); });
    EnsureInitialized();
}

void CDlgLogView::OnInitDialog() {
    // The base initialisation runs first, then the dialog's size is saved and restored under the
    // list's section, and then the first Reload reads the files.
    CResDialog::OnInitDialog();
    EnableSaveRestore(CLogViewGtrlList::kSection, "Size");
    Reload();
}

void CDlgLogView::Reload() {
    list_->Load(itemNumber_, auctions_, showRefresh_->isChecked());
}
