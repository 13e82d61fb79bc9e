/*
 * Runs blocking work on a std::thread while the calling thread spins a local QEventLoop, so the
 * window keeps repainting. When the work returns, the worker posts a queued quit to the loop.
 * Because that quit is queued, it still ends the loop if the work finishes before exec starts.
 * join then waits for the thread before the locals it captured by reference are destroyed.
 */
#include "dialogs/WorkerWait.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <atomic>
#include <thread>

void RunWhileWaiting(QWidget* parent, const QString& text, const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QProgressDialog wait(text, QString(), 0, 0, parent);
    wait.setWindowModality(Qt::WindowModal);
    // With range 0..0 the dialog is a busy indicator, and it appears only once the work has lasted
    // 500 ms.
    wait.setMinimumDuration(500);
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    QApplication::restoreOverrideCursor();
}

void RunOffWindowThread(const std::function<void()>& work) {
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}
