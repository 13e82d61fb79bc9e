#pragma once
// Ties one dialog control to one setting, in both directions: loading fills
// the control from the setting, saving reads the control back into the
// program's value and writes the setting.
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QString;
class QWidget;

// One exchange between a dialog and the settings.
struct SettingExchange {
    bool saving = false;
    QWidget* dialog = nullptr;  // parent of a message box
    bool failed = false;        // an entry was refused; the dialog stays open
};

// Shows a refusal to the user ("Enter an integer."). A message box by
// default; tests set their own. Null restores the default.
void SetSettingMessageSink(std::function<void(QWidget* parent, const QString& text)> sink);

void ExchangeComboSetting(SettingExchange& dx, const char* section, const char* key, QComboBox* combo,
                          int* value, int def);
void ExchangeCheckSetting(SettingExchange& dx, const char* section, const char* key, QCheckBox* check,
                          int* value, int def);
void ExchangeIntSetting(SettingExchange& dx, const char* section, const char* key, QLineEdit* edit,
                        int* value, int def);
// buffer holds at most size - 1 characters.
void ExchangeTextSetting(SettingExchange& dx, const char* section, const char* key, QLineEdit* edit,
                         std::string* buffer, int size, const char* def);
void ExchangeDoubleSetting(SettingExchange& dx, const char* section, const char* key, QLineEdit* edit,
                           double* value, double def, const char* format);
