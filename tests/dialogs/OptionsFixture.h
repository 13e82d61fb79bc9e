#pragma once
// A fresh home with loaded options for one dialog test; message boxes are
// recorded and answered instead of shown.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/TempHome.h"
#include "dialogs/DialogMessages.h"
#include "support/QtTestSupport.h"

class OptionsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        for (const char* v :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(v);
        globals = std::make_unique<CGlobals>();
        globals->Init(nullptr, nullptr);
        SetDialogMessageHook([this](const QString& text, DialogMessageKind kind) {
            messages.push_back(text.toStdString());
            kinds.push_back(kind);
            return answer;
        });
    }
    void TearDown() override { SetDialogMessageHook(nullptr); }

    // Drops the options and loads them again from the settings folder.
    CGlobals& Reloaded() {
        globals.reset();
        globals = std::make_unique<CGlobals>();
        globals->Init(nullptr, nullptr);
        return *globals;
    }

    TempHome home;
    std::unique_ptr<CGlobals> globals;
    std::vector<std::string> messages;
    std::vector<DialogMessageKind> kinds;
    int answer = QMessageBox::Yes;
};
