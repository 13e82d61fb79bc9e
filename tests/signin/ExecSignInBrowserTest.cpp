// The executor's sign-in check through the real sign-in browser: a watch list
// that asks for sign-in leads to a whole sign-in, and the executor's next
// request carries the cookies the browser received.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "../engine/RecordingExecDump.h"
#include "BrowserFixture.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/Sites.h"
#include "ebay/CookieLock.h"
#include "ebay/Http.h"
#include "ebay/TextUtil.h"
#include "engine/Exec.h"
#include "engine/RequestTypes.h"
#include "platform/AtomicFile.h"

namespace {

std::string Read(const std::filesystem::path& path) {
    std::string text;
    qv::ReadWholeFile(path, text);
    return text;
}

TEST(ExecSignInBrowserTest, CheckSignsInThroughTheBrowserAndTheNextRequestCarriesItsCookies) {
    BrowserFixture fx;
    ASSERT_TRUE(fx.Ready()) << fx.Problem();
    const std::string bob = fx.state.expectedUser = "bob" + std::to_string(getpid());
    const std::string password = fx.state.expectedPassword = "Pa$$ w0rd&x";

    CGlobals globals;
    globals.Init(nullptr, nullptr);
    auto user = std::make_unique<CUsers>();
    user->userName = bob;
    user->password = password;
    user->siteIndex = 0;
    CUsers* account = user.get();
    globals.Users().push_back(std::move(user));
    CManagerLog log;
    log.Open(globals.GetDataFolder());
    CDumpLog dumpLog(globals.GetDataFolder());

    HttpSettings http = DefaultHttpSettings();
    http.caBundle = fx.CaFile();
    http.connectTo = fx.site.ConnectToEntries();
    SetHttpSettings(http);
    SetSignInActivityState(2);
    std::atomic<int> marks{0};
    ExecServices services;
    services.markSignInActivity = [&marks] { ++marks; };
    SetExecServices(services);
    SetSignInProgram(QV_MERROWGATE);

    RecordingExecDump dump;
    CExec exec(0, &dump);
    CSignInRecord record;
    record.account = account;
    EXPECT_EQ(0, exec.ExecuteCommand(nullptr, EBAY_SIGN_IN_TEST, &record, 0, 0, 0))
        << dump.text.substr(0, 4000);
    EXPECT_EQ(0, record.signInResult);
    EXPECT_EQ(std::vector<std::string>{bob}, fx.state.Users());
    EXPECT_EQ(std::vector<std::string>{password}, fx.state.Passwords());
    EXPECT_GE(marks.load(), 1);
    EXPECT_NE(std::string::npos, dump.text.find("5.ProcessSingIn\tp=0\t")) << dump.text.substr(0, 4000);
    EXPECT_NE(std::string::npos, Read(dumpLog.Path()).find("9.SignIn OK - 0"));

    // The next check reads the watch list with both converted cookies, and no browser starts.
    EXPECT_EQ(0, exec.ExecuteCommand(nullptr, EBAY_SIGN_IN_TEST, &record, 0, 0, 0));
    EXPECT_EQ(1u, fx.state.Users().size());
    auto lists = fx.site.RequestsTo("/myb/WatchList");
    ASSERT_EQ(2u, lists.size());
    const std::string sent = lists[1].Header("Cookie");
    EXPECT_NE(std::string::npos, sent.find("s=session-" + bob)) << sent;
    EXPECT_NE(std::string::npos, sent.find("nonsession=persistent-" + bob)) << sent;

    // The password is nowhere the program writes.
    log.Flush();
    const std::string encoded = ebay::UrlEncoded(password);
    for (const auto& [what, text] :
         {std::pair<const char*, std::string>{"signin.log", Read(fx.DataFolder() / "signin.log")},
          {"log.txt", Read(log.LogPath())},
          {"dump log", Read(dumpLog.Path())},
          {"request dump", dump.text}}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(std::string::npos, text.find(password));
        EXPECT_EQ(std::string::npos, text.find(encoded));
    }

    SetSignInProgram({});
    SetExecServices({});
    SetHttpSettings(DefaultHttpSettings());
}

}  // namespace
