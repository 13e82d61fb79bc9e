// The helpers that tie a dialog's controls to settings, on real widgets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <string>

#include "../core/TempHome.h"
#include "controls/SettingBinding.h"
#include "core/SettingsStore.h"
#include "support/QtTestSupport.h"

namespace {

// Every test reads and writes its keys under this one section; the backslash is a literal
// character in the name.
constexpr const char* kSection = "Options\\Alerts";

// Made before the fixture's widgets.
struct QtApplication {
    QtApplication() { qv::test::EnsureQApplication(); }
};

class SettingBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        // Messages the helpers would show the user are collected in messages. TearDown clears the
        // sink so it never keeps a lambda that points at a destroyed fixture.
        SetSettingMessageSink(
            [this](QWidget*, const QString& text) { messages.push_back(text.toStdString()); });
        // There are four entries, so index 2 loaded in the first test is in range.
        combo.addItems({"None", "TLS", "SSL", "No Set"});
        auto* form = new QFormLayout(&dialog);
        form->addRow("Connection", &combo);
        form->addRow("Use authentication", &check);
        form->addRow("Port", &port);
        form->addRow("Server", &server);
        form->addRow("Rate", &rate);
    }
    void TearDown() override { SetSettingMessageSink(nullptr); }

    // The first field is false when settings are copied into controls and true when controls are
    // saved back; after a save the tests read save.failed.
    SettingExchange Loading() { return SettingExchange{false, &dialog, false}; }
    SettingExchange Saving() { return SettingExchange{true, &dialog, false}; }

    // This member must stay declared before the widget members: members are built in declaration
    // order, and no QWidget may be created before the QApplication exists.
    QtApplication application;
    TempHome home;
    QWidget dialog;
    QComboBox combo;
    QCheckBox check;
    QLineEdit port, server, rate;
    std::vector<std::string> messages;
};

// Three stored values are loaded into widgets and variables, the widgets are edited, and then
// everything is saved back.
TEST_F(SettingBindingTest, ValuesGoFromSettingsToControlsAndBack) {
    WriteSettingInt(kSection, "eMailConnType", 2);
    WriteSettingInt(kSection, "eMailUseAuth", 1);
    // The stored server name carries trailing blanks, and the load trims them from both the
    // variable and the line edit.
    WriteSettingString(kSection, "eMailServer", "smtp.example.test   ");
    int conn = 0, auth = 0, portValue = 0;
    std::string serverText;
    SettingExchange load = Loading();
    ExchangeComboSetting(load, kSection, "eMailConnType", &combo, &conn, 0);
    ExchangeCheckSetting(load, kSection, "eMailUseAuth", &check, &auth, 0);
    // eMailServerPort is not stored, so the default 25 is shown.
    ExchangeIntSetting(load, kSection, "eMailServerPort", &port, &portValue, 25);
    ExchangeTextSetting(load, kSection, "eMailServer", &server, &serverText, 256, "");
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(port.text(), "25");
    EXPECT_EQ(serverText, "smtp.example.test");
    EXPECT_EQ(server.text(), "smtp.example.test");
    qv::test::SaveScreenshot(dialog, "SettingBinding");

    combo.setCurrentIndex(1);
    check.setChecked(false);
    // Leading blanks and a tab around 587 are accepted when saving.
    port.setText(" \t587 ");
    server.setText("mail.example.test  ");
    SettingExchange save = Saving();
    ExchangeComboSetting(save, kSection, "eMailConnType", &combo, &conn, 0);
    ExchangeCheckSetting(save, kSection, "eMailUseAuth", &check, &auth, 0);
    ExchangeIntSetting(save, kSection, "eMailServerPort", &port, &portValue, 25);
    // A limit of 8 keeps only the first 7 characters of the trimmed text, "mail.ex", in both the
    // variable and the stored setting.
    ExchangeTextSetting(save, kSection, "eMailServer", &server, &serverText, 8, "");
    // Trimming and truncation still leave failed false.
    EXPECT_FALSE(save.failed);
    EXPECT_EQ(conn, 1);
    EXPECT_EQ(auth, 0);
    EXPECT_EQ(portValue, 587);
    EXPECT_EQ(serverText, "mail.ex");
    EXPECT_EQ(ReadSettingInt(kSection, "eMailConnType", -1), 1);
    EXPECT_EQ(ReadSettingInt(kSection, "eMailUseAuth", -1), 0);
    EXPECT_EQ(ReadSettingInt(kSection, "eMailServerPort", -1), 587);
    std::string stored;
    ReadSettingString(stored, kSection, "eMailServer", "");
    EXPECT_EQ(stored, "mail.ex");
}

// An empty text, letters, a decimal, a value past the int range and a blank after the sign must
// each fail the save, give exactly one message, and leave both the variable and the stored 25
// unchanged.
TEST_F(SettingBindingTest, AnEntryThatIsNotAWholeNumberKeepsTheDialogOpen) {
    for (const char* text : {"", "12a", "1.5", "99999999999", "- 3"}) {
        SCOPED_TRACE(text);
        messages.clear();
        // The setting and the variable are reset on every pass, so each case starts from 25.
        WriteSettingInt(kSection, "eMailServerPort", 25);
        int value = 25;
        port.setText(text);
        SettingExchange save = Saving();
        ExchangeIntSetting(save, kSection, "eMailServerPort", &port, &value, 25);
        EXPECT_TRUE(save.failed);
        EXPECT_EQ(messages, std::vector<std::string>{"Enter an integer."});
        EXPECT_EQ(value, 25);
        EXPECT_EQ(ReadSettingInt(kSection, "eMailServerPort", -1), 25);
    }
}

TEST_F(SettingBindingTest, LoadingKeepsAValueAlreadySetAndAnUnchangedText) {
    WriteSettingInt(kSection, "eMailServerPort", 25);
    // With 465 already in the variable and 25 stored, the load shows 465 and keeps it rather than
    // taking the stored value.
    int value = 465;
    SettingExchange load = Loading();
    ExchangeIntSetting(load, kSection, "eMailServerPort", &port, &value, 25);
    EXPECT_EQ(value, 465);
    EXPECT_EQ(port.text(), "465");

    WriteSettingString(kSection, "eMailSendTo", "me@example.test");
    server.setText("me@example.test");
    // The spy is created after setText, so it counts only signals from the load; zero shows the
    // helper left the matching text untouched.
    QSignalSpy changes(&server, &QLineEdit::textChanged);
    std::string buffer;
    ExchangeTextSetting(load, kSection, "eMailSendTo", &server, &buffer, 256, "");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(buffer, "me@example.test");
}

// Nothing is stored under Rate, so the default 1.5 loads and is formatted with "%.2f" as 1.50.
// Saving " 2.5" parses past the leading blank and stores 2.50 through the same format.
TEST_F(SettingBindingTest, DecimalsUseTheirFormatBothWays) {
    double value = 0;
    SettingExchange load = Loading();
    ExchangeDoubleSetting(load, kSection, "Rate", &rate, &value, 1.5, "%.2f");
    EXPECT_EQ(rate.text(), "1.50");
    EXPECT_DOUBLE_EQ(value, 1.5);
    rate.setText(" 2.5");
    SettingExchange save = Saving();
    ExchangeDoubleSetting(save, kSection, "Rate", &rate, &value, 1.5, "%.2f");
    std::string stored;
    ReadSettingString(stored, kSection, "Rate", "");
    EXPECT_EQ(stored, "2.50");
    EXPECT_DOUBLE_EQ(value, 2.5);
}

}  // namespace
