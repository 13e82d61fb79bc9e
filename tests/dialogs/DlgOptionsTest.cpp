// The Options dialog with its General and Internet pages, on real widgets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "core/DisplayFormats.h"
#include "core/SettingsStore.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/OptionsFixture.h"
#include "dialogs/SettingGeneralPage.h"
#include "dialogs/SettingProxyPage.h"

namespace {

class DlgOptionsTest : public OptionsFixture {
protected:
    CSettingGeneralPage* General(CDlgOptions& dialog) {
        dialog.ActivatePage(OPTIONS_GENERAL);
        return static_cast<CSettingGeneralPage*>(dialog.Page(OPTIONS_GENERAL));
    }
    CDlgSettingProxyPage* Internet(CDlgOptions& dialog) {
        dialog.ActivatePage(OPTIONS_INTERNET);
        return static_cast<CDlgSettingProxyPage*>(dialog.Page(OPTIONS_INTERNET));
    }
    int SiteIndex(const std::string& name) {
        for (size_t i = 0; i < globals->Sites().size(); ++i)
            if (globals->Sites()[i]->name == name)
                return static_cast<int>(i);
        return -1;
    }
};

TEST_F(DlgOptionsTest, ValuesOfBothPagesSurviveARestart) {
    {
        CDlgOptions dialog(nullptr, OPTIONS_GENERAL, globals.get());
        CSettingGeneralPage* g = General(dialog);
        g->spineTime->setText("9");
        g->autoRefresh->setText("1");
        g->clockHours->setText("6");
        g->synchronizeClock->setChecked(false);
        g->site->setCurrentIndex(SiteIndex("eBay UK"));
        g->customGmt->setChecked(true);
        g->gmtOffset->setCurrentIndex(g->gmtOffset->findData(3));
        g->hideCurrency->setChecked(true);
        g->country->setCurrentIndex(g->country->findData(3));
        g->zipCode->setText("SW1A 1AA");
        g->currency->setCurrentIndex(g->currency->findData(2));
        g->dateFormat->setEditText("DD% MM");
        g->time24->setChecked(true);
        g->refreshOnStart->setChecked(false);
        g->updateEvery->setChecked(false);
        qv::test::SaveScreenshot(dialog, "DlgOptions_General");

        CDlgSettingProxyPage* i = Internet(dialog);
        i->homePage->setText("");
        i->useIntBrowser->setChecked(false);
        i->useProxy->setChecked(true);
        i->proxyName->setText("proxy.example.net");
        i->proxyPort->setText("3128");
        i->proxyType->setCurrentIndex(i->proxyType->findData(5));
        qv::test::SaveScreenshot(dialog, "DlgOptions_Internet");

        ASSERT_TRUE(dialog.StoreAndSave()) << (messages.empty() ? "" : messages.front());
        EXPECT_EQ(GetDatePattern(), "%d%% %m");
    }
    CGlobals& r = Reloaded();
    EXPECT_EQ(r.spineTime, 9);
    EXPECT_EQ(r.autoRefreshMinutes, 2);  // one minute is too often
    EXPECT_EQ(ReadSettingInt("Options\\General", "AutoRefresh", 0), 120);
    EXPECT_EQ(r.synhronizeeBayClockHours, 6);
    EXPECT_EQ(r.synchronizeClock, 0);
    EXPECT_EQ(r.preferredSite, SiteIndex("eBay UK"));
    EXPECT_EQ(r.customGMTOffset, 1);
    EXPECT_EQ(r.gmtOffset, 3);
    EXPECT_EQ(r.hideLocalCurrency, 1);
    EXPECT_EQ(r.shipCountry, 3);
    EXPECT_EQ(r.GetText(&CGlobals::shipZipCode_), "SW1A 1AA");
    EXPECT_EQ(r.displayCurrency, 2);
    EXPECT_EQ(r.GetText(&CGlobals::dateFormat_), "DD% MM");
    EXPECT_EQ(r.time24Fmt, 1);
    EXPECT_EQ(r.refreshItemsOnStart, 0);
    EXPECT_EQ(r.autoUpdateDays, 0);
    EXPECT_EQ(r.GetText(&CGlobals::homePage_), "https://www.ebay.co.uk/");  // empty: the site's home
    EXPECT_EQ(r.useIntBrowser, 0);
    EXPECT_EQ(r.useProxy, 1);
    EXPECT_EQ(r.GetText(&CGlobals::proxyName_), "proxy.example.net");
    EXPECT_EQ(r.proxyPort, 3128);
    EXPECT_EQ(r.proxyType, 5);
}

TEST_F(DlgOptionsTest, ChoosingASiteMovesTheOffsetAndDaylightFlag) {
    CDlgOptions dialog(nullptr, OPTIONS_GENERAL, globals.get());
    CSettingGeneralPage* g = General(dialog);
    EXPECT_EQ(g->gmtOffset->currentData().toInt(), -8);
    const int uk = SiteIndex("eBay UK");
    ASSERT_GE(uk, 0);
    g->dayLight->setChecked(false);
    g->site->setCurrentIndex(uk);
    emit g->site->activated(uk);
    EXPECT_EQ(g->gmtOffset->currentText(), "(GMT)");
    EXPECT_TRUE(g->dayLight->isChecked());

    g->dateFormat->setCurrentIndex(g->dateFormat->findText("W DD MMM,YYYY"));
    g->time24->setChecked(true);
    EXPECT_EQ(g->ExamplePattern().toStdString(), "%a %d %b,%Y %H:%M:%S");
    EXPECT_FALSE(g->example->text().isEmpty());
}

TEST_F(DlgOptionsTest, BadInputKeepsTheDialogOnThePageAndStoresNothing) {
    struct Case {
        int page;
        const char* field;  // object to fill
        std::string text;
        const char* named;  // start of the message
    } cases[] = {
        {OPTIONS_GENERAL, "spine", "abc", "Default snipe time:"},
        {OPTIONS_GENERAL, "spine", "-5", "Default snipe time:"},
        {OPTIONS_GENERAL, "refresh", "99999999999", "Auto-refresh auctions every:"},
        {OPTIONS_INTERNET, "proxy", "http://proxy host", "Proxy address:"},
        {OPTIONS_INTERNET, "proxy", "ftp://proxy", "Proxy address:"},
        {OPTIONS_INTERNET, "port", "70000", "Proxy port:"},
        {OPTIONS_INTERNET, "home", "https://x/" + std::string(10000, 'p'), "Internal Browser Home Page:"},
    };
    for (const Case& c : cases) {
        messages.clear();
        CDlgOptions dialog(nullptr, OPTIONS_GENERAL, globals.get());
        CSettingGeneralPage* g = General(dialog);
        g->zipCode->setText("12345");
        CDlgSettingProxyPage* i = Internet(dialog);
        const std::string field = c.field;
        QLineEdit* edit = field == "spine"     ? g->spineTime
                          : field == "refresh" ? g->autoRefresh
                          : field == "proxy"   ? i->proxyName
                          : field == "port"    ? i->proxyPort
                                               : i->homePage;
        i->useProxy->setChecked(true);
        edit->setText(QString::fromStdString(c.text));
        dialog.ActivatePage(c.page == OPTIONS_GENERAL ? OPTIONS_INTERNET : OPTIONS_GENERAL);
        dialog.show();

        EXPECT_FALSE(dialog.StoreAndSave()) << c.named;
        ASSERT_EQ(messages.size(), 1u) << c.named;
        EXPECT_EQ(messages[0].rfind(c.named, 0), 0u) << messages[0];
        auto* sheet = dialog.findChild<QTabWidget*>();
        EXPECT_EQ(sheet->tabText(sheet->currentIndex()), c.page == OPTIONS_GENERAL ? "General" : "Internet")
            << c.named;
        EXPECT_EQ(dialog.focusWidget(), edit) << c.named;
        std::string zip;
        ReadSettingString(zip, "Options\\General", "ShipZipCode", "none");
        EXPECT_EQ(zip, "none") << "nothing reaches the settings file";
        dialog.hide();
    }
}

TEST_F(DlgOptionsTest, OnlyOpenedPagesAreStoredAndCancelStoresNothing) {
    globals->SetText(&CGlobals::proxyName_, "kept.example.net");
    {
        CDlgOptions dialog(nullptr, OPTIONS_GENERAL, globals.get());
        General(dialog)->spineTime->setText("20");
        EXPECT_EQ(dialog.Page(OPTIONS_INTERNET), nullptr);
        ASSERT_TRUE(dialog.StoreAndSave());
        EXPECT_EQ(dialog.RestartAnswer(), 0);
    }
    EXPECT_EQ(globals->GetText(&CGlobals::proxyName_), "kept.example.net");
    {
        CDlgOptions dialog(nullptr, OPTIONS_INTERNET, globals.get());
        auto* sheet = dialog.findChild<QTabWidget*>();
        EXPECT_EQ(sheet->tabText(sheet->currentIndex()), "Internet");
        Internet(dialog)->proxyName->setText("other.example.net");
        General(dialog)->spineTime->setText("40");
        dialog.reject();
    }
    CGlobals& r = Reloaded();
    EXPECT_EQ(r.spineTime, 20);
    EXPECT_EQ(r.GetText(&CGlobals::proxyName_), "kept.example.net");
}

TEST_F(DlgOptionsTest, ConnectionTestReportsTheTransferError) {
    CDlgOptions dialog(nullptr, OPTIONS_INTERNET, globals.get());
    CDlgSettingProxyPage* i = Internet(dialog);
    i->useProxy->setChecked(true);
    i->proxyName->setText("127.0.0.1");
    i->proxyPort->setText("1");  // nothing listens there
    i->OnTestConnection();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Comunication error", 0), 0u) << messages[0];
    EXPECT_EQ(kinds[0], DialogMessageKind::Error);
}

TEST_F(DlgOptionsTest, SystemProxyFillsTheFields) {
    ::setenv("https_proxy", "socks5://user:secret@10.1.2.3:1080", 1);
    CDlgOptions dialog(nullptr, OPTIONS_INTERNET, globals.get());
    CDlgSettingProxyPage* i = Internet(dialog);
    i->OnGetSystemProxy();
    ::unsetenv("https_proxy");
    EXPECT_TRUE(i->useProxy->isChecked());
    EXPECT_TRUE(i->proxyName->isEnabled());
    EXPECT_EQ(i->proxyName->text(), "socks5://10.1.2.3");
    EXPECT_EQ(i->proxyPort->text(), "1080");
    EXPECT_EQ(i->proxyType->currentData().toInt(), 5);
    EXPECT_TRUE(dialog.StoreAndSave()) << (messages.empty() ? "" : messages.front());
}

}  // namespace
