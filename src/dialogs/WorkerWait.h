#pragma once
// Runs blocking work (a sign-in, a mail transfer) on a worker thread while
// the window shows a modal "please wait" and keeps painting. The work must
// end by itself: it carries its own time-outs.
#include <QString>
#include <functional>

class QWidget;

void RunWhileWaiting(QWidget* parent, const QString& text, const std::function<void()>& work);
// Runs blocking work on a worker thread while the calling (window) thread keeps
// handling everything but the user's input, and returns once the work ended.
void RunOffWindowThread(const std::function<void()>& work);
