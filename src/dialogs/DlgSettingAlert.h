#pragma once
// The alert settings page: per alert kind whether it fires and how (sound,
// e-mail, alert message, tray). The Options dialog's page edits the program's
// defaults in place; CDlgAlertPage edits its own copy of an auction's or a
// bid group's settings.
#include <memory>

#include "core/AlertOptions.h"
#include "dialogs/SettingPage.h"

struct AlertRow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CDlgSettingAlert : public CSettingPage {
    Q_OBJECT
public:
    // rows: the alert table (kAlertRowCount rows, sound paths and minutes
    // edited in place); options: the record the page edits, or null with own:
    // a copy the page keeps.
    CDlgSettingAlert(int templateId, CAlertOptions* options, AlertRow* rows, bool globalPage,
                     CGlobals* globals, QWidget* parent = nullptr,
                     std::unique_ptr<CAlertOptions> own = nullptr);

    bool StoreSettings() override;
    void UpdateControls();
    // The row's kind id (-1 when nothing is selected).
    int SelectedKind() const;
    AlertRow* SelectedRow() const;
    // Takes a chosen sound file for the selected kind; false (after a message) when it is no WAV sound.
    bool ChooseSoundFile(const QString& path);

    QListWidget* kinds = nullptr;
    QComboBox* condition = nullptr;
    QLineEdit *value = nullptr, *soundFile = nullptr, *address = nullptr, *minutes = nullptr;
    QCheckBox *playSound = nullptr, *sendMail = nullptr, *message = nullptr, *tray = nullptr, *mute = nullptr;
    QPushButton *browse = nullptr, *testSound = nullptr, *emailSetup = nullptr;
    QLabel *conditionLabel = nullptr, *valueLabel = nullptr, *minutesLabel = nullptr, *description = nullptr;

protected:
    void SetKindsEnabled(bool on);
    std::unique_ptr<CAlertOptions> own_;
    CAlertOptions* options_;

private:
    void BuildControls();
    void OnKindChanged(int row);
    void OnBit(uint8_t bit, bool on);
    void OnValueEdited();
    void OnMinutesEdited();

    AlertRow* rows_;
    bool global_;
    bool filling_ = false;
};

// An auction's or a bid group's alert settings: its own copy of the record,
// with "Enable custom alerts" and "Inherit alerts".
class CDlgAlertPage : public CDlgSettingAlert {
    Q_OBJECT
public:
    CDlgAlertPage(const CAlertOptions& options, AlertRow* rows, CGlobals* globals, QWidget* parent = nullptr);

    const CAlertOptions& Options() const { return *options_; }
    bool StoreSettings() override { return true; }

    QCheckBox *enableCustom = nullptr, *inherit = nullptr;
};
