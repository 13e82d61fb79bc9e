#pragma once
// The program's sound player: plays a sound file with Qt Multimedia on the
// GUI thread; the alert thread waits for it to finish, a window only starts it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Sound.h"

class QUrl;

class QtSoundPlayer : public qv::SoundPlayer {
public:
    // The longest a sound may play before the alert thread goes on.
    explicit QtSoundPlayer(int64_t longestMs = 30000) : longestMs_(longestMs) {}
    // Stops the player. No thread may be inside PlaySync any more.
    ~QtSoundPlayer() override;
    QtSoundPlayer(const QtSoundPlayer&) = delete;
    QtSoundPlayer& operator=(const QtSoundPlayer&) = delete;

    // On the GUI thread, which cannot wait for itself, it only starts the sound.
    bool PlaySync(const std::string& path) override;
    // ended runs on the GUI thread.
    bool PlayAsync(const std::string& path, SoundEnded ended = {}) override;
    // For good: the sounds started end (a PlaySync returns false at once) and
    // every later one is refused.
    void Stop() override;

private:
    struct PlayState;
    // Hands the sound to the GUI thread; null when it is refused.
    std::shared_ptr<PlayState> Start(const std::string& path, SoundEnded ended);
    // On the GUI thread: plays the sound unless it was stopped before its
    // turn came; it ends by itself, by an error or after longestMs.
    static void PlayOnGuiThread(const std::shared_ptr<PlayState>& state, const QUrl& url, int64_t longestMs);

    int64_t longestMs_;
    std::mutex mutex_;
    bool stopped_ = false;
    // The sounds started and not yet over (a sound's state lives as long as its playing).
    std::vector<std::weak_ptr<PlayState>> started_;
};
