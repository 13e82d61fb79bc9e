// The program's sound player on real Qt Multimedia, headless. There may be no
// audio device: a sound may then fail or never become ready, and the player
// must still end within its bound.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "../core/TempHome.h"
#include "controls/QtSoundPlayer.h"
#include "support/QtTestSupport.h"

namespace {

namespace fs = std::filesystem;

void PutLe(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A silent 8 kHz 8-bit mono wave file of the given length.
std::string WriteWave(const fs::path& path, int ms) {
    const uint32_t samples = 8 * static_cast<uint32_t>(ms);
    std::ofstream out(path, std::ios::binary);
    out << "RIFF";
    PutLe(out, 36 + samples, 4);
    out << "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);     // PCM
    PutLe(out, 1, 2);     // mono
    PutLe(out, 8000, 4);  // samples a second
    PutLe(out, 8000, 4);  // bytes a second
    PutLe(out, 1, 2);     // block size
    PutLe(out, 8, 2);     // bits a sample
    out << "data";
    PutLe(out, samples, 4);
    out << std::string(samples, '\x80');
    return path.string();
}

// Sees each call queued to the application object (the player hands every
// sound to the GUI thread that way) just before it runs.
class QueuedCalls : public QObject {
public:
    QueuedCalls() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueuedCalls() override { QCoreApplication::instance()->removeEventFilter(this); }

    std::atomic<int> count{0};
    std::function<void()> beforeEach;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) {
            ++count;
            if (beforeEach)
                beforeEach();
        }
        return false;
    }
};

// PlaySync on a thread of its own, as the alert thread calls it.
class AlertThreadPlay {
public:
    AlertThreadPlay(QtSoundPlayer& player, const std::string& path)
        : result_(std::async(std::launch::async, [&player, path] { return player.PlaySync(path); })) {}

    // Whether it returned within realMs; the GUI thread serves the player
    // meanwhile only when serve is set.
    bool ReturnsWithin(int realMs, bool serve) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (serve)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (result_.wait_for(std::chrono::milliseconds(serve ? 0 : 20)) == std::future_status::ready)
                return true;
        }
        return false;
    }
    bool Played() { return result_.get(); }

private:
    std::future<bool> result_;
};

// Far longer than any wait below: a play that waits for it has not returned in time.
constexpr int64_t kLongest = 60000;
constexpr int kPromptMs = 10000;

TEST(QtSoundPlayerTest, AFileThatCannotBePlayedReturnsWithoutHanging) {
    qv::test::EnsureQApplication();
    QtSoundPlayer player(2000);
    std::atomic<int> result{0};  // 0 still playing, 1 played, 2 not played
    std::thread alertThread([&] { result = player.PlaySync("/nonexistent/Won.wav") ? 1 : 2; });
    // The GUI thread serves the player while the alert thread waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (result == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    alertThread.join();
    EXPECT_EQ(result, 2);
}

// A window that only starts a sound hears once, on the GUI thread, whether it
// was played; a sound cut off because the player stops (the program ends)
// tells nothing.
TEST(QtSoundPlayerTest, AStartedSoundTellsItsEndUnlessThePlayerStops) {
    qv::test::EnsureQApplication();
    QtSoundPlayer player(2000);
    std::vector<bool> told;
    auto tell = [&told](bool played) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        told.push_back(played);
    };
    ASSERT_TRUE(player.PlayAsync("/nonexistent/Won.wav", tell));
    QV_WAIT_UNTIL(!told.empty(), kPromptMs);
    ASSERT_TRUE(player.PlayAsync("/nonexistent/Lost.wav", tell));
    player.Stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(told, std::vector<bool>{false});
}

TEST(QtSoundPlayerTest, StoppingReleasesTheWaitingAlertThread) {
    qv::test::EnsureQApplication();
    QtSoundPlayer player(20000);
    std::atomic<int> result{0};
    const auto start = std::chrono::steady_clock::now();
    // The GUI thread is busy elsewhere: the sound never starts.
    std::thread alertThread([&] { result = player.PlaySync("/nonexistent/Won.wav") ? 1 : 2; });
    while (result == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        player.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    alertThread.join();
    EXPECT_EQ(result, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    QCoreApplication::processEvents();
}

// Whatever the machine's audio does with a file, the alert thread gets its
// answer within the player's bound.
TEST(QtSoundPlayerTest, EveryFileEndsWithinTheBound) {
    qv::test::EnsureQApplication();
    TempHome home;
    const fs::path notSound = home.Root() / "Lost.wav";
    std::ofstream(notSound, std::ios::binary) << "RIFF then nothing a player can use";
    const struct {
        const char* what;
        std::string path;
        bool mayPlay;
    } cases[] = {
        {"not a sound", notSound.string(), false},
        {"a short sound", WriteWave(home.Root() / "Won.wav", 200), true},
        {"a sound longer than the bound", WriteWave(home.Root() / "Long.wav", 8000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtSoundPlayer player(1500);
        AlertThreadPlay play(player, c.path);
        ASSERT_TRUE(play.ReturnsWithin(kPromptMs, true));
        const bool played = play.Played();
        if (!c.mayPlay) {
            EXPECT_FALSE(played);
        }
    }
}

// Exit stops the player for good: whether the alert thread's sound was not
// asked for yet, waits for the GUI thread, plays, or has ended, the alert
// thread returns at once and nothing more is played.
TEST(QtSoundPlayerTest, AStoppedPlayerEndsItsSoundAndPlaysNoMore) {
    qv::test::EnsureQApplication();
    TempHome home;
    const std::string sound = WriteWave(home.Root() / "Won.wav", 8000);
    enum class When { BeforeAsked, QueuedForTheGuiThread, WhilePlaying, AfterAnEarlierSound };
    const struct {
        const char* what;
        When when;
        int soundsHandedOver;  // to the GUI thread
    } cases[] = {
        {"before it is asked for", When::BeforeAsked, 0},
        {"while it waits for the GUI thread", When::QueuedForTheGuiThread, 1},
        {"while the GUI thread plays it", When::WhilePlaying, 1},
        {"after an earlier sound ended", When::AfterAnEarlierSound, 1},  // the earlier one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier sound ends by its bound at the latest; the later one is stopped.
        QtSoundPlayer player(c.when == When::AfterAnEarlierSound ? 1000 : kLongest);
        QueuedCalls queued;
        bool served = true;
        if (c.when == When::BeforeAsked) {
            player.Stop();
            served = false;
        } else if (c.when == When::QueuedForTheGuiThread) {
            queued.beforeEach = [&player] { player.Stop(); };
        } else if (c.when == When::AfterAnEarlierSound) {
            AlertThreadPlay earlier(player, "/nonexistent/Won.wav");
            ASSERT_TRUE(earlier.ReturnsWithin(kPromptMs, true));
            EXPECT_FALSE(earlier.Played());
            player.Stop();
            served = false;
        }
        AlertThreadPlay play(player, sound);
        if (c.when == When::WhilePlaying) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return queued.count > 0; }, kPromptMs));
            player.Stop();
        }
        ASSERT_TRUE(play.ReturnsWithin(kPromptMs, served));
        EXPECT_FALSE(play.Played());
        EXPECT_FALSE(player.PlayAsync(sound));
        QCoreApplication::processEvents();
        EXPECT_EQ(queued.count, c.soundsHandedOver);
    }
}

// The GUI thread cannot wait for itself: there a play only starts the sound.
TEST(QtSoundPlayerTest, OnTheGuiThreadAPlayDoesNotWait) {
    qv::test::EnsureQApplication();
    TempHome home;
    const std::string sound = WriteWave(home.Root() / "Won.wav", 8000);
    QtSoundPlayer player(kLongest);
    QueuedCalls queued;
    EXPECT_TRUE(player.PlaySync(sound));
    EXPECT_TRUE(player.PlayAsync(sound));
    QV_WAIT_UNTIL(queued.count == 2, kPromptMs);
    player.Stop();
    QCoreApplication::processEvents();
}

}  // namespace
