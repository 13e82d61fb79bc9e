// The shipped "Won.wav" played by the program's sound player through a real
// audio server (PulseAudio with a null sink started by the test): the player
// plays it to its end and reports it played. Where no audio server can be
// started the test says so and is skipped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <chrono>
#include <future>
#include <string>

#include "controls/QtSoundPlayer.h"
#include "support/PulseAudioServer.h"
#include "support/QtTestSupport.h"

namespace {

// PlaySync on a thread of its own, as the alert thread calls it, while the
// GUI thread serves the player; false when it did not return within realMs.
bool PlayOnAlertThread(QtSoundPlayer& player, const std::string& path, int realMs, bool* played) {
    auto result = std::async(std::launch::async, [&player, path] { return player.PlaySync(path); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > deadline) {
            player.Stop();  // releases the alert thread before the future waits for it
            result.get();
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    *played = result.get();
    return true;
}

TEST(AudioServerPlay, TheShippedWonSoundPlaysToItsEnd) {
    // Qt's audio layer finds its server once, when it is first used.
    const bool audioAlreadyUsed = QCoreApplication::instance() != nullptr;
    PulseAudioServer server;
    if (!server.Running())
        GTEST_SKIP() << "no audio server could be started here: " << server.Problem();
    qv::test::EnsureQApplication();
    if (QMediaDevices::audioOutputs().isEmpty()) {
        if (audioAlreadyUsed)
            GTEST_SKIP() << "Qt's audio layer was started before this test's audio server; run the test "
                            "on its own (ctest does)";
        FAIL() << "the audio server runs but Qt sees no output: " << server.Log();
    }
    QtSoundPlayer player(10000);
    bool played = false;
    ASSERT_TRUE(PlayOnAlertThread(player, std::string(QV_BIN_DIR) + "/Won.wav", 20000, &played));
    EXPECT_TRUE(played) << server.Log();

    // A file that is no sound is reported as not played, at once.
    bool junkPlayed = true;
    ASSERT_TRUE(PlayOnAlertThread(player, std::string(QV_SOURCE_DIR) + "/resources/sounds/make_sounds.py", 20000,
                                  &junkPlayed));
    EXPECT_FALSE(junkPlayed);
}

}  // namespace
