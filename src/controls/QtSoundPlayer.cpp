#include "controls/QtSoundPlayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>

// One sound: what the GUI thread reports back to a waiting thread, and the
// effect playing it (touched on the GUI thread only).
struct QtSoundPlayer::PlayState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool played = false;
    QSoundEffect* effect = nullptr;
    SoundPlayer::SoundEnded ended;  // told by Finish unless the player stops

    void Finish(bool ok, bool tell = true) {
        SoundPlayer::SoundEnded told;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (finished)
                return;
            finished = true;
            played = ok;
            told = std::move(ended);
            done.notify_all();
        }
        if (tell && told)
            told(ok);
    }
    bool Finished() {
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }
    // Waits (bounded) for the end; true when the sound was played to its end.
    bool Wait(int64_t ms) {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return finished; });
        return finished && played;
    }
    // On the GUI thread: the effect goes, whether it ended or was cut off; one
    // still loading does not start when it is ready.
    void DropEffect() {
        if (!effect)
            return;
        QObject::disconnect(effect, nullptr, nullptr, nullptr);
        effect->stop();
        effect->deleteLater();
        effect = nullptr;
    }
};

namespace {

bool OnGuiThread(const QCoreApplication& app) {
    return QThread::currentThread() == app.thread();
}

}  // namespace

void QtSoundPlayer::PlayOnGuiThread(const std::shared_ptr<PlayState>& state, const QUrl& url,
                                    int64_t longestMs) {
    if (state->Finished())
        return;
    // Without an output a sound would wait for its bound, holding up the alerts after it.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        state->Finish(false);
        return;
    }
    auto* effect = new QSoundEffect();
    state->effect = effect;
    auto finish = [state](bool ok) {
        state->Finish(ok);
        state->DropEffect();
    };
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, finish] {
        if (effect->status() == QSoundEffect::Error)
            finish(false);
        else if (effect->status() == QSoundEffect::Ready)
            effect->play();
    });
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect, finish] {
        if (!effect->isPlaying() && effect->status() == QSoundEffect::Ready)
            finish(true);
    });
    QTimer::singleShot(static_cast<int>(longestMs), effect, [finish] { finish(false); });
    effect->setSource(url);
}

QtSoundPlayer::~QtSoundPlayer() {
    Stop();
}

std::shared_ptr<QtSoundPlayer::PlayState> QtSoundPlayer::Start(const std::string& path, SoundEnded ended) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto state = std::make_shared<PlayState>();
    state->ended = std::move(ended);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_)
            return nullptr;
        std::erase_if(started_, [](const std::weak_ptr<PlayState>& s) { return s.expired(); });
        started_.push_back(state);
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    const int64_t longest = longestMs_;
    QMetaObject::invokeMethod(
        app, [state, url, longest] { PlayOnGuiThread(state, url, longest); }, Qt::QueuedConnection);
    return state;
}

bool QtSoundPlayer::PlaySync(const std::string& path) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && OnGuiThread(*app))
        return PlayAsync(path);
    std::shared_ptr<PlayState> state = Start(path, {});
    // A little longer than the GUI thread's own limit, should that thread be busy.
    return state && state->Wait(longestMs_ + 5000);
}

bool QtSoundPlayer::PlayAsync(const std::string& path, SoundEnded ended) {
    return Start(path, std::move(ended)) != nullptr;
}

void QtSoundPlayer::Stop() {
    std::vector<std::shared_ptr<PlayState>> started;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        for (const std::weak_ptr<PlayState>& weak : started_)
            if (std::shared_ptr<PlayState> state = weak.lock())
                started.push_back(std::move(state));
        started_.clear();
    }
    for (const auto& state : started)
        state->Finish(false, false);
    QCoreApplication* app = QCoreApplication::instance();
    if (started.empty() || !app)
        return;
    // The effects still playing are cut off on the GUI thread.
    auto silence = [started] {
        for (const auto& state : started)
            state->DropEffect();
    };
    if (OnGuiThread(*app))
        silence();
    else
        QMetaObject::invokeMethod(app, silence, Qt::QueuedConnection);
}
