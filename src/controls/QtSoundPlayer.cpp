#include "controls/QtSoundPlayer.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// What the GUI thread reports back to the waiting alert thread.
struct QtSoundPlayer::PlayState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool played = false;

    void Finish(bool ok) {
        std::lock_guard<std::mutex> lock(mutex);
        if (finished)
            return;
        finished = true;
        played = ok;
        done.notify_all();
    }
};

void QtSoundPlayer::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_)
        current_->Finish(false);
}

bool QtSoundPlayer::PlaySync(const std::string& path) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    auto state = std::make_shared<PlayState>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = state;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    const int64_t longest = longestMs_;
    QMetaObject::invokeMethod(
        app,
        [state, url, longest] {
            auto* effect = new QSoundEffect();
            auto finish = [state, effect](bool ok) {
                state->Finish(ok);
                effect->deleteLater();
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
            QTimer::singleShot(static_cast<int>(longest), effect, [effect, finish] {
                effect->stop();
                finish(false);
            });
            effect->setSource(url);
        },
        Qt::QueuedConnection);
    bool played;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // A little longer than the GUI thread's own limit, should that thread be busy.
        state->done.wait_for(lock, std::chrono::milliseconds(longestMs_ + 5000),
                             [&] { return state->finished; });
        played = state->finished && state->played;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_ == state)
        current_.reset();
    return played;
}
