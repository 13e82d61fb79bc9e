#include "controls/Picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace {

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

PictureRing::PictureRing()
    : loader_([](CPicture& picture, const QString& path, QSize bound) {
          return picture.LoadFromFile(path, bound);
      }) {}

CPicture* PictureRing::GetPicture(const QString& path, QSize bound, bool* loadFailed) {
    if (loadFailed)
        *loadFailed = false;
    for (CPicture& slot : slots_)
        if (slot.IsLoadedFrom(path))
            return &slot;
    CPicture& slot = slots_[cursor_];
    cursor_ = (cursor_ + 1) % kSlots;
    if (loader_(slot, path, bound))
        return &slot;
    slot.Release();
    if (loadFailed)
        *loadFailed = true;
    return nullptr;
}
