#include "support/QtTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace qv::test {

void EnsureQApplication() {
    if (QApplication::instance() != nullptr) return;
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "quorvane-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the test process ends
}

std::string SaveScreenshot(QWidget& widget, const std::string& name) {
    const QString dir = QStringLiteral(QV_SCREENS_DIR);
    if (!QDir().mkpath(dir)) return {};
    const QString path = dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    if (!widget.grab().save(path, "PNG")) return {};
    return path.toStdString();
}

WindowThreadLateness::WindowThreadLateness(int periodMs) : periodMs_(periodMs) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const int64_t now = clock_.elapsed();
        maxLateMs_ = std::max(maxLateMs_, now - lastMs_ - periodMs_);
        lastMs_ = now;
        ++ticks_;
    });
    clock_.start();
    timer_.start(periodMs_);
}

int64_t ThreadBlockedTime::ScheduledNs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    int64_t running = 0, ready = 0;
    return stat >> running >> ready ? running + ready : -1;
}

ThreadBlockedTime::ThreadBlockedTime() : start_(std::chrono::steady_clock::now()), scheduledNs_(ScheduledNs()) {}

int64_t ThreadBlockedTime::Ms() const {
    const int64_t scheduled = ScheduledNs();
    if (scheduled < 0 || scheduledNs_ < 0)
        return -1;
    const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
    return std::max<int64_t>(0, wall.count() - (scheduled - scheduledNs_)) / 1'000'000;
}

}  // namespace qv::test
