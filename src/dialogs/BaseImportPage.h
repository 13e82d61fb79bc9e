#pragma once
// The base of the import sheet's pages: each fills an import job from what
// the user chose and hands it to the list import. The base keeps the sheet,
// the bid group to preselect, the page's limit field (remembered per page)
// and the account, password and bid-group fields a page has.
#include <memory>
#include <string>

#include "controls/DropDown.h"
#include "core/ImportRecords.h"

class CDlgImportMain;
class QComboBox;
class QLineEdit;
class QPushButton;

class CBaseImportPage : public CBasePropertyPage {
    Q_OBJECT
public:
    static constexpr int kDefaultLimit = 100;

    CBaseImportPage(int templateId, const QString& title, const char* limitKey, QWidget* parent = nullptr);
    ~CBaseImportPage() override;

    // Runs the page's import (base: nothing, 0).
    virtual int DoImport() { return 0; }
    // Enables the sheet's buttons for the page's state (base: nothing).
    virtual void UpdateButtons() {}
    // Fills the job from the page; 0 when the page makes no job.
    virtual int FillJob(CImportItems& job) { return 0; }
    virtual void AttachSheet(CDlgImportMain* sheet, int groupId);
    // Activating a page updates the sheet's buttons.
    bool OnSetActive() override;

    QComboBox* GroupCombo() const { return group_; }
    QLineEdit* LimitEdit() const { return limit_; }
    QComboBox* UserCombo() const { return user_; }
    QLineEdit* PasswordEdit() const { return password_; }

protected:
    // The shared fields, made by the pages that have them.
    QComboBox* MakeGroupCombo();
    QPushButton* MakeNewGroupButton();
    QLineEdit* MakeLimitEdit();
    QComboBox* MakeUserCombo();
    QLineEdit* MakePasswordEdit();
    int Limit() const;
    int SelectedGroup() const;
    // Builds a job, fills it, asks for confirmation and runs it; 1 when it ran.
    int RunPageImport();
    void MarkChanged();

    CDlgImportMain* sheet_ = nullptr;
    int groupId_ = 0;
    std::string limitKey_;
    QLineEdit* password_ = nullptr;
    QComboBox* user_ = nullptr;
    QComboBox* group_ = nullptr;
    QLineEdit* limit_ = nullptr;
};
