#pragma once
// The program's sound player: plays a sound file with Qt Multimedia on the
// GUI thread while the alert thread waits for it to finish.
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/Sound.h"

class QtSoundPlayer : public qv::SoundPlayer {
public:
    // The longest a sound may play before the alert thread goes on.
    explicit QtSoundPlayer(int64_t longestMs = 30000) : longestMs_(longestMs) {}
    bool PlaySync(const std::string& path) override;
    void Stop() override;

private:
    struct PlayState;
    int64_t longestMs_;
    std::mutex mutex_;
    std::shared_ptr<PlayState> current_;
};
