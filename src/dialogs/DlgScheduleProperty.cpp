/*
 * Builds the two schedule dialogs and moves values between their fields and a scheduled import
 * task. CDlgScheduleNew fills the name, interval and four option boxes from the task in its
 * constructor, and CDlgScheduleProperty adds source, account, group and limit rows to the same
 * form through Form() before filling them. On OK, CheckInterval validates the typed hours and
 * minutes first, and only then are values written into the task under the LOCK_LISTS lock.
 * StoreBase writes the fields both dialogs share. The option boxes carry their numeric ids as
 * object names, which is how Box finds them again.
 */
#include "dialogs/DlgScheduleProperty.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Syncronize.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/ImportCombos.h"
#include "dialogs/ImportPageLogic.h"

namespace {

// An unset hour or minute shows as a blank field rather than "0"; for example 5 gives "5" and 0
// gives an empty string.
QString Number(int value) {
    return value != 0 ? QString::number(value) : QString();
}

// A typed count: empty is 0; false for what is not a number.
bool ReadCount(const QLineEdit* edit, long long* out) {
    // Spaces around the digits are dropped, so " 12 " still reads as 12.
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        *out = 0;
        return true;
    }
    bool ok = false;
    *out = text.toLongLong(&ok);
    // Negative values are refused as well as non-numbers: "-3" parses but gives false, "12" gives
    // 12 and true. A value too large for long long also fails, because toLongLong reports it as
    // not ok.
    return ok && *out >= 0;
}

// Shortens UTF-8 text to at most max bytes without splitting a character. Continuation bytes have
// 10 as their top two bits, so the cut moves back until it lands on a lead or ASCII byte. For
// example, "ab" followed by a two-byte character, with max 3, stops at byte 2 and returns "ab".
std::string Cut(const std::string& text, size_t max) {
    if (text.size() <= max)
        return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

// ---------------------------------------------------------------- name, interval, options

CDlgScheduleNew::CDlgScheduleNew(CImportItems* task, QWidget* parent)
    : CBaseDialog(IDD, parent), task_(task) {
    setWindowTitle(tr("Schedule property"));
    auto* top = new QVBoxLayout(this);
    form_ = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName("1307");
    // The length limit counts characters, while Cut in StoreBase bounds the stored name in UTF-8
    // bytes, so a name with multi-byte characters can still be shortened on OK.
    name_->setMaxLength(static_cast<int>(kNameMax));
    hours_ = new QLineEdit(this);
    hours_->setObjectName("1395");
    minutes_ = new QLineEdit(this);
    minutes_->setObjectName("1396");
    for (QLineEdit* e : {hours_, minutes_}) {
        // The validator can still let through intermediate or empty text, so CheckInterval checks
        // the range again on OK.
        e->setValidator(new QIntValidator(0, kIntervalFieldMax, e));
        e->setMaxLength(5);
    }
    auto* interval = new QHBoxLayout;
    interval->addWidget(hours_);
    interval->addWidget(new QLabel(tr("hours"), this));
    interval->addWidget(minutes_);
    interval->addWidget(new QLabel(tr("minutes"), this));
    form_->addRow(tr("Name:"), name_);
    form_->addRow(tr("Auto import every:"), interval);
    top->addLayout(form_);
    // Each entry pairs a check box's id with its label and its starting value in the task.
    // StoreBase and Box find the boxes again by these ids.
    const struct {
        int id;
        const char* text;
        int value;
    } boxes[] = {{1401, "Import on program &start", task_->importOnStart},
                 {1443, "&Exclude Fixed Price Items", task_->importNoFixed},
                 {1454, "Exclude &Blocked Sellers", task_->blockSeller},
                 {1449, "Alert on new items", task_->alertOnNewItems}};
    for (const auto& b : boxes) {
        auto* box = new QCheckBox(tr(b.text), this);
        box->setObjectName(QString::number(b.id));
        box->setChecked(b.value != 0);
        top->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    top->addWidget(buttons);
    // Calling accept() through the lambda dispatches virtually, so CDlgScheduleProperty's own
    // accept runs for that dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    std::string name = task_->name;
    // A task without a name is offered one made from its type, address, favourite text and user.
    if (name.empty())
        name = DefaultScheduleName(task_->type, task_->url, task_->favouriteText, task_->user);
    name_->setText(QString::fromStdString(name));
    // For saved searches, the fixed-price and blocked-seller options cannot be changed.
    if (task_->type == IMPORT_SAVED_SEARCHES) {
        Box(1443)->setEnabled(false);
        Box(1454)->setEnabled(false);
    }
    hours_->setText(Number(task_->timeHour));
    minutes_->setText(Number(task_->timeMinute));
    task_->sheduled = 1;
}

// Looks the box up by its numeric object name; an id that was never created yields null.
QCheckBox* CDlgScheduleNew::Box(int id) const {
    return findChild<QCheckBox*>(QString::number(id));
}

// Range errors are reported before the minimum-interval rule, and focus moves to the field the
// message concerns. For example, "abc" in hours fails in ReadCount and focuses hours, while
// numbers in range that ScheduleIntervalAllowed rejects focus minutes.
bool CDlgScheduleNew::CheckInterval(long long* hours, long long* minutes) {
    if (!ReadCount(hours_, hours) || !ReadCount(minutes_, minutes) || *hours > kIntervalFieldMax ||
        *minutes > kIntervalFieldMax) {
        ShowDialogMessage(
            this, tr("Please enter the hours and minutes as numbers from 0 to %1.").arg(kIntervalFieldMax),
            DialogMessageKind::Warning);
        hours_->setFocus();
        return false;
    }
    if (!ScheduleIntervalAllowed(*hours, *minutes)) {
        ShowDialogMessage(this, "Auto import time must be greater than 3 minutes.",
                          DialogMessageKind::Warning);
        minutes_->setFocus();
        return false;
    }
    return true;
}

void CDlgScheduleNew::StoreBase(int hours, int minutes) {
    // The name is normalized first and then cut to kNameMax bytes.
    task_->name = Cut(NormalizeFavouriteName(name_->text().toStdString(), nullptr), kNameMax);
    task_->timeHour = hours;
    task_->timeMinute = minutes;
    task_->importOnStart = Box(1401)->isChecked() ? 1 : 0;
    task_->importNoFixed = Box(1443)->isChecked() ? 1 : 0;
    task_->alertOnNewItems = Box(1449)->isChecked() ? 1 : 0;
    task_->blockSeller = Box(1454)->isChecked() ? 1 : 0;
}

void CDlgScheduleNew::accept() {
    long long hours = 0, minutes = 0;
    if (!CheckInterval(&hours, &minutes))
        return;
    {
        // The lock is scoped to the writes only, so CBaseDialog::accept runs after it is released.
        ScopedGlobalLock lock(LOCK_LISTS);  // the engine reads the scheduled tasks
        // Both values fit in int because CheckInterval has bounded them to 0..kIntervalFieldMax.
        StoreBase(static_cast<int>(hours), static_cast<int>(minutes));
    }
    CBaseDialog::accept();
}

// ---------------------------------------------------------------- source, account, group, limit

CDlgScheduleProperty::CDlgScheduleProperty(CImportItems* task, QWidget* parent)
    : CDlgScheduleNew(task, parent) {
    // These rows are appended to the base's form, below the name and interval rows.
    QFormLayout* form = Form();
    addressLabel_ = new QLabel(tr("Seller:"), this);
    addressLabel_->setObjectName("1330");
    address_ = new QLineEdit(this);
    address_->setObjectName("1300");
    address_->setMaxLength(2047);
    login_ = new QCheckBox(tr("Login first"), this);
    login_->setObjectName("1306");
    user_ = new QComboBox(this);
    user_->setObjectName("1150");
    user_->setEditable(true);
    password_ = new QLineEdit(this);
    password_->setObjectName("1166");
    password_->setEchoMode(QLineEdit::Password);
    group_ = new QComboBox(this);
    group_->setObjectName("1044");
    limit_ = new QLineEdit(this);
    limit_->setObjectName("1301");
    limit_->setValidator(new QIntValidator(0, 1000000, limit_));
    form->addRow(addressLabel_, address_);
    form->addRow(QString(), login_);
    form->addRow(tr("eBay user:"), user_);
    form->addRow(tr("Password:"), password_);
    form->addRow(tr("Bid group:"), group_);
    form->addRow(tr("Import limit:"), limit_);

    const int type = task_->type;
    limit_->setText("100");
    FillGroupCombo(group_, task_->groupId, false);
    FillUserCombo(user_, password_);
    setWindowTitle(QString::fromStdString(ScheduleCaption(type)));
    // For My eBay types and the filtered watch list, the account alone is the source. The address
    // and login controls are hidden and the password is disabled.
    const bool myEbay = (type & IMPORT_MYEBAY_MASK) != 0 || type == IMPORT_FILTERED_WATCH;
    if (myEbay) {
        password_->setEnabled(false);
        login_->hide();
        user_->setEnabled(true);
        addressLabel_->hide();
        address_->hide();
        // Saved searches also lock the group, the two exclusion boxes and the limit.
        if (type == IMPORT_SAVED_SEARCHES)
            for (QWidget* w : {static_cast<QWidget*>(group_), static_cast<QWidget*>(Box(1454)),
                               static_cast<QWidget*>(Box(1443)), static_cast<QWidget*>(limit_)})
                w->setEnabled(false);
    } else {
        // A search takes a URL; every other type that reaches this branch keeps the "Seller:"
        // label.
        if (type == IMPORT_SEARCH)
            addressLabel_->setText(tr("URL:"));
        login_->setChecked(task_->login != 0);
        // The password field follows the login box here at start; the connection below keeps it in
        // step afterwards.
        password_->setEnabled(login_->isChecked());
    }
    address_->setText(QString::fromStdString(task_->url));
    // A task's own user and password override the combo's initial choice only when the task has a
    // user.
    if (!task_->user.empty()) {
        user_->setEditText(QString::fromStdString(task_->user));
        password_->setText(QString::fromStdString(task_->pass));
    }
    limit_->setText(QString::number(task_->limit));
    Box(1401)->setChecked(task_->importOnStart != 0);
    Box(1449)->setChecked(task_->alertOnNewItems != 0);
    connect(login_, &QCheckBox::toggled, password_, &QLineEdit::setEnabled);
    // Picking an account from the list also fills in that account's stored password.
    connect(user_, &QComboBox::activated, this, [this](int index) {
        const std::string name = user_->itemText(index).toStdString();
        user_->setEditText(QString::fromStdString(name));
        password_->setText(QString::fromStdString(StoredPassword(name)));
    });
}

void CDlgScheduleProperty::accept() {
    long long hours = 0, minutes = 0;
    if (!CheckInterval(&hours, &minutes))
        return;
    const int type = task_->type;
    const std::string address = address_->text().trimmed().toStdString();
    // The address is checked before any write, so a refused URL leaves the task untouched.
    if (type == IMPORT_SEARCH && !IsWebAddress(address)) {
        ShowDialogMessage(this, tr("Please enter an address that starts with http:// or https://."),
                          DialogMessageKind::Warning);
        address_->setFocus();
        return;
    }
    // This lock is held to the end of the function, including CBaseDialog::accept.
    ScopedGlobalLock lock(LOCK_LISTS);  // the engine reads the scheduled tasks
    if (type == IMPORT_SELLER || type == IMPORT_SEARCH)
        task_->url = type == IMPORT_SELLER ? SellerField(address) : address;
    task_->groupId = SelectedGroupId(group_);
    task_->login = login_->isChecked() ? 1 : 0;
    task_->user = JobField(user_->currentText().toStdString());
    task_->pass = JobField(password_->text().toStdString());
    bool ok = false;
    const int limit = limit_->text().toInt(&ok);
    // A non-number, zero or a negative value is stored as 0; for example "" gives 0 and "250"
    // gives 250.
    task_->limit = ok && limit > 0 ? limit : 0;
    StoreBase(static_cast<int>(hours), static_cast<int>(minutes));
    CBaseDialog::accept();
}
