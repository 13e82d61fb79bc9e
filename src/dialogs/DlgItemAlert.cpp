/*
 * Builds a tabbed alert dialog for one auction and writes its pages back on OK. The constructor
 * copies the auction's stored alert bytes into a page under the item lock. It adds a page for the
 * bid group when a positive group id is found, and a page for the program defaults; without an
 * alert manager no page is made. OK runs StoreBack before accept, which writes back each page that
 * exists under the lock for its owner.
 */
#include "dialogs/DlgItemAlert.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "dialogs/DlgSettingAlert.h"
#include "engine/ManagerAlerts.h"

namespace {

constexpr int kOptionsAlertPageId = 157;
constexpr int kCaptionLimit = 127;
constexpr int kGroupNameLimit = 34;

// Copies the stored settings bytes into a fresh options record while the item lock is held, so the
// page edits a copy returned by value.
CAlertOptions OptionsOfAuction(const CAuctionItem& auction) {
    CAlertOptions options;
    ItemLockScope lock(&auction, 1);
    std::memcpy(static_cast<void*>(&options), auction.alertSettings.data(), sizeof options);
    return options;
}

}  // namespace

CDlgItemAlert::CDlgItemAlert(CAuctionItem* auction, QWidget* parent, CGlobals* globals)
    : QDialog(parent), auction_(auction) {
    CGlobals* g = globals ? globals : &TheGlobals();
    const QString caption =
        QStringLiteral("Alert : %1 %2")
            .arg(QString::fromUtf8(auction->itemNumber.c_str()), QString::fromUtf8(auction->title.c_str()));
    setWindowTitle(caption.left(kCaptionLimit));
    // A bid group of zero or less means no group, so no lookup is made and no group page is added.
    group_ = auction->bidGroup > 0 ? GetGroupManager().FindById(auction->bidGroup) : nullptr;
    CManagerAlerts* alerts = GetManagerAlerts();
    sheet = new QTabWidget(this);
    if (alerts) {
        AlertRow* rows = &alerts->Row(0);
        auctionPage = new CDlgAlertPage(OptionsOfAuction(*auction), rows, g);
        sheet->addTab(auctionPage, QStringLiteral("Custom Auction Alert"));
        if (group_) {
            groupPage = new CDlgAlertPage(group_->alertOptions, rows, g);
            sheet->addTab(groupPage, QStringLiteral("Group Alert: %1")
                                         .arg(QString::fromStdString(group_->name).left(kGroupNameLimit)));
        }
        globalPage = new CDlgSettingAlert(kOptionsAlertPageId, &alerts->Defaults(), rows, true, g);
        sheet->addTab(globalPage, QStringLiteral("Global Alert"));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Store before accept: the pages hold copies, so Cancel leaves the auction, the group and the
    // defaults as they were.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        StoreBack();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sheet);
    layout->addWidget(buttons);
}

void CDlgItemAlert::StoreBack() {
    if (auctionPage) {
        const CAlertOptions& options = auctionPage->Options();
        ItemLockScope lock(auction_, 1);
        auction_->SetAlertSettings(reinterpret_cast<const uint8_t*>(&options));
    }
    if (groupPage && group_) {
        {
            auto groupLock = GetGroupManager().ListLock();
            // The group record changes under the group list lock; NoteChanged runs after that
            // lock's scope has closed.
            group_->SetAlertSettings(&groupPage->Options());
        }
        GetGroupManager().NoteChanged();
    }
    if (globalPage)
        globalPage->StoreSettings();
}
