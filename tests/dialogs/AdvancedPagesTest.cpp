// The Advanced, Event Log and Auto delete pages.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <filesystem>

#include "dialogs/AdvancedPages.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/OptionsFixture.h"
#include "dialogs/SettingPage.h"

namespace {

// Activates the page, then casts it without a check, so index must name a page of type Page.
class AdvancedPagesTest : public OptionsFixture {
protected:
    template <class Page>
    Page* Open(CDlgOptions& dialog, int index) {
        dialog.ActivatePage(index);
        return static_cast<Page*>(dialog.Page(index));
    }
};

TEST_F(AdvancedPagesTest, WorkingThreadsAndRefreshBeforeBidAreChecked) {
    struct Case {
        const char* threads;
        const char* refresh;
        bool ok;
        const char* message;
        int restart;
    } cases[] = {
        {"4", "60", true, "", 0},
        {"6", "15", true, "", 1},
        {"0", "60", true, "", 1},
        {"7", "60", false, "Maximum Working threads is a 6", 0},
        {"many", "60", false, "Working threads: enter a whole number from 0 to 6.", 0},
        {"4", "14", false, "Auction refresh interval before bid must be between 15 and 60 seconds", 0},
        {"4", "61", false, "Auction refresh interval before bid must be between 15 and 60 seconds", 0},
        {"4", "soon", false, "Auction refresh interval before bid must be between 15 and 60 seconds", 0},
    };
    for (const Case& c : cases) {
        messages.clear();
        // Each successful case stores into globals, so both values are reset before the next
        // dialog.
        globals->workingThreads = 4;
        globals->refreshBeforeBid = 30;
        CDlgOptions dialog(nullptr, OPTIONS_GENERAL, globals.get());
        auto* page = Open<CDlgSettingAdvanced>(dialog, OPTIONS_ADVANCED);
        page->threads->setText(c.threads);
        page->refreshBeforeBid->setText(c.refresh);
        // The check runs with another tab showing. On failure the sheet must return to Advanced,
        // as checked below.
        dialog.ActivatePage(OPTIONS_GENERAL);
        // Threads from 0 to 6 are accepted, and 7 or a non-number gets its own message. Refresh
        // must be a number from 15 to 60 inclusive. RestartAnswer is 1 only when threads differ
        // from the stored 4.
        EXPECT_EQ(dialog.StoreAndSave(), c.ok) << c.threads << " " << c.refresh;
        if (c.ok) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(dialog.RestartAnswer(), c.restart) << c.threads;
            EXPECT_EQ(globals->refreshBeforeBid, atoi(c.refresh));
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
            auto* sheet = dialog.findChild<QTabWidget*>();
            EXPECT_EQ(sheet->tabText(sheet->currentIndex()), "Advanced");
            EXPECT_EQ(globals->refreshBeforeBid, 30) << "nothing stored";
        }
    }
}

TEST_F(AdvancedPagesTest, EveryPageRoundTripsAndTicksSurviveCancel) {
    {
        CDlgOptions dialog(nullptr, OPTIONS_ADVANCED, globals.get());
        auto* advanced = Open<CDlgSettingAdvanced>(dialog, OPTIONS_ADVANCED);
        advanced->notesIcon->setChecked(false);
        advanced->recentDays->setText("12");
        advanced->unknownBidder->setCurrentIndex(1);
        // Seller feedback is stored in hundredths: "97.55" becomes 9755.
        advanced->sellerFeedback->setText("97.55");
        qv::test::SaveScreenshot(dialog, "DlgOptions_Advanced");

        auto* log = Open<CDlgSettingEventLog>(dialog, OPTIONS_EVENT_LOG);
        // Each row of the event list matches the same index of eventLogUse.
        ASSERT_EQ(log->events->count(), 6);
        log->events->item(0)->setCheckState(Qt::Unchecked);
        log->events->item(5)->setCheckState(Qt::Checked);
        log->maxFileSize->setText("900");
        log->maxRows->setText("250");
        qv::test::SaveScreenshot(dialog, "DlgOptions_EventLog");

        auto* del = Open<CDlgSettingAutoDelete>(dialog, OPTIONS_AUTO_DELETE);
        // The day count is enabled only while auto delete is ticked.
        EXPECT_FALSE(del->days->isEnabled());
        del->autoDelete->setChecked(true);
        EXPECT_TRUE(del->days->isEnabled());
        del->days->setText("14");
        del->kind->button(2)->click();
        del->historyDays->setText("7");
        qv::test::SaveScreenshot(dialog, "DlgOptions_AutoDelete");
        ASSERT_TRUE(dialog.StoreAndSave()) << (messages.empty() ? "" : messages[0]);
    }
    // Reloaded reads the saved settings back, so these checks cover storing and saving, not only
    // the widgets.
    CGlobals& r = Reloaded();
    EXPECT_EQ(r.showIconWithNotes, 0);
    EXPECT_EQ(r.recentAuctionDays, 12);
    EXPECT_EQ(r.onUnknownStatus, 1);
    EXPECT_EQ(r.warmSellerFeedback, 9755);
    EXPECT_EQ(r.eventLogUse[0], 0);
    EXPECT_EQ(r.eventLogUse[5], 1);
    EXPECT_EQ(r.logMaxFileSize, 900);
    EXPECT_EQ(r.logMaxRows, 250);
    EXPECT_EQ(r.autoDelete, 1);
    EXPECT_EQ(r.autoDeleteDays, 14);
    EXPECT_EQ(r.autoDeleteType, 2);
    EXPECT_EQ(r.deletedItemsDays, 7);

    // A tick in the check list takes effect at once, even when cancelled.
    {
        CDlgOptions dialog(nullptr, OPTIONS_ADVANCED, globals.get());
        auto* advanced = Open<CDlgSettingAdvanced>(dialog, OPTIONS_ADVANCED);
        // Row 9 sets confirmBid and row 6 sets autorun, as the checks after reject show.
        ASSERT_EQ(advanced->settings->count(), 16);
        EXPECT_EQ(advanced->settings->item(9)->text(), "Confirm pending snipe bids before placing");
        advanced->settings->item(9)->setCheckState(Qt::Checked);
        advanced->settings->item(6)->setCheckState(Qt::Checked);
        advanced->recentDays->setText("99");
        dialog.reject();
    }
    // The ticks took effect although the dialog was rejected, while the text edit of recentDays
    // did not, so it stays 12.
    EXPECT_EQ(globals->confirmBid, 1);
    EXPECT_EQ(globals->autorun, 1);
    EXPECT_EQ(globals->recentAuctionDays, 12);
    // With autorun on, saving writes the desktop autostart entry under the test home's config
    // folder.
    globals->SaveSettingsAll(true, false);
    EXPECT_TRUE(std::filesystem::exists(home.Root() / "config" / "autostart" / "Quorvane.desktop"));
}

}  // namespace
