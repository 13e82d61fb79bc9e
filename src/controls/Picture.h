#pragma once
// Pictures: one picture read from a file or from memory and drawn stretched or
// fitted into a rectangle; a static control that shows a picture file; and the
// ring of thumbnails the report grid keeps so that repainting a row does not
// read its picture file again.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

class CPicture {
public:
    // Decodes the bytes; with a bound the picture is decoded already scaled to
    // fit inside it (a thumbnail never keeps the full-size image).
    bool LoadFromBuffer(const QByteArray& bytes, QSize bound = {});
    // Reads the file; false (width and height 0) when it is missing, not a picture or broken.
    bool LoadFromFile(const QString& path, QSize bound = {});
    bool IsLoadedFrom(const QString& path);
    void Release();
    bool IsLoaded() const { return !image_.isNull(); }

    bool Draw(QPainter* painter, int left, int top, int right, int bottom) const;
    // Draws the whole picture as large as fits, centred, keeping its aspect.
    bool DrawFit(QPainter* painter, int left, int top, int right, int bottom) const;
    // The rectangle DrawFit draws into (exclusive right and bottom as QRect(l, t, w, h)).
    static QRect FitRect(int pictureWidth, int pictureHeight, int left, int top, int right, int bottom);

    // Size of the original picture in pixels; the file's size in bytes.
    int Width() const { return width_; }
    int Height() const { return height_; }
    qint64 SizeInBytes() const { return sizeInBytes_; }
    const QImage& Image() const { return image_; }
    const QString& FileName() const { return fileName_; }

private:
    QString fileName_;
    QImage image_;
    int width_ = 0;
    int height_ = 0;
    qint64 sizeInBytes_ = 0;
};

// A static control showing one picture file (hidden while it has none).
class CStPicture : public QWidget {
public:
    explicit CStPicture(QWidget* parent = nullptr);
    bool SetPictureFile(const QString& path);
    const CPicture& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Drawn after the picture; nothing by default.
    virtual void DrawOverlay(QPainter& painter, const QRect& rect) {}

private:
    CPicture picture_;
};

// The 50 most recently drawn picture files. A load that fails still moves the
// cursor on, so a broken file never pins a slot. Loads may run in the
// background, so that painting never waits for a file to be read and decoded.
class PictureRing {
public:
    static constexpr int kSlots = 50;
    using Loader = std::function<bool(CPicture& picture, const QString& path, QSize bound)>;
    // Runs a job away from the window's thread.
    using Runner = std::function<void(std::function<void()> job)>;

    PictureRing();
    ~PictureRing();
    PictureRing(const PictureRing&) = delete;
    PictureRing& operator=(const PictureRing&) = delete;

    // The picture of the path, loaded into the next slot when not held; null when it cannot be
    // loaded. Loading in the background, null (not failed) while the file is being read.
    CPicture* GetPicture(const QString& path, QSize bound, bool* loadFailed = nullptr);
    // Replaces the file reader (tests count loads with it); in the background it runs on the runner's thread.
    void SetLoader(Loader loader) { loader_ = std::move(loader); }
    // From now on pictures are read by jobs of the runner (Qt's thread pool when none is
    // given); loaded(path) is called on the ring's thread once a read has ended, and the
    // next GetPicture of the path answers its picture, or once that it failed.
    void LoadInBackground(std::function<void(const QString& path)> loaded, Runner runner = {});
    int Cursor() const { return cursor_; }
    // Lets go of the path's picture: the next GetPicture reads the file again.
    void Forget(const QString& path);
    // Reads still running.
    int Pending() const { return static_cast<int>(pending_.size()); }

private:
    struct Delivery;
    void Store(const QString& path, const CPicture& picture, bool ok);

    std::array<CPicture, kSlots> slots_;
    int cursor_ = 0;
    Loader loader_;
    std::function<void(const QString&)> loaded_;
    Runner runner_;
    std::vector<QString> pending_;
    std::vector<QString> failed_;
    std::shared_ptr<Delivery> delivery_;
};
