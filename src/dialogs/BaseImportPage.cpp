/*
 * Supplies the fields shared by import pages and the path an import takes. A page makes the fields
 * it needs, and AttachSheet links it to the sheet and preselects the bid group. RunPageImport has
 * the subclass fill a job and hands it to the sheet. The limit is read from and written back to
 * the advanced settings under the page's own key.
 */
#include "dialogs/BaseImportPage.h"

#include <QApplication>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

#include "core/SettingsStore.h"
#include "dialogs/DlgImportMain.h"
#include "dialogs/ImportCombos.h"
#include "dialogs/ImportHost.h"

namespace {
constexpr const char* kAdvanced = "Options\\Advanced";
constexpr int kLimitMax = 1000000;
}  // namespace

CBaseImportPage::CBaseImportPage(int templateId, const QString& title, const char* limitKey, QWidget* parent)
    : CBasePropertyPage(templateId, 0, parent), limitKey_(limitKey ? limitKey : "") {
    setWindowTitle(title);
    setObjectName(QString("page%1").arg(templateId));
}

CBaseImportPage::~CBaseImportPage() {
    // The saved value goes through Limit, so an empty or invalid entry is stored as 0.
    if (limit_ && !limitKey_.empty())
        WriteSettingInt(kAdvanced, limitKey_, Limit());
}

void CBaseImportPage::AttachSheet(CDlgImportMain* sheet, int groupId) {
    sheet_ = sheet;
    groupId_ = groupId;
    // A combo made before the sheet was attached is refilled here with the sheet's group
    // preselected.
    if (group_)
        FillGroupCombo(group_, groupId_, false);
}

bool CBaseImportPage::OnSetActive() {
    UpdateButtons();
    return true;
}

QComboBox* CBaseImportPage::MakeGroupCombo() {
    group_ = new QComboBox(this);
    group_->setObjectName("1044");
    return group_;
}

QPushButton* CBaseImportPage::MakeNewGroupButton() {
    auto* button = new QPushButton(tr("Add &new bid group"), this);
    button->setObjectName("1303");
    // Keeps the button from becoming the dialog's default button when it gets focus, so Enter does
    // not press it.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this] {
        ImportHost* host = sheet_ ? sheet_->Host() : &ImportHost::Default();
        const int id = host->NewGroup(this);
        // A returned id of 0 leaves the combo as it was; otherwise the combo is refilled with the
        // new group selected. Without a sheet, the default host creates the group.
        if (id != 0 && group_)
            FillGroupCombo(group_, id, false);
    });
    return button;
}

QLineEdit* CBaseImportPage::MakeLimitEdit() {
    limit_ = new QLineEdit(this);
    limit_->setObjectName("1301");
    // The validator allows 0 to 1000000, and the 7-character cap just fits the maximum.
    limit_->setValidator(new QIntValidator(0, kLimitMax, limit_));
    limit_->setMaxLength(7);
    if (!limitKey_.empty())
        limit_->setText(QString::number(ReadSettingInt(kAdvanced, limitKey_, kDefaultLimit)));
    return limit_;
}

QComboBox* CBaseImportPage::MakeUserCombo() {
    user_ = new QComboBox(this);
    user_->setObjectName("1150");
    user_->setEditable(true);
    return user_;
}

QLineEdit* CBaseImportPage::MakePasswordEdit() {
    password_ = new QLineEdit(this);
    password_->setObjectName("1166");
    password_->setEchoMode(QLineEdit::Password);
    return password_;
}

int CBaseImportPage::Limit() const {
    bool ok = false;
    const int value = limit_ ? limit_->text().toInt(&ok) : 0;
    // Text that is not a number, or a value of 0 or less, counts as no limit (0).
    return ok && value > 0 ? value : 0;
}

int CBaseImportPage::SelectedGroup() const {
    return group_ ? SelectedGroupId(group_) : 0;
}

void CBaseImportPage::MarkChanged() {
    if (sheet_)
        sheet_->SetChanged();
}

int CBaseImportPage::RunPageImport() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto job = std::make_unique<CImportItems>();
    const int filled = FillJob(*job);
    // The cursor is restored before the result is checked, so a page that makes no job does not
    // leave the wait cursor set.
    QApplication::restoreOverrideCursor();
    if (!filled)
        return 0;
    job->message = 1;  // a manual import always asks before adding
    if (sheet_)
        sheet_->RunJob(*job);
    return 1;
}
