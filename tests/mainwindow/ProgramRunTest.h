#pragma once
// The base of tests over starts of the program with the fake eBay on
// loopback: a fresh data folder holding the fake's settings, starts that end
// the run before, auctions the fake serves, and the posted work handled.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "../core/TempHome.h"
#include "LoopbackSites.h"
#include "ProgramRun.h"
#include "SilentAsk.h"
#include "dialogs/DialogMessages.h"
#include "controls/BaseWnd.h"
#include "support/QtTestSupport.h"

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        qv::ResetMessageShutdown();
        ASSERT_TRUE(sites.Start());
        sites.StoreSettings();
    }
    void TearDown() override {
        run.reset();
        SetDialogMessageHook({});
        qv::ResetMessageShutdown();
    }
    // A fresh start of the program (the one before ends first).
    ProgramRun& Start() {
        run.reset();
        qv::ResetMessageShutdown();
        run.emplace(ask);
        EXPECT_TRUE(run->window.EngineStarted());
        return *run;
    }
    // Auctions the fake serves, ending in two hours.
    void Serve(const std::vector<std::string>& numbers) {
        for (const std::string& number : numbers) {
            fakes::BidItem item;
            item.number = number;
            item.endMs = sites.site.NowMs() + 2 * 3600 * 1000;
            sites.routes.AddItem(item);
        }
    }
    void Serve(const std::string& number) { Serve(std::vector<std::string>{number}); }
    // Handles what was posted to the windows until now.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // Adds the auctions as the add box does and waits for their rows.
    static void AddAndShow(ProgramRun& r, const std::vector<std::string>& numbers) {
        const int before = r.Grid().GetItemCount();
        for (const std::string& number : numbers)
            ASSERT_TRUE(r.window.AddItemsFromText(number, false)) << number;
        QV_WAIT_UNTIL(r.Grid().GetItemCount() == before + static_cast<int>(numbers.size()), 5000);
    }

    TempHome home;
    LoopbackSites sites;
    SilentAsk ask;
    std::optional<ProgramRun> run;
};
