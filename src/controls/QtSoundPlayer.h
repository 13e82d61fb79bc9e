#pragma once
// The program's sound player: plays a sound file with Qt Multimedia on the
// GUI thread while the alert thread waits for it to finish.
#include <cstdint>

#include "platform/Sound.h"

class QtSoundPlayer : public qv::SoundPlayer {
public:
    // The longest a sound may play before the alert thread goes on.
    explicit QtSoundPlayer(int64_t longestMs = 30000) : longestMs_(longestMs) {}
    bool PlaySync(const std::string& path) override;

private:
    int64_t longestMs_;
};
