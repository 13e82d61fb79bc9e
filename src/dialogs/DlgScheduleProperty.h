#pragma once
// "Schedule property": a scheduled import's name, repeat interval and
// options (CDlgScheduleNew), and its list source, account, bid group and
// limit (CDlgScheduleProperty). OK writes the values into the task; Cancel
// leaves it as it was.
#include "controls/BaseDialog.h"
#include "core/ImportRecords.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

class CDlgScheduleNew : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 293;
    static constexpr size_t kNameMax = 250;
    // The largest number of hours or minutes a task keeps.
    static constexpr int kIntervalFieldMax = 99999;

    CDlgScheduleNew(CImportItems* task, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* HoursEdit() const { return hours_; }
    QLineEdit* MinutesEdit() const { return minutes_; }
    QCheckBox* Box(int id) const;

    void accept() override;

protected:
    // Checks the typed interval; false (with a message) keeps the dialog open.
    bool CheckInterval(long long* hours, long long* minutes);
    // Writes the name, interval and options into the task.
    void StoreBase(int hours, int minutes);
    // Where the derived dialog adds its fields.
    QFormLayout* Form() const { return form_; }

    CImportItems* task_;

private:
    QFormLayout* form_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* hours_ = nullptr;
    QLineEdit* minutes_ = nullptr;
};

class CDlgScheduleProperty : public CDlgScheduleNew {
    Q_OBJECT
public:
    CDlgScheduleProperty(CImportItems* task, QWidget* parent = nullptr);

    QLineEdit* AddressEdit() const { return address_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QComboBox* UserCombo() const { return user_; }
    QComboBox* GroupCombo() const { return group_; }
    QLineEdit* LimitEdit() const { return limit_; }
    QCheckBox* LoginFirst() const { return login_; }

    void accept() override;

private:
    QLabel* addressLabel_ = nullptr;
    QLineEdit* address_ = nullptr;
    QCheckBox* login_ = nullptr;
    QComboBox* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QComboBox* group_ = nullptr;
    QLineEdit* limit_ = nullptr;
};
