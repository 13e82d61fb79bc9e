#pragma once
// Playing a sound file. The core asks for sounds through this interface only;
// the main program plugs in a player of the window layer, tests a recording
// one. Until one is set, sounds are not played.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the file and returns when it has finished (or failed); false when
    // it could not be played. Called on the alert thread.
    virtual bool PlaySync(const std::string& path) = 0;
    // Told once when a sound that PlayAsync started is over: played is false
    // when it could not be played. It may run on any thread. A sound cut off
    // because the player stops tells nothing.
    using SoundEnded = std::function<void(bool played)>;
    // Starts playing the file and returns at once (a window's test button);
    // false when it cannot be started, and then ended is never called.
    virtual bool PlayAsync(const std::string&, SoundEnded = {}) { return false; }
    // Makes a PlaySync in progress return at once (the program is ending); a
    // player may then refuse every later sound.
    virtual void Stop() {}
};

// The program's player; never null (one that plays nothing until a player is set).
SoundPlayer& GetSoundPlayer();
// Installs a player (null puts back the silent one). The caller keeps ownership.
void SetSoundPlayer(SoundPlayer* player);

// Installs a player for its scope and puts back the previous one at its end.
// The player must outlive every thread that may still be playing through it.
class ScopedSoundPlayer {
public:
    explicit ScopedSoundPlayer(SoundPlayer& player);
    ~ScopedSoundPlayer();
    ScopedSoundPlayer(const ScopedSoundPlayer&) = delete;
    ScopedSoundPlayer& operator=(const ScopedSoundPlayer&) = delete;

private:
    SoundPlayer* previous_;
};

// Keeps the path of every sound it is asked to play, in order.
class RecordingSoundPlayer : public SoundPlayer {
public:
    bool PlaySync(const std::string& path) override;
    // Plays at once; ended hears of a sound that played.
    bool PlayAsync(const std::string& path, SoundEnded ended = {}) override;
    std::vector<std::string> Played();
    void SetResult(bool result);

private:
    std::mutex mutex_;
    std::vector<std::string> played_;
    bool result_ = true;
};

}  // namespace qv
