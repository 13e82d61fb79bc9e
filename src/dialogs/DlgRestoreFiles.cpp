/*
 * Lists the backup files of the automatic or the manual backup folder and restores the chosen one
 * through the restore callback. Refresh rebuilds entries_ and the rows whenever the tab or the
 * Show all box changes. Each row keeps its index into entries_, which SelectedPath turns into a
 * full path in the folder of the current tab. accept asks for confirmation, runs restore, and
 * stays open with a message when the result is -1 or 0.
 */
#include "dialogs/DlgRestoreFiles.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QScrollBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "controls/ControlUtils.h"
#include "core/AuctionItem.h"
#include "core/BackUpFile.h"
#include "dialogs/DialogMessages.h"
#include "engine/EngineEnvironment.h"
#include "engine/QVMain.h"

QString BackupSizeText(long long size) {
    // Zero or negative sizes show nothing; anything under 1024 bytes shows as 1 KB, so 300 bytes
    // reads 1 KB and 5000 bytes reads 4 KB (integer division).
    if (size <= 0)
        return QString();
    return QStringLiteral("%1 KB").arg(size < 1024 ? 1 : size / 1024);
}

QString BackupDateText(CTime written) {
    // A null time or one at or before the epoch gives an empty cell.
    if (written == AuctionNullTime() || written.GetTime() <= 0)
        return QString();
    const time_t seconds = written.GetTime();
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M", &local);
    return QString::fromLatin1(text);
}

CDlgRestoreFiles::CDlgRestoreFiles(QWidget* parent) : CResDialog(IDD, parent) {
    setWindowTitle(tr("Restore auctions from backup"));
    // The default restore hands the path to the main object; without one the result is 0, which
    // accept reports as busy.
    restore = [](const std::string& path) {
        CQVMain* main = GetQVMain();
        return main ? main->RestoreBackUp(path) : 0;
    };
    auto* top = new QVBoxLayout(this);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("1190");
    tabs_->addTab(tr("Automatic"));
    tabs_->addTab(tr("Manual"));
    top->addWidget(tabs_);
    list_ = new QTreeWidget(this);
    list_->setObjectName("1466");
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({tr("File"), tr("Backup date"), tr("Size")});
    list_->setColumnWidth(0, 200);
    list_->setColumnWidth(1, 110);
    list_->setColumnWidth(2, 70);
    // The header is fitted to sample texts as wide as the longest date and size a row can show.
    FitHeaderToTexts(list_->header(), {QString(), BackupDateText(CTime(2026, 12, 28, 23, 58, 58)), "000000 KB"});
    list_->headerItem()->setTextAlignment(2, Qt::AlignRight);
    top->addWidget(list_, 1);
    showAll_ = new QCheckBox(tr("&Show all files"), this);
    showAll_->setObjectName("1467");
    top->addWidget(showAll_);
    auto* buttons = new QDialogButtonBox(this);
    openFolder_ = buttons->addButton(tr("Open Folder"), QDialogButtonBox::ActionRole);
    openFolder_->setObjectName("1599");
    restoreButton_ = buttons->addButton(tr("Restore"), QDialogButtonBox::AcceptRole);
    restoreButton_->setObjectName("IDOK");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("IDCANCEL");
    top->addWidget(buttons);

    // The Restore button goes through this class's accept, which can keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgRestoreFiles::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgRestoreFiles::reject);
    connect(tabs_, &QTabBar::currentChanged, this, &CDlgRestoreFiles::Refresh);
    connect(showAll_, &QCheckBox::toggled, this, &CDlgRestoreFiles::Refresh);
    // Restore is usable only while a row is selected; Refresh turns it off again.
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { restoreButton_->setEnabled(!list_->selectedItems().isEmpty()); });
    connect(openFolder_, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(QString::fromStdString(GetEngineEnvironment().BackupFolder(true))));
    });
    // Wide enough for every column whole, the scroll bar beside them.
    int columns = 0;
    for (int c = 0; c < list_->columnCount(); ++c)
        columns += list_->header()->sectionSize(c);
    const QMargins margins = top->contentsMargins();
    // The width of every column plus both frame edges and the vertical scroll bar; the dialog is
    // never narrower than 420.
    const int listWidth = columns + 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width();
    resize(std::max(420, listWidth + margins.left() + margins.right()), 320);
    EnableSaveRestore("Views\\View", "CDlgRestoreFiles");
    // Fills the list for the starting tab, Automatic.
    Refresh();
}

void CDlgRestoreFiles::Refresh() {
    const bool manual = tabs_->currentIndex() == TAB_MANUAL;
    // Only the manual tab offers Open Folder.
    openFolder_->setVisible(manual);
    openFolder_->setEnabled(manual);
    list_->clear();
    // The rows are cleared before entries_ is emptied, since each row's stored index refers into
    // it.
    entries_.DeleteAllObjects();
    GetEngineEnvironment().ListBackUps(entries_, showAll_->isChecked(), manual);
    for (int i = 0; i < entries_.GetSize(); ++i) {
        const auto* entry = static_cast<const CBackUpFile*>(entries_.GetAt(i));
        auto* row = new QTreeWidgetItem(list_);
        // The row keeps its index into entries_, so the view's row order does not matter when
        // finding the file.
        row->setData(0, Qt::UserRole, i);
        row->setText(0, QString::fromStdString(entry->name));
        row->setText(1, BackupDateText(entry->written));
        row->setText(2, BackupSizeText(entry->size));
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    restoreButton_->setEnabled(false);
}

int CDlgRestoreFiles::RowCount() const {
    return list_->topLevelItemCount();
}

std::string CDlgRestoreFiles::SelectedPath() const {
    const auto selected = list_->selectedItems();
    if (selected.isEmpty())
        return {};
    const int index = selected.first()->data(0, Qt::UserRole).toInt();
    // An index outside entries_ gives an empty path, which accept treats as nothing to restore.
    if (index < 0 || index >= entries_.GetSize())
        return {};
    // The folder follows the current tab, the same choice Refresh listed from.
    const bool manual = tabs_->currentIndex() == TAB_MANUAL;
    return static_cast<const CBackUpFile*>(entries_.GetAt(index))
        ->GetFullPath(GetEngineEnvironment().BackupFolder(manual));
}

void CDlgRestoreFiles::accept() {
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    if (ShowDialogMessage(this, tr("Are you sure you want to restore from backup?"), DialogMessageKind::Question) !=
        QMessageBox::Yes)
        return;
    // Without a callback the result is 0, which is reported like busy auctions.
    restoreResult_ = restore ? restore(path) : 0;
    // -1 means the file was not a data file; the dialog stays open so another file can be chosen.
    if (restoreResult_ == -1) {
        ShowDialogMessage(this, tr("%1 is not a Quorvane data file: nothing was restored.")
                                    .arg(QString::fromStdString(path)),
                          DialogMessageKind::Error);
        return;
    }
    if (restoreResult_ == 0) {
        ShowDialogMessage(this, tr("The auctions are busy: nothing was restored. Please try again."),
                          DialogMessageKind::Error);
        return;
    }
    // Any other result closes the dialog as accepted; restoreResult_ keeps the value for the
    // caller.
    CResDialog::accept();
}
