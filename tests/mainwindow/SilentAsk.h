#pragma once
// The main window's questions answered without a box: log in, exit, no
// import; messages are kept for the test to read.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "mainwindow/QuorvaneDlg.h"

class SilentAsk : public MainWindowAsk {
public:
    bool LoginGate(QWidget*) override { return true; }
    bool ConfirmExit(QWidget*, bool*) override { return true; }
    bool AskImportLimit(QWidget*, ExternalCommandRecord*) override { return false; }
    void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text.toStdString()); }
    // The first run's guide is only counted: nothing opens beside the window.
    void ShowFirstRunGuide(QWidget*, std::function<void()>) override { ++firstRunGuides; }
    int firstRunGuides = 0;
    std::vector<std::string> messages;
};
