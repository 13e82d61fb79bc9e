/*
 * Sets one flag on a list of auctions, either through a list of flags or at once for a preset flag
 * id. The constructor only builds the two-column list and the buttons. exec either writes the
 * preset flag without showing anything, or fills the list through OnInitDialog the first time and
 * then runs the dialog. OK (or a double-click) takes the selected row's flag id and writes it
 * through itemdlg::ApplyFlag; if that fails the dialog stays open.
 */
#include "dialogs/DlgFlags.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialogs/DialogMessages.h"
#include "dialogs/ItemDialogLogic.h"

namespace {
constexpr const char* kLockFailed = "The auctions are in use by the program right now; nothing was changed. Please try again.";
}

// Returns a transparent 16x16 picture that stays blank for negative numbers. Otherwise it draws a
// grey pole and a coloured flag whose hue is (image * 47) % 360. For example, image 3 gives hue
// 141, so neighbouring numbers get clearly different colours.
QPixmap FlagStandInPicture(int image) {
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    if (image < 0)
        return pix;
    QPainter p(&pix);
    p.setPen(QColor(60, 60, 60));
    p.drawLine(3, 2, 3, 14);
    p.fillRect(QRect(4, 2, 9, 6), QColor::fromHsv((image * 47) % 360, 180, 220));
    return pix;
}

CDlgFlags::CDlgFlags(std::vector<CAuctionItem*> auctions, int flagId, QWidget* parent)
    : CBaseDialog(IDD, parent), auctions_(std::move(auctions)), preset_(flagId) {
    setWindowTitle(tr("Flag"));
    auto* top = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName("1400");
    list_->setColumnCount(2);
    list_->setHeaderLabels({tr("Items"), tr("Hot key")});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setColumnWidth(0, 160);
    list_->setColumnWidth(1, 60);
    top->addWidget(list_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgFlags::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
    resize(260, 420);
}

QIcon CDlgFlags::FlagIcon(int image) const {
    if (images_ && image >= 0 && image < static_cast<int>(images_->size()))
        return QIcon((*images_)[image]);
    return QIcon(FlagStandInPicture(image));
}

void CDlgFlags::OnInitDialog() {
    initDone_ = true;
    // The row whose id matches this flag is made current and selected, so pressing OK without a
    // click keeps the auctions' present flag.
    const int preselect = itemdlg::PreselectedFlag(auctions_);
    for (const itemdlg::FlagRow& row : itemdlg::FlagRows()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(row.text));
        item->setText(1, QString::fromStdString(row.hotKey));
        item->setIcon(0, FlagIcon(row.image));
        item->setData(0, Qt::UserRole, row.id);
        if (row.id == preselect) {
            list_->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    list_->setFocus();
}

// On the preset path chosen_ changes only when ApplyFlag succeeds, and it starts at -1 while
// preset_ is not -1. So the answer is Accepted only if the flag was really written.
int CDlgFlags::exec() {
    if (preset_ != -1) {
        // The hot keys: no window, the flag goes on at once.
        if (itemdlg::ApplyFlag(auctions_, preset_))
            chosen_ = preset_;
        setResult(chosen_ == preset_ ? QDialog::Accepted : QDialog::Rejected);
        return result();
    }
    // The guard keeps a second exec from adding the rows twice.
    if (!initDone_)
        OnInitDialog();
    return CBaseDialog::exec();
}

void CDlgFlags::OnOK() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    // With no row selected, flag 0 is written.
    const int flag = selected.isEmpty() ? 0 : selected.front()->data(0, Qt::UserRole).toInt();
    // On failure a warning is shown, chosen_ keeps its old value and the dialog stays open for
    // another try.
    if (!itemdlg::ApplyFlag(auctions_, flag)) {
        ShowDialogMessage(this, tr(kLockFailed), DialogMessageKind::Warning);
        return;
    }
    chosen_ = flag;
    QDialog::accept();
}
