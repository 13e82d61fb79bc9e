#pragma once
// The program's sound player, installed for the core (alert sounds, the
// alert settings' test button) for as long as this object lives. The program
// makes it before the engine's objects, so that the player is put back and
// destroyed only once the alert thread, which plays through it, has ended.
#include "controls/QtSoundPlayer.h"
#include "platform/Sound.h"

class ProgramSound {
public:
    ProgramSound() = default;
    ProgramSound(const ProgramSound&) = delete;
    ProgramSound& operator=(const ProgramSound&) = delete;

    QtSoundPlayer& Player() { return player_; }

private:
    QtSoundPlayer player_;
    qv::ScopedSoundPlayer installed_{player_};
};
