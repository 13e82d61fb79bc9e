/*
 * Decodes pictures with QImageReader, optionally already shrunk to a bound, and draws them
 * stretched or aspect-fitted into a rectangle. CStPicture loads its file bounded by its own size
 * and paints a background, the fitted picture and then DrawOverlay. PictureRing keeps recent
 * pictures in fixed slots filled round-robin by cursor_. Loads run synchronously until
 * LoadInBackground is called; after that each load becomes a runner job whose result is queued
 * back to the ring's thread and stored by Store.
 */
#include "controls/Picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Only a picture larger than the bound in either direction is shrunk, keeping its aspect and at
// least 1x1: 4000x3000 into 200x200 decodes as 200x150. Width and height still report the original
// size when the reader knows it.
bool Decode(QImageReader& reader, QSize bound, QImage& out, int& width, int& height) {
    const QSize size = reader.size();
    if (size.isValid() && !bound.isEmpty() &&
        (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return false;
    width = size.isValid() ? size.width() : image.width();
    height = size.isValid() ? size.height() : image.height();
    out = std::move(image);
    return true;
}

}  // namespace

void CPicture::Release() {
    image_ = QImage();
    width_ = height_ = 0;
}

bool CPicture::LoadFromBuffer(const QByteArray& bytes, QSize bound) {
    Release();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return Decode(reader, bound, image_, width_, height_);
}

bool CPicture::LoadFromFile(const QString& path, QSize bound) {
    Release();
    const QFileInfo info(path);
    sizeInBytes_ = info.isFile() ? info.size() : 0;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!Decode(reader, bound, image_, width_, height_)) {
        Release();
        return false;
    }
    fileName_ = path;
    return true;
}

// Release keeps fileName_, so a name that matches a released picture is cleared here and counts as
// not loaded.
bool CPicture::IsLoadedFrom(const QString& path) {
    if (path != fileName_)
        return false;
    if (IsLoaded())
        return true;
    fileName_.clear();
    return false;
}

bool CPicture::Draw(QPainter* painter, int left, int top, int right, int bottom) const {
    if (!painter || !IsLoaded())
        return false;
    painter->drawImage(QRect(left, top, right - left, bottom - top), image_);
    return true;
}

QRect CPicture::FitRect(int pictureWidth, int pictureHeight, int left, int top, int right, int bottom) {
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return QRect(left, top, right - left, bottom - top);
    const double aspect = static_cast<double>(pictureWidth) / pictureHeight;
    const int w = right - left, h = bottom - top;
    // Landscape or square: a box wider than the picture's aspect is narrowed symmetrically, then
    // the height is cut to width / aspect and centred. Example: 400x200 into (0,0)-(300,100)
    // narrows to 50..250, and 200 / 2 = 100 leaves the height unchanged.
    if (aspect >= 1.0) {
        if (h > 0 && aspect < static_cast<double>(w) / h) {
            const int narrowed = static_cast<int>(h * aspect);
            left += (w - narrowed) / 2;
            right -= (w - narrowed) / 2;
        }
        const int target = static_cast<int>((right - left) / aspect);
        if (target < bottom - top) {
            top = top + (bottom - top) / 2 - target / 2;
            bottom = top + target;
        }
    } else {
        // Portrait: the full height is kept, and the width it implies is centred when narrower
        // than the box.
        const int target = static_cast<int>(static_cast<double>(h) * pictureWidth / pictureHeight);
        if (target < w) {
            left = left + w / 2 - target / 2;
            right = left + target;
        }
    }
    return QRect(left, top, right - left, bottom - top);
}

bool CPicture::DrawFit(QPainter* painter, int left, int top, int right, int bottom) const {
    if (!painter || !IsLoaded())
        return false;
    const QRect r = FitRect(image_.width(), image_.height(), left, top, right, bottom);
    painter->drawImage(r, image_);
    return true;
}

CStPicture::CStPicture(QWidget* parent) : QWidget(parent) {}

bool CStPicture::SetPictureFile(const QString& path) {
    // The widget's current size bounds the decode; the control hides itself when the path is empty
    // or the load fails.
    const bool loaded = !path.isEmpty() && picture_.LoadFromFile(path, size());
    if (!loaded)
        picture_.Release();
    setVisible(loaded);
    update();
    return loaded;
}

void CStPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xEE, 0xEE, 0xF8));
    picture_.DrawFit(&painter, 0, 0, width(), height());
    DrawOverlay(painter, rect());
}

// Where finished reads go: the ring's thread, as long as the ring lives.
struct PictureRing::Delivery {
    std::mutex mutex;
    std::condition_variable readEnded;
    int reading = 0;  // reads started and not yet ended
    // Created on the thread that calls LoadInBackground, so queued results run on that thread.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    PictureRing* ring = nullptr;
};

namespace {
// How long a ring that goes waits for the reads under way (a picture file
// decodes in milliseconds; a stalled file system must not hold the window).
constexpr auto kReadsEndWait = std::chrono::seconds(5);
}  // namespace

PictureRing::PictureRing()
    : loader_([](CPicture& picture, const QString& path, QSize bound) {
          return picture.LoadFromFile(path, bound);
      }) {}

PictureRing::~PictureRing() {
    if (!delivery_)
        return;
    // Jobs check context under this same mutex, so each job either posts before the reset or sees
    // context gone. wait_for releases the lock while waiting, so running reads can count
    // themselves out.
    std::unique_lock lock(delivery_->mutex);
    // Reads still running deliver nowhere; their queued results go with the context.
    delivery_->ring = nullptr;
    delivery_->context.reset();
    // A read is not left running past the ring: the program may be ending, and
    // a decoder still at work while the libraries unload would crash it.
    delivery_->readEnded.wait_for(lock, kReadsEndWait, [this] { return delivery_->reading == 0; });
}

void PictureRing::LoadInBackground(std::function<void(const QString& path)> loaded, Runner runner) {
    loaded_ = std::move(loaded);
    runner_ = runner ? std::move(runner) : Runner([](std::function<void()> job) {
        QThreadPool::globalInstance()->start(std::move(job));
    });
    // Created once; a later call only replaces the callback and the runner.
    if (!delivery_) {
        delivery_ = std::make_shared<Delivery>();
        delivery_->ring = this;
    }
}

CPicture* PictureRing::GetPicture(const QString& path, QSize bound, bool* loadFailed) {
    if (loadFailed)
        *loadFailed = false;
    for (CPicture& slot : slots_)
        if (slot.IsLoadedFrom(path))
            return &slot;
    if (runner_) {
        if (auto failed = std::find(failed_.begin(), failed_.end(), path); failed != failed_.end()) {
            // Told once; the next look reads the file again.
            failed_.erase(failed);
            if (loadFailed)
                *loadFailed = true;
            return nullptr;
        }
        // A path already being read is not read twice; callers keep getting null until Store runs.
        if (std::find(pending_.begin(), pending_.end(), path) != pending_.end())
            return nullptr;
        pending_.push_back(path);
        // The job holds a copy of the current loader and a share of Delivery, and never touches
        // the ring directly.
        runner_([delivery = delivery_, loader = loader_, path, bound] {
            {
                // A read that had not begun when its ring went is not begun.
                std::lock_guard lock(delivery->mutex);
                if (!delivery->context)
                    return;
                // Counted only after the context check, so the destructor's wait covers every read
                // that began.
                ++delivery->reading;
            }
            CPicture picture;
            const bool ok = loader(picture, path, bound);
            std::lock_guard lock(delivery->mutex);
            --delivery->reading;
            delivery->readEnded.notify_all();
            if (!delivery->context)
                return;
            // The decoded picture is copied into the queued call, which runs on the context's
            // thread and checks ring again there.
            QMetaObject::invokeMethod(
                delivery->context.get(),
                [delivery, path, picture, ok] {
                    if (delivery->ring)
                        delivery->ring->Store(path, picture, ok);
                },
                Qt::QueuedConnection);
        });
        return nullptr;
    }
    // Synchronous path: the next slot is reused, and the cursor moves on even when the load fails.
    CPicture& slot = slots_[cursor_];
    cursor_ = (cursor_ + 1) % kSlots;
    if (loader_(slot, path, bound))
        return &slot;
    slot.Release();
    if (loadFailed)
        *loadFailed = true;
    return nullptr;
}

// Only releases the picture; IsLoadedFrom then drops the stale name, so the next GetPicture reads
// the file again.
void PictureRing::Forget(const QString& path) {
    for (CPicture& slot : slots_)
        if (slot.IsLoadedFrom(path))
            slot.Release();
}

void PictureRing::Store(const QString& path, const CPicture& picture, bool ok) {
    std::erase(pending_, path);
    // Every result, failed or not, takes the next slot and releases what it held.
    CPicture& slot = slots_[cursor_];
    cursor_ = (cursor_ + 1) % kSlots;
    slot.Release();
    if (ok)
        slot = picture;
    else if (std::find(failed_.begin(), failed_.end(), path) == failed_.end()) {
        // Remembered until asked for, at most as many as the ring holds.
        if (failed_.size() >= kSlots)
            failed_.erase(failed_.begin());
        failed_.push_back(path);
    }
    // Called after the slot is set, so a GetPicture from the callback finds the picture or the
    // failure.
    if (loaded_)
        loaded_(path);
}
