#pragma once
// The main window's questions answered without a box: log in, exit, no
// import; messages are kept for the test to read.
#include <QString>
#include <string>
#include <vector>

#include "mainwindow/QuorvaneDlg.h"

class SilentAsk : public MainWindowAsk {
public:
    bool LoginGate(QWidget*) override { return true; }
    bool ConfirmExit(QWidget*, bool*) override { return true; }
    bool AskImportLimit(QWidget*, ExternalCommandRecord*) override { return false; }
    void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text.toStdString()); }
    std::vector<std::string> messages;
};
