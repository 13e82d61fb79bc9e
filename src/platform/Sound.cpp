/*
 * Keeps the program's current player in an atomic pointer that falls back to a player refusing
 * every sound. It also supplies a scoped installer and a recording player that logs paths under a
 * mutex.
 */
#include "platform/Sound.h"

#include <atomic>

namespace qv {

namespace {

class SilentPlayer : public SoundPlayer {
public:
    bool PlaySync(const std::string&) override { return false; }
};

SilentPlayer g_silent;
std::atomic<SoundPlayer*> g_player{&g_silent};

}  // namespace

SoundPlayer& GetSoundPlayer() {
    return *g_player.load();
}

void SetSoundPlayer(SoundPlayer* player) {
    g_player.store(player ? player : &g_silent);
}

// The previous player is read before the new one is installed, so nested scopes restore in reverse
// order.
ScopedSoundPlayer::ScopedSoundPlayer(SoundPlayer& player) : previous_(&GetSoundPlayer()) {
    SetSoundPlayer(&player);
}

ScopedSoundPlayer::~ScopedSoundPlayer() {
    SetSoundPlayer(previous_);
}

bool RecordingSoundPlayer::PlaySync(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    played_.push_back(path);
    return result_;
}

bool RecordingSoundPlayer::PlayAsync(const std::string& path, SoundEnded ended) {
    // ended runs on the caller's thread before PlayAsync returns, and only when the recorded
    // result is true.
    const bool played = PlaySync(path);
    if (played && ended)
        ended(true);
    return played;
}

std::vector<std::string> RecordingSoundPlayer::Played() {
    std::lock_guard<std::mutex> lock(mutex_);
    return played_;
}

void RecordingSoundPlayer::SetResult(bool result) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
}

}  // namespace qv
