// The account test of the Users page through the executor and the real
// sign-in browser, against the fake eBay sign-in form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <filesystem>

#include "core/Globals.h"
#include "core/Logs.h"
#include "core/Sites.h"
#include "dialogs/AccountRules.h"
#include "dialogs/SignInTest.h"
#include "dialogs/TestEbayMessage.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "signin/BrowserFixture.h"
#include "support/QtTestSupport.h"

#ifdef QV_MERROWGATE

namespace {

TEST(SignInTestBrowser, AccountTestSignsInAndKeepsTheCookies) {
    BrowserFixture fx;
    // Stops the test with the fixture's reason when the fake sign-in site could not be brought up.
    ASSERT_TRUE(fx.Ready()) << fx.Problem();
    qv::test::EnsureQApplication();
    // The process id makes the account name differ between runs; the same string is given to the
    // fake form as the user it accepts.
    const std::string bob = fx.state.expectedUser = "bob" + std::to_string(getpid());
    const std::string password = fx.state.expectedPassword = "Pa$$ w0rd&x";

    CGlobals globals;
    globals.Init(nullptr, nullptr);
    auto user = std::make_unique<CUsers>();
    user->userName = bob;
    user->password = password;
    // The raw pointer is taken before the move, since afterwards the users list owns the account
    // and user is empty.
    CUsers* account = user.get();
    globals.Users().push_back(std::move(user));
    CManagerLog log;
    log.Open(globals.GetDataFolder());

    HttpSettings http = DefaultHttpSettings();
    http.caBundle = fx.CaFile();
    // The CA file and connect-to entries send the HTTP client to the fixture's site instead of the
    // real hosts.
    http.connectTo = fx.site.ConnectToEntries();
    SetHttpSettings(http);
    SetExecServices({});
    SetSignInProgram(QV_MERROWGATE);
    std::vector<std::string> shown;
    // Every message TestSignIn shows is recorded instead of displayed, so the single success text
    // can be checked.
    SetTestEbayMessageHook([&shown](const QString& text, bool) {
        shown.push_back(text.toStdString());
        return 1;
    });

    EXPECT_EQ(TestSignIn(0, nullptr, account, kSignInTestFromPage, false, true), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "eBay Login successful");
    EXPECT_EQ(fx.state.Users(), std::vector<std::string>{bob});
    EXPECT_TRUE(std::filesystem::exists(fx.CommFolder() / (bob + ".ZT2user")));

    // Delete Cookies removes what the sign-in left for that account.
    EXPECT_TRUE(DeleteAccountCookies(globals.GetCommFolder(), bob));
    EXPECT_FALSE(std::filesystem::exists(fx.CommFolder() / (bob + ".ZT2user")));
    EXPECT_FALSE(std::filesystem::exists(fx.CommFolder() / bob / "Cookies"));

    // These settings are process-wide, so they are put back for the tests that run later.
    SetTestEbayMessageHook(nullptr);
    SetSignInProgram({});
    SetHttpSettings(DefaultHttpSettings());
}

}  // namespace

#endif
