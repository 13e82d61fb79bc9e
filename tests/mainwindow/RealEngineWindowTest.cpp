// The main window over the program's own engine against the fake eBay: the
// status line shows eBay time and the refresh countdown and both move on
// every second; an auction added through the window is refreshed and, once
// the session ends, saved in the data file.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../core/TempHome.h"
#include "LoopbackSites.h"
#include "SilentAsk.h"
#include "controls/BaseWnd.h"
#include "engine/ProgramGlobals.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "support/QtTestSupport.h"

namespace {

TEST(RealEngineWindow, StatusLineTicksAndAnAddedAuctionIsSaved) {
    qv::test::EnsureQApplication();
    qv::ResetMessageShutdown();
    TempHome home;
    LoopbackSites sites;
    ASSERT_TRUE(sites.Start());
    sites.StoreSettings();
    const std::string number = "284466220077";
    fakes::BidItem item;
    item.number = number;
    item.endMs = sites.site.NowMs() + 2 * 3600 * 1000;
    sites.routes.AddItem(item);

    SilentAsk ask;
    {
        ProgramGlobals globals;
        auto engine = MakeProgramEngine(globals);
        CQuorvaneDlg window(*engine, &ask);
        window.EnsureInitialized();
        window.show();
        ASSERT_TRUE(window.EngineStarted());
        EXPECT_TRUE(ask.messages.empty()) << "a fresh data folder has nothing damaged";

        // eBay time is read from the fake; then the clock part moves on every second.
        QLabel* status = window.StatusRight();
        QV_WAIT_UNTIL(!status->text().isEmpty() && !status->text().startsWith("Unable to synchronize clock"),
                      15000);
        const QString first = status->text();
        ASSERT_TRUE(first.contains(" | ")) << first.toStdString();
        QV_WAIT_UNTIL(status->text() != first, 3000);
        qv::test::SaveScreenshot(window, "QuorvaneDlgRunning");

        ASSERT_TRUE(window.AddItemsFromText(number, false));
        QV_WAIT_UNTIL(window.Grid()->GetItemCount() == 1, 5000);
        auto refreshed = [&] {
            for (const auto& r : sites.site.Requests())
                if (r.path.find(number) != std::string::npos)
                    return true;
            return false;
        };
        QV_WAIT_UNTIL(refreshed(), 15000);
        window.OnEndSession();
        EXPECT_TRUE(window.IsDestroyed());
    }
    qv::ResetMessageShutdown();
    std::ifstream in(std::filesystem::path(getenv("XDG_DATA_HOME")) / "Quorvane 3" / "Quorvane.qv3");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(number), std::string::npos) << text.str();
}

}  // namespace
