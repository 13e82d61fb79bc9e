// Pictures: the fitted rectangle, broken and missing files, the 50-slot ring,
// and the tooltip's plain-text markup.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "controls/GridTooltip.h"
#include "controls/Picture.h"
#include "support/QtTestSupport.h"

namespace {

// FitRect scales to fit inside the box and centres the result. For 400x100 the scale is 0.5,
// giving 200x50 with top (200 - 50) / 2 = 75. For 100x400 the result is 50x200 at x 75.
TEST(Picture, FitRect) {
    struct Case {
        int w, h;
        QRect want;
    } cases[] = {
        {400, 100, QRect(0, 75, 200, 50)},
        {100, 400, QRect(75, 0, 50, 200)},
        {200, 200, QRect(0, 0, 200, 200)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPicture::FitRect(c.w, c.h, 0, 0, 200, 200), c.want) << c.w << "x" << c.h;
}

TEST(Picture, LoadsScaledAndRefusesBrokenFiles) {
    qv::test::EnsureQApplication();
    QTemporaryDir dir;
    const QString good = dir.filePath("good.png");
    QImage(800, 400, QImage::Format_RGB32).save(good, "PNG");
    const QString broken = dir.filePath("broken.jpg");
    QFile f(broken);
    f.open(QIODevice::WriteOnly);
    // These few header bytes are followed by plain text, so the file cannot be decoded.
    f.write("\xFF\xD8\xFF\xE0 not really a jpeg");
    f.close();

    CPicture picture;
    // With a 100x100 bound, Width and Height keep the file's 800x400 while Image holds the smaller
    // decoded copy.
    ASSERT_TRUE(picture.LoadFromFile(good, QSize(100, 100)));
    EXPECT_EQ(picture.Width(), 800);
    EXPECT_EQ(picture.Height(), 400);
    EXPECT_LE(picture.Image().width(), 100) << "decoded already scaled";
    EXPECT_TRUE(picture.IsLoadedFrom(good));
    // Broken, missing and empty paths all fail and leave the size at 0x0.
    for (const QString& path : {broken, dir.filePath("missing.png"), QString()}) {
        CPicture p;
        EXPECT_FALSE(p.LoadFromFile(path));
        EXPECT_EQ(p.Width(), 0);
        EXPECT_EQ(p.Height(), 0);
    }
    CStPicture view;
    view.resize(100, 100);
    // When the file is missing, the view returns false and stays hidden.
    EXPECT_FALSE(view.SetPictureFile(dir.filePath("missing.png")));
    EXPECT_FALSE(view.isVisibleTo(nullptr));
}

// Fifty slots are filled in turn. 51 files take 51 loads, and the 51st overwrites file 0's slot,
// so asking for file 0 again loads it a 52nd time. After 52 stores the cursor is 52 mod 50 = 2,
// and the failed load moves it to 3.
TEST(Picture, RingKeepsFiftyAndReloadsTheEvicted) {
    QTemporaryDir folder;
    PictureRing ring;
    int loads = 0;
    // The loader wraps LoadFromFile and counts each call.
    ring.SetLoader([&](CPicture& picture, const QString& path, QSize bound) {
        ++loads;
        return picture.LoadFromFile(path, bound);
    });
    auto file = [&](int i) {
        const QString path = folder.filePath(QString("p%1.png").arg(i));
        if (!QFile::exists(path))
            QImage(4, 4, QImage::Format_RGB32).save(path, "PNG");
        return path;
    };
    for (int i = 0; i < 51; ++i) ASSERT_NE(ring.GetPicture(file(i), {}), nullptr);
    EXPECT_EQ(loads, 51);
    ring.GetPicture(file(50), {});
    EXPECT_EQ(loads, 51) << "held in the ring";
    ring.GetPicture(file(0), {});
    EXPECT_EQ(loads, 52) << "the 51st replaced the first";
    bool failed = false;
    EXPECT_EQ(ring.GetPicture(folder.filePath("missing.png"), {}, &failed), nullptr);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ring.Cursor(), 3) << "a failed load still moves the cursor";
}

// Reads in the background: painting gets nothing (and no failure) until the
// read has come back to the ring's thread, one read per file however often it
// is asked for, a broken file is told once and then read again, and a read
// that ends after the ring is gone goes nowhere.
TEST(Picture, RingReadsInTheBackgroundAndDeliversOnItsThread) {
    qv::test::EnsureQApplication();
    QTemporaryDir folder;
    const QString good = folder.filePath("good.png");
    QImage(40, 20, QImage::Format_RGB32).save(good, "PNG");
    const QString broken = folder.filePath("broken.png");
    QFile f(broken);
    f.open(QIODevice::WriteOnly);
    f.write("not a picture");
    f.close();

    auto ring = std::make_unique<PictureRing>();
    std::vector<std::function<void()>> jobs;
    std::vector<QString> loaded;
    int reads = 0;
    ring->SetLoader([&](CPicture& picture, const QString& path, QSize bound) {
        ++reads;
        return picture.LoadFromFile(path, bound);
    });
    // The first callback hears each finished path. The second receives read jobs, which are kept
    // here and run by hand.
    ring->LoadInBackground([&](const QString& path) { loaded.push_back(path); },
                           [&](std::function<void()> job) { jobs.push_back(std::move(job)); });

    bool failed = true;
    // An unread file returns null at once and queues a job.
    EXPECT_EQ(ring->GetPicture(good, {}, &failed), nullptr);
    EXPECT_FALSE(failed) << "still being read is not a failure";
    EXPECT_EQ(ring->GetPicture(good, {}, &failed), nullptr);
    ASSERT_EQ(jobs.size(), 1u) << "one read per file";
    EXPECT_EQ(ring->Pending(), 1);
    // Running the job reads the file, but its result reaches the ring only through a posted event,
    // which sendPostedEvents below delivers.
    jobs[0]();
    EXPECT_EQ(ring->GetPicture(good, {}), nullptr) << "not in before it came back to the ring's thread";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(loaded, std::vector<QString>{good});
    EXPECT_EQ(ring->Pending(), 0);
    const CPicture* picture = ring->GetPicture(good, {}, &failed);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(picture->Width(), 40);
    EXPECT_EQ(reads, 1);

    // This queues the second job, for the broken file.
    EXPECT_EQ(ring->GetPicture(broken, {}, &failed), nullptr);
    ASSERT_EQ(jobs.size(), 2u);
    jobs[1]();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ring->GetPicture(broken, {}, &failed), nullptr);
    EXPECT_TRUE(failed) << "the failed read is told";
    // The failure was already reported, so this ask queues a third read.
    EXPECT_EQ(ring->GetPicture(broken, {}, &failed), nullptr);
    EXPECT_FALSE(failed) << "told once: the file is read again";
    EXPECT_EQ(jobs.size(), 3u);

    // The ring goes before a read began: the read is not begun, nothing is delivered.
    ring.reset();
    // The ring is gone before job 3 runs. Reads stays 2, and loaded keeps only the good and the
    // broken file.
    jobs[2]();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_EQ(reads, 2);
}

// A ring that goes while one of its reads is under way waits for that read to
// end: no decoder is left running past it (at the program's end it would crash).
TEST(Picture, RingThatGoesWaitsForTheReadUnderWay) {
    qv::test::EnsureQApplication();
    auto ring = std::make_unique<PictureRing>();
    std::promise<void> begun;
    std::atomic<bool> going{false};
    std::atomic<bool> ended{false};
    // The loader signals that it has begun, then blocks until the test lets it go.
    ring->SetLoader([&](CPicture&, const QString&, QSize) {
        begun.set_value();
        while (!going) std::this_thread::yield();
        ended = true;
        return false;
    });
    std::thread reader;
    ring->LoadInBackground([](const QString&) {},
                           [&](std::function<void()> job) { reader = std::thread(std::move(job)); });
    // Asking queues the job on its own thread, which begins the blocking read.
    EXPECT_EQ(ring->GetPicture("any.png", {}), nullptr);
    begun.get_future().wait();
    going = true;
    // The reset is done only after the read is released. ended must already be true when reset
    // returns, which shows the destructor waited.
    ring.reset();
    EXPECT_TRUE(ended);
    reader.join();
}

TEST(GridTooltip, PlainTextNeverMarkup) {
    qv::test::EnsureQApplication();
    const QFontMetrics fm(QFont{});
    // The text's angle brackets and ampersand must come out escaped, CR LF must become one <br>,
    // and the control character a space.
    const QString markup = CQvToolTip::ToTipMarkup("<b>x</b> & <img src=y>\r\nline\x01two", fm, 300);
    EXPECT_TRUE(markup.contains("&lt;b&gt;x&lt;/b&gt; &amp; &lt;img src=y&gt;"));
    EXPECT_TRUE(markup.contains("<br>line two"));
    const QString wrapped = CQvToolTip::ToTipMarkup(QString(200, 'w'), fm, 100);
    // At 100 pixels, 200 'w' characters need at least two breaks.
    EXPECT_GE(wrapped.count("<br>"), 2) << "a long word is cut to the maximum width";
}

}  // namespace
