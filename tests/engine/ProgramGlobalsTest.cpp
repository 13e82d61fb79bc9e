// The program's global objects: built in their order, torn down in reverse
// with every thread stopped and nothing left unsaved, and built again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../core/TempHome.h"
#include "HeldWork.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/ImportRecords.h"
#include "core/Logs.h"
#include "core/SettingsStore.h"
#include "core/TextCoding.h"
#include "core/Syncronize.h"
#include "core/UserFile.h"
#include "ebay/Http.h"
#include "engine/EngineEnvironment.h"
#include "engine/ImportScheduler.h"
#include "engine/ManagerAlerts.h"
#include "engine/ProgramEnvironment.h"
#include "engine/ProgramGlobals.h"
#include "engine/QVMain.h"
#include "platform/Clock.h"
#include "platform/Sound.h"

namespace {

int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The count before the program starts. Under the thread sanitizer the process's
// first new thread also starts the sanitizer's own, which stays: one thread is
// started and joined first, so that thread is counted here as well.
int ThreadCountBeforeStart() {
    std::thread([] {}).join();
    return ThreadCount();
}

// The count settles once finished threads are reaped.
bool ThreadCountBecomes(int expected, int realMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (ThreadCount() != expected) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ProgramGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Anything the engine sends goes to a closed loopback port.
        HttpSettings settings = DefaultHttpSettings();
        settings.connectTo = {":443:127.0.0.1:9", ":80:127.0.0.1:9"};
        SetHttpSettings(settings);
        ProgramGlobals::SetTrace([this](const std::string& row) { trace.push_back(row); });
    }
    void TearDown() override {
        ProgramGlobals::SetTrace(nullptr);
        SetHttpSettings(DefaultHttpSettings());
        ResetExitEvent();
    }
    TempHome home;
    std::vector<std::string> trace;
};

TEST_F(ProgramGlobalsTest, RowsAreBuiltInOrderAndDestroyedInReverse) {
    const int before = ThreadCountBeforeStart();
    {
        ProgramGlobals g;
        EXPECT_GT(ThreadCount(), before);  // the queue's feeder
        // The data file found the data folder already set.
        EXPECT_EQ(g.userFile->GetPath().rfind(g.globals->GetDataFolder() + "/", 0), 0u)
            << g.userFile->GetPath();
        EXPECT_EQ(GetManagerAlerts(), g.alerts.get());
        EXPECT_EQ(kUrlUnsafeCharacters, "\"<>%\\^[]`+$,@:;/!#?=&");
        EXPECT_EQ(kUrlUnsafeCharacters.size(), 21u);
        char text[kAlertTextLength + 1];
        g.alerts->Defaults().ToText(text, sizeof text);
        EXPECT_EQ(std::string(text, 2), "01");
    }
    const std::vector<std::string> built = {"+times",   "+sync",   "+globals",  "+dumpLog", "+auctions",
                                            "+groups",  "+queue",  "+userFile", "+log",     "+ebayTime",
                                            "+threads", "+alerts", "+main",     "+values"};
    ASSERT_EQ(trace.size(), built.size() * 2);
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + built.size()), built);
    for (size_t i = 0; i < built.size(); ++i)
        EXPECT_EQ(trace[built.size() + i], "-" + built[built.size() - 1 - i].substr(1));
    EXPECT_TRUE(ThreadCountBecomes(before));
    EXPECT_EQ(GetManagerAlerts(), nullptr);
}

TEST_F(ProgramGlobalsTest, ARunningProgramStopsEveryThreadSavesAndBuildsAgain) {
    const int before = ThreadCountBeforeStart();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string dataFile;
        {
            ProgramGlobals g;
            g.InstallEnvironment();
            ASSERT_EQ(g.main->QVInit(nullptr, nullptr, nullptr), 0);
            ASSERT_EQ(g.main->Start(), 0);
            EXPECT_TRUE(g.alerts->IsRunning());
            EXPECT_GT(ThreadCount(), before + 2);  // feeder, engine, workers, alerts
            // Unsaved work at exit: the data file and the alert settings.
            dataFile = g.userFile->GetPath();
            g.userFile->MarkModified();
            g.alerts->Defaults().flags[15] = ALERT_ON | ALERT_EMAIL;
            SetSettingsChanged(1, false);
        }
        EXPECT_TRUE(ThreadCountBecomes(before));
        // Saved under the name the save chose, which it remembers.
        std::string saved;
        ReadSettingString(saved, "Options\\General", "LastFileName", "");
        EXPECT_EQ(saved.rfind(dataFile.substr(0, dataFile.size() - 1), 0), 0u) << saved;
        EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
        std::string stored;
        ReadSettingString(stored, CManagerAlerts::kSection, "DefAlert", "");
        ASSERT_EQ(stored.size(), 107u);
        EXPECT_EQ(stored[2 + 15], '0' + (ALERT_ON | ALERT_EMAIL));
        SetSettingsChanged(0, false);
    }
}

// A thread still busy when its grace time at stop ended is waited for before
// the rows it uses go: the alert thread with a sound that plays on (it uses
// the alerts and the log), and a scheduled import that does not look at its
// cancel (it reaches the auctions, the alerts and the log when it ends). The
// exit reports either as running until it ended.
TEST_F(ProgramGlobalsTest, AnAlertOrAnImportPastItsGraceTimeIsWaitedForBeforeTheRowsGo) {
    qv::FakeClock clock;
    qv::ScopedClock scoped(clock);
    const std::string sound = (home.Root() / "OutBid.wav").string();
    std::ofstream(sound) << "RIFF";
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "scheduled import" : "alert sound");
        HeldSoundPlayer held;
        qv::SetSoundPlayer(&held);
        WorkGate& gate = held.gate;
        CAuctionItem auction;
        auction.SetItemNumber("123456789012");
        {
            ProgramGlobals g;
            g.InstallEnvironment();
            ASSERT_EQ(g.main->QVInit(nullptr, nullptr, nullptr), 0);
            if (import) {
                g.environment->Imports().SetRun([&gate](CImportItems&) { gate.Hold(); });
                auto schedule = std::make_unique<CImportItems>();
                schedule->name = "held";
                CImportItems* entry = schedule.get();
                g.globals->Schedules().push_back(std::move(schedule));
                g.environment->AutoImport(entry, 1);
            } else {
                ASSERT_EQ(g.alerts->Start(), 0);
                g.alerts->Defaults().flags[3] = ALERT_ON | ALERT_SOUND;
                g.alerts->FindAlertRow(3)->soundFile = sound;
                g.alerts->BuildAlert(3, &auction);
            }
            ASSERT_TRUE(gate.WaitEntered());

            // The program's clock runs on until the stop gave up waiting.
            std::atomic<bool> stopped{false};
            std::thread stopper([&] {
                g.main->QVStop();
                stopped = true;
            });
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!stopped && std::chrono::steady_clock::now() < limit) {
                clock.Advance(1000);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            stopper.join();
            EXPECT_FALSE(g.main->WaitStopped(0));

            gate.Open();
            EXPECT_TRUE(g.main->WaitStopped(5000));
            if (import) {
                bool reported = false;
                for (CLogItem* entry : g.log->Entries())
                    reported |= std::strstr(entry->text, "Scheduled import (held)") != nullptr;
                EXPECT_TRUE(reported) << "the import ended while the alerts and the log were there";
            }
        }
        qv::SetSoundPlayer(nullptr);
    }
}

}  // namespace
