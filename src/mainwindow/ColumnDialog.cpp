/*
 * A dialog for reordering the grid's columns and ticking which ones are shown. It edits working_,
 * a list of pointers into the manager's current set, and uses each entry's seen flag as the
 * pending visibility. rows_ maps list rows to working_ indexes, skipping the picture column. Only
 * accept copies seen into shown, rebuilds the owned set in working order and marks the settings
 * changed.
 */
#include "mainwindow/ColumnDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/EngineEnvironment.h"
#include "mainwindow/ColumnSet.h"

CDlgGridColumn::CDlgGridColumn(CGridHeaderManager& manager, QWidget* parent)
    : CResDialog(IDD, parent), manager_(manager) {
    setWindowTitle(QStringLiteral("Auction Grid Columns"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("list1108"));
    up_ = new QPushButton(QStringLiteral("Move &UP"), this);
    down_ = new QPushButton(QStringLiteral("Move &Down"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* side = new QVBoxLayout;
    side->addWidget(up_);
    side->addWidget(down_);
    side->addStretch();
    auto* body = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(QStringLiteral("Details:"), this));
    listColumn->addWidget(list_);
    body->addLayout(listColumn, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up_, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int) { UpdateButtons(); });
    // rows_ turns the list row back into a working_ index. The bounds check ignores any row
    // without a mapping.
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && row < static_cast<int>(rows_.size()))
            working_[rows_[row]]->seen = item->checkState() == Qt::Checked;
        UpdateButtons();
    });
    // seen starts as a copy of shown, so Cancel leaves shown as it was.
    for (const auto& entry : manager_.CurrentSet()) {
        entry->seen = entry->shown;
        working_.push_back(entry.get());
    }
    FillList();
    list_->setCurrentRow(0);
    UpdateButtons();
    resize(320, 420);
    // The size is remembered between runs.
    EnableSaveRestore("Views\\Grid", "GridColumnDialog");
}

void CDlgGridColumn::FillList() {
    // Signals are blocked so that clearing the list and setting check states during a refill do
    // not fire the itemChanged and currentRowChanged handlers.
    const QSignalBlocker block(list_);
    list_->clear();
    rows_.clear();
    for (int i = 0; i < static_cast<int>(working_.size()); ++i) {
        // The picture column is never listed and so keeps its place in working_. This is why rows_
        // can be shorter than working_.
        if (working_[i]->Id() == COL_PICTURE)
            continue;
        auto* item = new QListWidgetItem(QString::fromUtf8(working_[i]->column->caption), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(working_[i]->seen ? Qt::Checked : Qt::Unchecked);
        rows_.push_back(i);
    }
}

void CDlgGridColumn::UpdateButtons() {
    const int row = list_->currentRow();
    up_->setEnabled(row > 0);
    down_->setEnabled(row >= 0 && row < list_->count() - 1);
}

void CDlgGridColumn::MoveSelected(int step) {
    const int row = list_->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= list_->count())
        return;
    // This swaps the working entries behind two adjacent list rows. Example: with the picture at
    // working index 1, list rows 0 and 1 map to working 0 and 2, so those two swap and the picture
    // stays at 1.
    std::swap(working_[rows_[row]], working_[rows_[target]]);
    FillList();
    list_->setCurrentRow(target);
    list_->scrollToItem(list_->item(target));
    UpdateButtons();
}

void CDlgGridColumn::accept() {
    ColumnSet& set = manager_.CurrentSet();
    ColumnSet order;
    // The owned set is rebuilt in working order by moving each unique_ptr whose pointer matches.
    // working_ was filled from every entry of this set, so every entry is moved over.
    for (CHeaderItem* entry : working_) {
        entry->shown = entry->seen;
        for (auto& owned : set)
            if (owned.get() == entry)
                order.push_back(std::move(owned));
    }
    set = std::move(order);
    SetSettingsChanged(1, true);
    CResDialog::accept();
}
