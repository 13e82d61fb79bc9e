/*
 * Builds the alert settings page and keeps its controls in step with an alert options record and
 * the alert row table. The constructor adds one checkable item per row. Selecting an item makes
 * UpdateControls show that kind's flags, condition, value, sound file and minutes. Each control's
 * signal writes its change straight into the options record or the selected row and marks the page
 * modified. CreateAlertsPage's page edits the alert manager's defaults and rows in place, while
 * CDlgAlertPage hands the base a copy kept in own_ and adds two check boxes above the grid.
 */
#include "dialogs/DlgSettingAlert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/WindowUtils.h"
#include "core/Globals.h"
#include "dialogs/AlertRules.h"
#include "dialogs/DlgEmailSetup.h"
#include "dialogs/OptionsPages.h"
#include "dialogs/OptionsRules.h"
#include "dialogs/PageControls.h"
#include "engine/ManagerAlerts.h"

namespace {

constexpr int kOptionsAlertPageId = 157;
constexpr int kAlertPageId = 154;
// The limit is compared with the UTF-8 byte length of the chosen path.
constexpr size_t kSoundPathLimit = 259;
// This is the index of "Decreased" in the condition combo. That condition takes no value, so the
// value field is disabled for it.
constexpr int kDecreased = 2;

}  // namespace

// Returns null when there is no alert manager. The page edits the manager's defaults, and row 0 is
// passed as the start of the row table.
CSettingPage* CreateAlertsPage(CGlobals* globals) {
    CManagerAlerts* alerts = GetManagerAlerts();
    if (!alerts)
        return nullptr;
    return new CDlgSettingAlert(kOptionsAlertPageId, &alerts->Defaults(), &alerts->Row(0), true, globals);
}

// options_ can use own_ in its initializer only because own_ is declared before it, so a supplied
// copy wins over the options pointer.
CDlgSettingAlert::CDlgSettingAlert(int templateId, CAlertOptions* options, AlertRow* rows, bool globalPage,
                                   CGlobals* globals, QWidget* parent, std::unique_ptr<CAlertOptions> own)
    : CSettingPage(templateId, globals, parent),
      own_(std::move(own)),
      options_(own_ ? own_.get() : options),
      rows_(rows),
      global_(globalPage) {
    BuildControls();
    // setCheckState emits itemChanged through the connection made in BuildControls; filling_ makes
    // OnKindChanged ignore those calls.
    filling_ = true;
    for (int i = 0; i < kAlertRowCount; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(rows_[i].name), kinds);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(AlertKindFlags(*options_, rows_[i].kind) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    // The mute box exists only on the global page.
    if (mute)
        mute->setChecked(globals_->alertMute != 0);
    UpdateControls();
    // Setting mute above fires its toggled handler, which marks the page modified; this clears
    // that flag.
    SetModified(false);
}

void CDlgSettingAlert::BuildControls() {
    kinds = new QListWidget(this);
    SetControlId(kinds, 1233);
    conditionLabel = new QLabel(QStringLiteral("Condition:"), this);
    SetControlId(conditionLabel, 1179);
    condition = new QComboBox(this);
    SetControlId(condition, 1106);
    condition->addItems(
        {QStringLiteral("Less than"), QStringLiteral("More than"), QStringLiteral("Decreased")});
    valueLabel = new QLabel(QStringLiteral("Value:"), this);
    SetControlId(valueLabel, 1176);
    value = PageEdit(1034, 10, this);
    playSound = PageCheck(1109, "Play sound", this);
    soundFile = PageEdit(1235, static_cast<int>(kSoundPathLimit), this);
    soundFile->setReadOnly(true);
    browse = PageButton(1236, "...", this);
    testSound = PageButton(1234, "Test", this);
    sendMail = PageCheck(1120, "Send email", this);
    address = PageEdit(1313, 255, this);
    address->setReadOnly(true);
    message = PageCheck(1573, "Alert message", this);
    tray = PageCheck(1574, "Alert system tray", this);
    minutesLabel = new QLabel(QStringLiteral("Minutes before end:"), this);
    SetControlId(minutesLabel, 1172);
    minutes = PageEdit(1168, 5, this);
    description = new QLabel(this);
    description->setTextFormat(Qt::PlainText);
    SetControlId(description, 1498);

    auto* grid = new QGridLayout;
    grid->addWidget(kinds, 0, 0, 1, 4);
    grid->addWidget(conditionLabel, 1, 0);
    grid->addWidget(condition, 1, 1);
    grid->addWidget(valueLabel, 1, 2);
    grid->addWidget(value, 1, 3);
    grid->addWidget(playSound, 2, 0);
    grid->addWidget(soundFile, 2, 1);
    grid->addWidget(browse, 2, 2);
    grid->addWidget(testSound, 2, 3);
    grid->addWidget(sendMail, 3, 0);
    grid->addWidget(address, 3, 1, 1, 3);
    grid->addWidget(message, 4, 0);
    grid->addWidget(tray, 4, 1);
    grid->addWidget(minutesLabel, 5, 0);
    grid->addWidget(minutes, 5, 1);
    grid->addWidget(description, 6, 0, 1, 4);
    if (global_) {
        mute = PageCheck(1237, "&Mute", this);
        emailSetup = PageButton(1148, "Email setup", this);
        grid->addWidget(mute, 7, 0);
        grid->addWidget(emailSetup, 7, 3);
        connect(mute, &QCheckBox::toggled, this, [this] { SetModified(); });
        connect(emailSetup, &QPushButton::clicked, this, [this] {
            CDlgEmailSetup dialog(globals_, this);
            dialog.exec();
        });
    }
    // An existing vertical layout is reused. CDlgAlertPage depends on the page having a
    // QVBoxLayout when it inserts its boxes at the top.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    if (!layout)
        layout = new QVBoxLayout(this);
    layout->addLayout(grid);

    connect(kinds, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    connect(kinds, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { OnKindChanged(kinds->row(item)); });
    // These handlers use clicked rather than toggled, so the setChecked calls in UpdateControls do
    // not write flags back into the options.
    connect(playSound, &QCheckBox::clicked, this, [this](bool on) { OnBit(ALERT_SOUND, on); });
    connect(sendMail, &QCheckBox::clicked, this, [this](bool on) { OnBit(ALERT_EMAIL, on); });
    connect(message, &QCheckBox::clicked, this, [this](bool on) { OnBit(ALERT_WINDOW, on); });
    connect(tray, &QCheckBox::clicked, this, [this](bool on) { OnBit(ALERT_TRAY, on); });
    // activated fires only on a user choice, so setCurrentIndex in UpdateControls does not change
    // the stored condition.
    connect(condition, &QComboBox::activated, this, [this](int index) {
        value->setEnabled(index != kDecreased);
        SetAlertCondition(*options_, SelectedKind(), index);
        SetModified();
    });
    connect(value, &QLineEdit::editingFinished, this, &CDlgSettingAlert::OnValueEdited);
    connect(minutes, &QLineEdit::editingFinished, this, &CDlgSettingAlert::OnMinutesEdited);
    connect(browse, &QPushButton::clicked, this, [this] {
        AlertRow* row = SelectedRow();
        if (!row)
            return;
        const QString folder = QFileInfo(QString::fromStdString(row->soundFile)).absolutePath();
        const QString chosen =
            QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("Wav Files (*.wav)"));
        if (!chosen.isEmpty())
            ChooseSoundFile(chosen);
    });
    connect(testSound, &QPushButton::clicked, this, [this] {
        AlertRow* row = SelectedRow();
        if (!row || row->soundFile.empty())
            return;
        // The window stays alive while the sound plays.
        TestAlertSound(row->soundFile);
    });
}

AlertRow* CDlgSettingAlert::SelectedRow() const {
    const int row = kinds->currentRow();
    // currentRow is -1 with no selection; the range check keeps rows_ from being indexed outside
    // the table.
    return row >= 0 && row < kAlertRowCount ? &rows_[row] : nullptr;
}

int CDlgSettingAlert::SelectedKind() const {
    AlertRow* row = SelectedRow();
    return row ? row->kind : -1;
}

void CDlgSettingAlert::SetKindsEnabled(bool on) {
    kinds->setEnabled(on);
}

// itemChanged also fires for changes other than the check state, so the options change and the
// page is marked modified only when the check state differs from the stored flags.
void CDlgSettingAlert::OnKindChanged(int row) {
    if (filling_ || row < 0 || row >= kAlertRowCount)
        return;
    const bool checked = kinds->item(row)->checkState() == Qt::Checked;
    const bool wasOn = AlertKindFlags(*options_, rows_[row].kind) != 0;
    if (checked != wasOn) {
        SetAlertKindChecked(*options_, rows_[row].kind, checked);
        SetModified();
    }
    UpdateControls();
}

void CDlgSettingAlert::OnBit(uint8_t bit, bool on) {
    SetAlertKindBit(*options_, SelectedKind(), bit, on);
    SetModified();
    UpdateControls();
}

// Kinds without a condition keep no value. Kind 10 gets the amount message and every other kind
// the whole-number one.
void CDlgSettingAlert::OnValueEdited() {
    const int kind = SelectedKind();
    if (!AlertKindHasCondition(kind))
        return;
    if (SetAlertValueText(*options_, kind, value->text().toStdString())) {
        SetModified();
    } else {
        Refuse(value, kind == 10 ? "Value: enter an amount from 0 to 99999999.99."
                                 : "Value: enter a whole number from 0 to 99999.");
    }
    // The field is rewritten from the stored value in either case. Refused text is replaced, and
    // accepted text shows its stored form.
    value->setText(QString::fromStdString(AlertValueText(*options_, kind)));
}

// Minutes are stored in the selected row, not in the options record, and must be within 0 to 1440.
void CDlgSettingAlert::OnMinutesEdited() {
    AlertRow* row = SelectedRow();
    if (!row || !AlertKindHasMinutes(row->kind))
        return;
    std::string error;
    int n = 0;
    if (ParseFieldInt(minutes->text().toStdString(), "Minutes before end", 0, 1440, &n, &error)) {
        row->minutes = n;
        SetModified();
    } else {
        Refuse(minutes, error);
    }
    minutes->setText(QString::number(row->minutes));
}

bool CDlgSettingAlert::ChooseSoundFile(const QString& path) {
    AlertRow* row = SelectedRow();
    if (!row)
        return false;
    const std::string file = path.toStdString();
    // The length is checked before the WAV check, so a path that is too long gets only the length
    // message.
    if (file.size() > kSoundPathLimit)
        return Refuse(soundFile, "Sound file: the path is too long (at most 259 characters).");
    if (!IsWaveFile(file))
        return Refuse(soundFile, "Sound file: " + file + " is not a WAV sound.");
    row->soundFile = file;
    SetModified();
    UpdateControls();
    return true;
}

// Everything shown derives from the selected kind's flags. With no selection, f is 0, so the four
// action boxes are unchecked and disabled. With only ALERT_SOUND set, play sound is checked,
// browse, test and the file name are enabled, and the address is disabled and empty.
void CDlgSettingAlert::UpdateControls() {
    AlertRow* row = SelectedRow();
    const int kind = row ? row->kind : -1;
    const uint8_t f = row ? AlertKindFlags(*options_, kind) : 0;
    const bool on = f != 0;
    playSound->setEnabled(on);
    sendMail->setEnabled(on);
    message->setEnabled(on);
    tray->setEnabled(on);
    playSound->setChecked(f & ALERT_SOUND);
    sendMail->setChecked(f & ALERT_EMAIL);
    message->setChecked(f & ALERT_WINDOW);
    tray->setChecked(f & ALERT_TRAY);
    const bool sound = on && (f & ALERT_SOUND);
    testSound->setEnabled(sound);
    browse->setEnabled(sound);
    soundFile->setEnabled(sound);
    address->setEnabled(on && (f & ALERT_EMAIL));
    // The address shown is the program's global send-to address, and only while the e-mail bit is
    // set.
    address->setText((f & ALERT_EMAIL) ? QString::fromStdString(globals_->GetText(&CGlobals::eMailSendTo_))
                                       : QString());
    soundFile->setText(row ? QFileInfo(QString::fromStdString(row->soundFile)).fileName() : QString());

    const bool hasCondition = AlertKindHasCondition(kind);
    for (QWidget* w : std::initializer_list<QWidget*>{conditionLabel, condition, valueLabel, value})
        w->setVisible(hasCondition);
    condition->setEnabled(on && hasCondition);
    // Index -1 leaves the combo showing nothing for kinds without a condition.
    condition->setCurrentIndex(hasCondition ? AlertCondition(*options_, kind) : -1);
    value->setMaxLength(kind == 10 ? 10 : 5);
    value->setText(QString::fromStdString(AlertValueText(*options_, kind)));
    // The value field is usable only once a condition other than Decreased is chosen.
    value->setEnabled(on && hasCondition && condition->currentIndex() >= 0 &&
                      condition->currentIndex() != kDecreased);

    // Minutes are shown only on the global page.
    const bool showMinutes = global_ && AlertKindHasMinutes(kind);
    minutesLabel->setVisible(showMinutes);
    minutes->setVisible(showMinutes);
    minutes->setEnabled(on);
    minutes->setText(showMinutes ? QString::number(row->minutes) : QString());
    description->clear();
}

// Only the mute flag is written here; the other controls have already written their changes.
bool CDlgSettingAlert::StoreSettings() {
    if (mute)
        globals_->alertMute = mute->isChecked() ? 1 : 0;
    return true;
}

// Null options plus a copy makes the base point options_ at the copy. The caller reads the edits
// through Options(), and StoreSettings does nothing.
CDlgAlertPage::CDlgAlertPage(const CAlertOptions& options, AlertRow* rows, CGlobals* globals, QWidget* parent)
    : CDlgSettingAlert(kAlertPageId, nullptr, rows, false, globals, parent,
                       std::make_unique<CAlertOptions>(options)) {
    enableCustom = PageCheck(1133, "Enable custom alerts", this);
    inherit = PageCheck(1137, "Inherit alerts", this);
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(0, inherit);
    // Inserting both at index 0 puts "Enable custom alerts" above "Inherit alerts".
    layout->insertWidget(0, enableCustom);
    enableCustom->setChecked(own_->enabled != 0);
    inherit->setChecked(own_->inherit != 0);
    // Any nonzero stored value is rewritten as 1.
    own_->enabled = enableCustom->isChecked() ? 1 : 0;
    // With custom alerts off, the kinds list and the inherit box stay disabled until the box is
    // clicked.
    SetKindsEnabled(own_->enabled != 0);
    inherit->setEnabled(own_->enabled != 0);
    connect(enableCustom, &QCheckBox::clicked, this, [this](bool on) {
        own_->enabled = on ? 1 : 0;
        SetKindsEnabled(on);
        inherit->setEnabled(on);
        SetModified();
    });
    connect(inherit, &QCheckBox::clicked, this, [this](bool on) {
        own_->inherit = on ? 1 : 0;
        SetModified();
    });
    UpdateControls();
    SetModified(false);
}
