/*
 * Binds single dialog controls to named settings. Each Exchange function either loads (reads the
 * setting, or keeps a value the caller already holds, and fills the control) or saves (reads the
 * control, updates the caller's value and writes the setting), depending on dx.saving. Only the
 * integer exchange can refuse an entry: it reports through the message sink and sets dx.failed.
 */
#include "controls/SettingBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/SettingsStore.h"

namespace {

// Empty until SetSettingMessageSink installs one; while empty, ShowRefusal falls back to a warning
// box.
std::function<void(QWidget*, const QString&)> g_messageSink;

void ShowRefusal(QWidget* parent, const QString& text) {
    if (g_messageSink)
        g_messageSink(parent, text);
    else
        QMessageBox::warning(parent, QString(), text);
}

// Strips only trailing blanks and tabs; other whitespace stays.
std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// A whole number with blanks and tabs around it allowed.
bool ParseWholeNumber(const std::string& text, int* out) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    errno = 0;
    // strtol yields a long, which may be wider than int, hence the explicit 32-bit range check. "
    // 42\t" gives 42; "", "4x" and "99999999999" are refused.
    long n = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || n < INT32_MIN || n > INT32_MAX)
        return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0')
        return false;
    *out = static_cast<int>(n);
    return true;
}

// Numbers are written and read the same way whatever the user's locale.
std::string Formatted(const char* format, double value) {
    return QString::asprintf(format, value).toStdString();
}

double ParseDecimal(const std::string& text) {
    return QString::fromStdString(text).trimmed().toDouble();
}

}  // namespace

void SetSettingMessageSink(std::function<void(QWidget*, const QString&)> sink) {
    g_messageSink = std::move(sink);
}

void ExchangeComboSetting(SettingExchange& dx, const char* section, const char* key, QComboBox* combo,
                          int* value, int def) {
    if (dx.saving) {
        *value = combo->currentIndex();
        WriteSettingInt(section, key, *value);
    } else {
        *value = ReadSettingInt(section, key, def);
        combo->setCurrentIndex(*value);
    }
}

void ExchangeCheckSetting(SettingExchange& dx, const char* section, const char* key, QCheckBox* check,
                          int* value, int def) {
    if (dx.saving) {
        *value = check->isChecked() ? 1 : 0;
        WriteSettingInt(section, key, *value);
    } else {
        *value = ReadSettingInt(section, key, def);
        check->setChecked(*value != 0);
    }
}

void ExchangeIntSetting(SettingExchange& dx, const char* section, const char* key, QLineEdit* edit,
                        int* value, int def) {
    if (dx.saving) {
        int n = 0;
        // On refusal the caller's value and the stored setting stay as they were, and focus
        // returns to the field.
        if (!ParseWholeNumber(edit->text().toStdString(), &n)) {
            ShowRefusal(dx.dialog, QStringLiteral("Enter an integer."));
            edit->setFocus();
            dx.failed = true;
            return;
        }
        *value = n;
        WriteSettingInt(section, key, n);
        return;
    }
    // A nonzero value the caller already holds is shown as is; only 0 triggers a read of the
    // setting.
    if (*value == 0)
        *value = ReadSettingInt(section, key, def);
    edit->setText(QString::number(*value));
}

void ExchangeTextSetting(SettingExchange& dx, const char* section, const char* key, QLineEdit* edit,
                         std::string* buffer, int size, const char* def) {
    // size counts the terminating slot: size 10 keeps 9 bytes of the UTF-8 text, and size 0 or
    // less keeps nothing.
    const size_t limit = size > 0 ? static_cast<size_t>(size - 1) : 0;
    if (dx.saving) {
        std::string text = edit->text().toStdString();
        // Truncation happens before trimming: with size 5, "ab   xyz" becomes "ab  " and then
        // "ab".
        if (text.size() > limit)
            text.resize(limit);
        *buffer = TrimRight(text);
        WriteSettingString(section, key, *buffer);
        return;
    }
    std::string stored;
    ReadSettingString(stored, section, key, def ? def : "");
    if (stored.size() > limit)
        stored.resize(limit);
    *buffer = TrimRight(stored);
    const QString shown = QString::fromStdString(*buffer);
    // A field that already shows the text is left untouched.
    if (edit->text() != shown)
        edit->setText(shown);
}

void ExchangeDoubleSetting(SettingExchange& dx, const char* section, const char* key, QLineEdit* edit,
                           double* value, double def, const char* format) {
    if (dx.saving) {
        *value = ParseDecimal(edit->text().toStdString());
        WriteSettingString(section, key, Formatted(format, *value));
        return;
    }
    // As with integers, only a zero value is loaded from the setting.
    if (*value == 0) {
        std::string stored;
        // The default is formatted and parsed like a stored value, so "%.2f" turns a default of
        // 1.234 into 1.23.
        ReadSettingString(stored, section, key, Formatted(format, def));
        *value = ParseDecimal(stored);
    }
    edit->setText(QString::fromStdString(Formatted(format, *value)));
}
