/*
 * Shows and edits one bid group's settings, shows its status and runs actions on its member
 * auctions. LoadGroup fetches the group, its status text and its members from the group manager.
 * It copies the group's settings into the public fields winLimit, refreshInterval and colour, and
 * turns them into control states through GroupPageFromGroup. SaveGroup goes the other way through
 * GroupPageToGroup and fills only those public fields, never the group object. The two action
 * buttons work on members_ and then reload the group without refilling the controls, so edits not
 * yet saved survive.
 */
#include "dialogs/DlgGroupPageMain.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/QVArray.h"
#include "dialogs/DlgMultipleBid.h"
#include "engine/ManagerAuctions.h"

namespace {

// Colours are stored as 0x00BBGGRR.
QColor FromStored(int c) {
    // Example: a stored 0x0000FF has 255 in its lowest byte and becomes pure red.
    return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}
int ToStored(const QColor& c) {
    // The inverse of FromStored: pure red gives 0x0000FF.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// A function-local static, built on first use and shared by every page created without a host.
MultipleBidHost& ProgramHost() {
    static MultipleBidHost host;
    return host;
}

}  // namespace

// Because of the fallback, host_ is never null, so OnCancelPending can call it directly.
CDlgGroupPageMain::CDlgGroupPageMain(QWidget* parent, MultipleBidHost* host, CManagerAuctions* auctions)
    : CBasePropertyPage(IDD, 0, parent), host_(host ? host : &ProgramHost()), auctions_(auctions) {
    setWindowTitle(tr("Main"));
    auto* top = new QVBoxLayout(this);
    auto* winRow = new QHBoxLayout;
    winLimit_ = new QComboBox(this);
    winLimit_->setObjectName("1029");
    auto* winLabel = new QLabel(tr("&Win only :"), this);
    winLabel->setBuddy(winLimit_);
    winRow->addWidget(winLabel);
    winRow->addWidget(winLimit_);
    winRow->addWidget(new QLabel(tr("items in the bid group"), this));
    winRow->addStretch();
    top->addLayout(winRow);

    timing_ = new QCheckBox(tr("Group custom &timing"), this);
    timing_->setObjectName("1349");
    top->addWidget(timing_);
    auto* refreshRow = new QHBoxLayout;
    minutes_ = new QLineEdit(this);
    minutes_->setObjectName("1052");
    minutes_->setMaxLength(kRefreshMinuteDigits);
    // Input is limited to whole numbers from 0 to 99999, and at most kRefreshMinuteDigits
    // characters.
    minutes_->setValidator(new QIntValidator(0, 99999, minutes_));
    minutes_->setMaximumWidth(70);
    refreshRow->addWidget(new QLabel(tr("Auto-refresh auctions in group every :"), this));
    refreshRow->addWidget(minutes_);
    refreshRow->addWidget(new QLabel(tr("Minutes"), this));
    refreshRow->addStretch();
    top->addLayout(refreshRow);

    auto* colourRow = new QHBoxLayout;
    customColour_ = new QCheckBox(tr("Group column custom &color:"), this);
    customColour_->setObjectName("1544");
    picker_ = new QPushButton(this);
    picker_->setObjectName("1545");
    picker_->setFixedWidth(60);
    colourRow->addWidget(customColour_);
    colourRow->addWidget(picker_);
    colourRow->addStretch();
    top->addLayout(colourRow);

    auto* box = new QGroupBox(tr("Group status"), this);
    auto* boxLayout = new QVBoxLayout(box);
    status_ = new QLabel(box);
    status_->setObjectName("1280");
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    boxLayout->addWidget(status_);
    auto* buttonRow = new QHBoxLayout;
    groupBid_ = new QPushButton(tr("Group &Bid"), box);
    groupBid_->setObjectName("1419");
    cancelPending_ = new QPushButton(tr("&Cancel pending bid(s)"), box);
    cancelPending_->setObjectName("1421");
    buttonRow->addWidget(groupBid_);
    buttonRow->addWidget(cancelPending_);
    buttonRow->addStretch();
    boxLayout->addLayout(buttonRow);
    top->addWidget(box);
    top->addStretch();

    // Each option's control is usable only while its check box is ticked.
    connect(timing_, &QCheckBox::toggled, minutes_, &QWidget::setEnabled);
    connect(customColour_, &QCheckBox::toggled, picker_, &QWidget::setEnabled);
    connect(picker_, &QPushButton::clicked, this, &CDlgGroupPageMain::PickColour);
    connect(groupBid_, &QPushButton::clicked, this, &CDlgGroupPageMain::OnGroupBid);
    connect(cancelPending_, &QPushButton::clicked, this, &CDlgGroupPageMain::OnCancelPending);
}

CDlgGroupPageMain::~CDlgGroupPageMain() = default;

// members_ is cleared and refilled on every call. Each returned member object is treated as a
// CAuctionItem.
CGroupItem* CDlgGroupPageMain::LoadGroup(int id, bool fill) {
    groupId = id;
    members_.clear();
    std::string text;
    CQVArray members(false);
    GroupSummary summary{};
    CGroupItem* group = GetGroupManager().GetGroupSummary(id, &text, 512, false, &members, &summary);
    for (CObject* o : members) members_.push_back(static_cast<CAuctionItem*>(o));
    if (fill) {
        winLimit_->clear();
        winLimit_->addItem(tr("All"));
        for (int i = 1; i < kWinLimitEntries; ++i) winLimit_->addItem(QString::number(i));
        // With no group, the public fields keep their values, which are 0, 0 and -1 on the first
        // load. The controls therefore show those defaults.
        if (group) {
            winLimit = group->winningLimit;
            refreshInterval = group->refreshInterval;
            colour = group->colour;
        }
        const GroupPageValues page = GroupPageFromGroup(winLimit, refreshInterval, colour);
        winLimit_->setCurrentIndex(page.winLimitIndex);
        timing_->setChecked(page.customTiming);
        minutes_->setText(QString::fromStdString(page.minutes));
        minutes_->setEnabled(page.customTiming);
        customColour_->setChecked(page.customColour);
        picker_->setEnabled(page.customColour);
        pickerColour_ = page.colour;
        ShowColour();
    }
    // Without a group the status label keeps its previous text.
    if (group)
        status_->setText(QString::fromStdString(text));
    // The action buttons are usable only with a loaded group that has open auctions or pending
    // bids, as the summary reports.
    groupBid_->setEnabled(group && summary.open > 0);
    cancelPending_->setEnabled(group && summary.pendingBids > 0);
    return group;
}

// A snapshot of the controls, which GroupPageToGroup turns into group values.
GroupPageValues CDlgGroupPageMain::Page() const {
    GroupPageValues page;
    page.winLimitIndex = winLimit_->currentIndex();
    page.customTiming = timing_->isChecked();
    page.minutes = minutes_->text().toStdString();
    page.customColour = customColour_->isChecked();
    page.colour = pickerColour_;
    return page;
}

// The owning dialog calls this before reading winLimit, refreshInterval and colour.
void CDlgGroupPageMain::SaveGroup() {
    const GroupPageResult result = GroupPageToGroup(Page());
    winLimit = result.winLimit;
    refreshInterval = result.refreshInterval;
    colour = result.colour;
}

void CDlgGroupPageMain::ShowColour() {
    // -1 means no custom colour, and the button then shows the palette's ordinary button colour.
    const QColor c = pickerColour_ == -1 ? palette().color(QPalette::Button) : FromStored(pickerColour_);
    picker_->setStyleSheet(QString("background-color: %1").arg(c.name()));
}

void CDlgGroupPageMain::PickColour() {
    // The colour dialog starts at white when no colour is set. Cancelling it returns an invalid
    // colour, which leaves the colour unchanged.
    const QColor start = pickerColour_ == -1 ? QColor(Qt::white) : FromStored(pickerColour_);
    const QColor chosen = QColorDialog::getColor(start, this);
    if (!chosen.isValid())
        return;
    // The picker is usable only while the custom colour box is ticked, as wired in the
    // constructor.
    pickerColour_ = ToStored(chosen);
    ShowColour();
}

void CDlgGroupPageMain::OnGroupBid() {
    // The multiple bid dialog works on the group's current members.
    CDlgMultipleBid dlg(members_, 0, this, host_);
    // The callback runs only after the bid dialog was accepted and only if one was set.
    if (dlg.exec() == QDialog::Accepted && onBidsPlaced)
        onBidsPlaced(members_);
    // Reloading with fill false refreshes the status and the buttons but keeps the user's unsaved
    // control edits.
    LoadGroup(groupId, false);
}

void CDlgGroupPageMain::OnCancelPending() {
    // The question goes through the host, titled with the top-level window's title.
    if (!host_->AskYesNo(this, tr("Are you sure you want to cancel all pending bids in the group ?"),
                         window()->windowTitle()))
        return;
    // With no auction manager nothing is cancelled, but the status is still reloaded.
    CManagerAuctions* manager = auctions_ ? auctions_ : GetManagerAuctions();
    if (manager) {
        CQVArray list(false);
        for (CAuctionItem* a : members_) list.Add(a);
        manager->CancelPendingBids(128, list, true, 0, true, true, nullptr);
    }
    LoadGroup(groupId, false);
}
