#pragma once
// Acting on a modal window once it is shown: what a user does while the code
// under test waits in the window's exec.
#include <QApplication>
#include <QTimer>
#include <functional>

namespace qv::test {

// Runs the action on the first modal window of type T that is shown, once.
template <class T>
void WhenShown(std::function<void(T*)> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start(10);
}

}  // namespace qv::test
