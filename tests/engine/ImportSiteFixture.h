#pragma once
// What the list-import tests start from: a throw-away home, the fake eBay with
// its list routes and the program's connections pointed at it, the program's
// lists, and an auction manager over a stand-in queue. Services is the
// dialog services the imports report to.
#include <gtest/gtest.h>

#include "../core/TempHome.h"
#include "ScanHarness.h"
#include "core/DialogServices.h"
#include "core/Globals.h"
#include "ebay/Http.h"
#include "engine/ManagerAuctions.h"
#include "fakes/FakeEbay.h"
#include "fakes/ListRoutes.h"

template <class Services>
class ImportSiteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site_.Start());
        HttpSettings http = DefaultHttpSettings();
        http.caBundle = site_.CaFile();
        http.connectTo = site_.ConnectToEntries();
        SetHttpSettings(http);
        globals_.Init(nullptr, nullptr);
        manager_.SetQueue(&queue_);
        SetManagerAuctions(&manager_);
        SetDialogServices(&dialogs_);
    }
    void TearDown() override {
        SetDialogServices(nullptr);
        SetManagerAuctions(nullptr);
        manager_.RemoveAllItems(true);
        SetHttpSettings(DefaultHttpSettings());
        site_.Stop();
    }

    TempHome home_;
    fakes::FakeEbay site_;
    fakes::ListRoutes routes_{site_};
    CGlobals globals_;
    CManagerAuctions manager_;
    StubQueue queue_;
    Services dialogs_;
};
