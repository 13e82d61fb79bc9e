/*
 * Edits a favourite link or folder in place. The dialog shows the name; for links it also shows
 * the address and a parent folder, chosen from the folders in the global favourites list. accept
 * checks and normalizes the entries, then writes them into the CFavourite under LOCK_LISTS.
 * AddFavouriteWithDialog runs the dialog on a given favourite, or on a local blank one for a new
 * entry. A new entry is then copied into a heap item with an id from TakeFavouriteId and appended
 * to the global list.
 */
#include "dialogs/DlgFavourite.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "core/ImportRecords.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/ImportPageLogic.h"

namespace {
constexpr int kAddressMax = 2047;
// A typical search address: the address box is wide enough to show it whole.
constexpr char kAddressShown[] = "https://www.ebay.com/sch/i.html?_nkw=leica+m6&_sacat=0&LH_Auction=1&_sop=1";
constexpr int kAddressMargin = 16;  // frame and text margins of the box
}

int TakeFavouriteId() {
    // Favorites/Count holds the last id handed out: a Count of 7 gives 8 and stores 8, and a
    // missing setting gives 1.
    const int id = ReadSettingInt("Favorites", "Count", 0) + 1;
    WriteSettingInt("Favorites", "Count", id);
    return id;
}

CDlgFavourite::CDlgFavourite(CFavourite* favourite, bool folder, QWidget* parent)
    : CBaseDialog(IDD, parent), favourite_(favourite), folder_(folder) {
    setWindowTitle(tr("Add Favorite"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName("1307");
    url_ = new QLineEdit(this);
    url_->setObjectName("1033");
    url_->setMaxLength(kAddressMax);
    // Wide enough for a search address to show whole, not only its tail.
    url_->setMinimumWidth(url_->fontMetrics().horizontalAdvance(QString::fromLatin1(kAddressShown)) + kAddressMargin);
    folders_ = new QComboBox(this);
    folders_->setObjectName("1565");
    auto* urlLabel = new QLabel(tr("URL:"), this);
    urlLabel->setObjectName("1330");
    auto* folderLabel = new QLabel(tr("Folder:"), this);
    folderLabel->setObjectName("1331");
    form->addRow(tr("Name:"), name_);
    form->addRow(urlLabel, url_);
    form->addRow(folderLabel, folders_);
    top->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgFavourite::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    name_->setText(QString::fromStdString(favourite_->name));
    url_->setText(QString::fromStdString(favourite_->url));
    const QString editCaption = QString("Edit Favorite # %1 ").arg(favourite_->ID());
    if (folder_) {
        for (QWidget* w : {static_cast<QWidget*>(urlLabel), static_cast<QWidget*>(url_),
                           static_cast<QWidget*>(folderLabel), static_cast<QWidget*>(folders_)})
            w->hide();
        // Folders sit at the top level. The parent is cleared as soon as the dialog opens, even if
        // the dialog is then cancelled.
        favourite_->parent = 0;
        setWindowTitle(favourite_->ID() != 0 ? editCaption : tr("Add Folder"));
        return;
    }
    if (favourite_->ID() != 0)
        setWindowTitle(editCaption);
    // The empty first entry, with data 0, stands for no folder.
    folders_->addItem(QString(), 0);
    // The lock is held while the folders are read from the global list.
    ScopedGlobalLock lock(LOCK_LISTS);
    for (const auto& f : TheGlobals().Favourites())
        if (f->folder)
            folders_->addItem(QString::fromStdString(f->name), f->ID());
    // findData gives -1 when the parent is not among the folders, so the selection falls back to
    // the empty entry.
    folders_->setCurrentIndex(std::max(0, folders_->findData(favourite_->parent)));
}

void CDlgFavourite::accept() {
    // A blank name leaves the dialog open and shows a tooltip under the field.
    if (name_->text().trimmed().isEmpty()) {
        name_->setFocus();
        QToolTip::showText(name_->mapToGlobal(QPoint(0, name_->height())), tr("Please enter link name"),
                           name_);
        return;
    }
    bool changed = false;
    // When normalizing changes the name, the new text is shown and OK must be pressed again to
    // store it.
    const std::string name = NormalizeFavouriteName(name_->text().toStdString(), &changed);
    if (changed) {
        // Shown as it will be kept, so the user sees it before it is stored.
        name_->setText(QString::fromStdString(name));
        ShowDialogMessage(this,
                          tr("The name was put on one line and shortened to %1 characters at most. "
                             "Please check it and press OK again.")
                              .arg(kFavouriteNameMax),
                          DialogMessageKind::Information);
        return;
    }
    const std::string url = url_->text().trimmed().toStdString();
    // An empty address passes here; AddFavouriteWithDialog drops a new link that has none.
    if (!folder_ && !url.empty() && !IsWebAddress(url)) {
        url_->setFocus();
        ShowDialogMessage(this, tr("Please enter an address that starts with http:// or https://."),
                          DialogMessageKind::Warning);
        return;
    }
    {
        // Writes under the list lock, since the favourite may already be in the shared list.
        ScopedGlobalLock lock(LOCK_LISTS);
        favourite_->name = name;
        if (!folder_) {
            favourite_->url = url;
            favourite_->parent = folders_->currentIndex() >= 0 ? folders_->currentData().toInt() : 0;
        }
    }
    CBaseDialog::accept();
}

CFavourite* AddFavouriteWithDialog(CFavourite* favourite, bool folder, QWidget* parent,
                                   const std::string& address, int parentFolderId) {
    CFavourite fresh;
    // New entries are edited on a stack object and copied into the list only once accepted.
    CFavourite* edited = favourite ? favourite : &fresh;
    if (!favourite) {
        if (!folder)
            fresh.url = address;
        fresh.parent = parentFolderId;
    }
    CDlgFavourite dialog(edited, folder, parent);
    // A cancelled dialog, or one accepted with an empty name, gives null.
    if (dialog.exec() != QDialog::Accepted || edited->name.empty())
        return nullptr;
    if (!folder && edited->url.empty() && !favourite)
        return nullptr;
    // An existing favourite was edited in place and is returned unchanged.
    if (favourite)
        return favourite;
    ScopedGlobalLock lock(LOCK_LISTS);
    // If the lock cannot be taken, the new entry is dropped and null is returned.
    if (!lock)
        return nullptr;
    auto made = std::make_unique<CFavourite>();
    made->SetID(TakeFavouriteId());
    // New entries get type IMPORT_SEARCH and no group.
    made->type = IMPORT_SEARCH;
    made->parent = fresh.parent;
    made->folder = folder ? 1 : 0;
    made->name = fresh.name;
    made->url = fresh.url;
    made->groupId = 0;
    CFavourite* result = made.get();
    // The list takes ownership; the returned pointer stays valid while the list holds the item.
    TheGlobals().Favourites().push_back(std::move(made));
    return result;
}
