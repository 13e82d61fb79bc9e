// The sign-in dialog hosted in the test process, so the test can press its
// buttons: hidden until SHOW, OK hands the page back, Cancel while shown
// answers "###CANCEL" once, EXIT closes without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QThread>
#include <chrono>
#include <functional>

#include "BrowserFixture.h"
#include "channel/SharedTextChannel.h"
#include "signin/BrowserEngine.h"
#include "signin/MerrowgateDlg.h"

namespace {

constexpr int kWaitMs = 30000;

class MerrowgateDialogTest : public ::testing::Test {
protected:
    // The browser engine reads its switches (the fake site's port) once per
    // process, so the tests of this suite share one site.
    static void SetUpTestSuite() { shared = new BrowserFixture; }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(fx.Ready()) << fx.Problem();
        ConfigureBrowserEngine();
        if (QApplication::instance() == nullptr) {
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
            static int argc = 1;
            static char name[] = "test_signin";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // lives until the test process ends
        }
        static int conversation = 0;
        account = "frank" + std::to_string(getpid()) + "_" + std::to_string(++conversation);
        ASSERT_EQ(0, channel.Open(SharedTextChannel::kRoleMain, account));
        dlg = std::make_unique<CMerrowgateDlg>(account, account);
        dlg->DisableExitWatchdog();
        QObject::connect(dlg.get(), &CMerrowgateDlg::finished_, [this] { finished = true; });
        channel.Send("URL\t" + fx.SignInUrl());
        ASSERT_TRUE(dlg->OnInitDialog());
        dlg->show();
        ASSERT_NE(std::string::npos, NextReply().find("signin-intro"));
    }
    void TearDown() override { dlg.reset(); }

    // Runs the dialog's events until done() or the time is up.
    bool Pump(const std::function<bool()>& done, int ms = kWaitMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (done()) return true;
            QThread::msleep(5);
        }
        return done();
    }
    std::string NextReply(int ms = kWaitMs) {
        std::string reply;
        Pump([&] { return channel.Receive(reply, 0) > 0; }, ms);
        return reply;
    }
    bool Hidden() const { return dlg->testAttribute(Qt::WA_DontShowOnScreen) && !dlg->IsShownForUser(); }

    static BrowserFixture* shared;
    BrowserFixture& fx = *shared;
    std::string account;
    SharedTextChannel channel;
    std::unique_ptr<CMerrowgateDlg> dlg;
    bool finished = false;
};

BrowserFixture* MerrowgateDialogTest::shared = nullptr;

TEST_F(MerrowgateDialogTest, ShownOnlyOnShowOkHandsThePageBackCancelAnswersOnce) {
    EXPECT_TRUE(Hidden());  // serving commands: never on the screen
    channel.Send("SHOW");
    ASSERT_TRUE(Pump([&] { return dlg->IsShownForUser(); }));
    EXPECT_FALSE(dlg->testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ("", NextReply(300));  // no reply until the user acts

    dlg->OnOK();  // the user finished the step: the page comes back unasked
    EXPECT_NE(std::string::npos, NextReply().find("signin-intro"));
    EXPECT_TRUE(Hidden());

    channel.Send("RELOAD");
    ASSERT_TRUE(Pump([&] { return dlg->IsShownForUser(); }));
    dlg->OnBnClickedCancel();
    EXPECT_EQ("###CANCEL", NextReply());
    EXPECT_EQ("", NextReply(300));  // once
    EXPECT_TRUE(Pump([&] { return finished; }));
}

TEST_F(MerrowgateDialogTest, ExitClosesWithoutACancelReply) {
    channel.Send("EXIT");
    EXPECT_TRUE(Pump([&] { return finished; }));
    EXPECT_EQ("", NextReply(300));
    dlg->OnCancel();  // Esc after the close: still nothing
    EXPECT_EQ("", NextReply(100));
}

}  // namespace
