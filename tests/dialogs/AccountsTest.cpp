// The accounts page, the account dialog and the sign-in test.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/Sites.h"
#include "dialogs/AccountRules.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/DlgSettingUser.h"
#include "dialogs/DlgUser.h"
#include "dialogs/OptionsFixture.h"
#include "dialogs/SignInTest.h"
#include "dialogs/TestEbayMessage.h"
#include "engine/Exec.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders and writes one byte, so later existence checks see a real file.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// The name needs at least one character that is not whitespace. An empty password enables OK
// whatever is typed again. A non-empty password needs an exact, case-sensitive second entry.
// Padding around the name and spaces inside the password are accepted.
TEST(AccountRules, OkButtonTable) {
    struct Case {
        const char* name;
        const char* password;
        const char* reentered;
        bool enabled;
    } cases[] = {
        {"", "", "", false},
        {"   ", "", "", false},
        {"\t ", "pw", "pw", false},
        {"bob", "", "", true},
        {"bob", "", "typed", true},
        {"bob", "Secret", "Secret", true},
        {"bob", "Secret", "secret", false},
        {"bob", "Secret", "", false},
        {" bob ", "a b", "a b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountOkEnabled(c.name, c.password, c.reentered), c.enabled)
            << "'" << c.name << "' '" << c.password << "' '" << c.reentered << "'";
}

// Rows by result: 294 is silent with no text. 0 is a logged success. 7007 shows the communication
// text that was passed in. 5 shows the sign-in sentence and the stored id, not the result, so the
// 260 row reads "Error id=260" and adds the security line. 293 offers Save Anyway even with
// allowSaveAnyway false, and its text is the log text.
TEST(AccountRules, SignInTestReports) {
    struct Case {
        int result, stored;
        bool allowSaveAnyway;
        bool silent, success, logged, offer;
        std::string text;
    } cases[] = {
        {294, 294, true, true, false, false, false, ""},
        {0, 0, true, false, true, true, false, "eBay Login successful"},
        {7007, 7007, false, false, false, true, false, "Unable to login. Comunication error x"},
        {5, 260, true, false, false, true, true,
         "eBay sign in attempt failed\r\nsentence\nError id=260\nSee Settings > Users > Delete cookies and "
         "test eBay "
         "accounteBay Security Measure"},
        {5, 5, false, false, false, true, false,
         "eBay sign in attempt failed\r\nsentence\nError id=5\nSee Settings > Users > Delete cookies and "
         "test eBay "
         "account"},
        {293, 293, false, false, false, false, true, "Test SignIn bob err= 293"},
    };
    for (const Case& c : cases) {
        const SignInTestReport r = MakeSignInTestReport("bob", c.result, c.stored, "sentence",
                                                        "Comunication error x", c.allowSaveAnyway);
        EXPECT_EQ(r.silent, c.silent) << c.result;
        EXPECT_EQ(r.success, c.success) << c.result;
        EXPECT_EQ(r.logged, c.logged) << c.result;
        EXPECT_EQ(r.offerSaveAnyway, c.offer) << c.result;
        EXPECT_EQ(r.userText, c.text) << c.result;
    }
    // The log line is "Test SignIn <name>" followed by "OK", or by "err= " and the result.
    EXPECT_EQ(MakeSignInTestReport("bob", 0, 0, "", "", false).logText, "Test SignIn bob OK");
    EXPECT_EQ(MakeSignInTestReport("bob", 7, 7, "", "", false).logText, "Test SignIn bob err= 7");
}

// The name counter is process-wide and may already have moved, so the check compares the seventh
// name with the first instead of expecting a fixed start.
TEST(AccountRules, DumpNamesRunInARingOfSix) {
    std::vector<std::string> names;
    for (int i = 0; i < 7; ++i) names.push_back(NextSignInTestDumpName());
    const std::set<std::string> distinct(names.begin(), names.begin() + 6);
    EXPECT_EQ(distinct, (std::set<std::string>{"TestSignIn0", "TestSignIn1", "TestSignIn2", "TestSignIn3",
                                               "TestSignIn4", "TestSignIn5"}));
    EXPECT_EQ(names[6], names[0]);
}

TEST(AccountRules, CookieDeletionStaysInsideTheCommFolder) {
    TempHome home;
    const fs::path root = home.Root() / "data";
    const fs::path comm = root / "Comm";
    fs::create_directories(comm);
    Touch(comm / "bob" / "Cookies");
    Touch(comm / "bob.ZT2user");
    Touch(comm / "alice" / "Cookies");
    // For a name, the deletion removes <comm>/<name>/Cookies and <comm>/<name>.ZT2user and nothing
    // else. A name with no files still succeeds.
    EXPECT_TRUE(DeleteAccountCookies(comm.string(), "bob"));
    EXPECT_FALSE(fs::exists(comm / "bob" / "Cookies"));
    EXPECT_FALSE(fs::exists(comm / "bob.ZT2user"));
    EXPECT_TRUE(fs::exists(comm / "alice" / "Cookies"));
    EXPECT_TRUE(DeleteAccountCookies(comm.string(), "never-signed-in"));

    // Names that lead elsewhere delete nothing.
    Touch(root / "Cookies");
    Touch(root / "..ZT2user");
    for (const char* name : {"..", ".", ""}) {
        EXPECT_FALSE(DeleteAccountCookies(comm.string(), name)) << name;
    }
    EXPECT_TRUE(fs::exists(root / "Cookies"));
    // A folder that is a link to another place is not followed.
    const fs::path elsewhere = home.Root() / "elsewhere";
    Touch(elsewhere / "Cookies");
    // mallory is a link to a folder outside comm. Refusing it returns false and leaves the
    // target's Cookies file in place.
    fs::create_directory_symlink(elsewhere, comm / "mallory");
    EXPECT_FALSE(DeleteAccountCookies(comm.string(), "mallory"));
    EXPECT_TRUE(fs::exists(elsewhere / "Cookies"));
    // Unsafe characters are mapped, as the sign-in browser names its folder.
    std::string browser, client;
    // The slash in "a/b" is mapped, not used as a folder separator. The browser file's folder
    // therefore sits directly inside comm.
    ASSERT_TRUE(AccountCookieFiles(comm.string(), "a/b", &browser, &client));
    EXPECT_EQ(fs::path(browser).parent_path().parent_path(), comm);
}

// SetUp replaces the message box and the browser sign-in with recorders. The box records its text
// and whether Save Anyway was offered, then answers boxAnswer. The sign-in records "name/password"
// and returns signInResult. TearDown clears both hooks and the account-dialog runner before the
// base fixture closes, so later tests see the real behavior.
class AccountsTest : public OptionsFixture {
protected:
    void SetUp() override {
        OptionsFixture::SetUp();
        SetTestEbayMessageHook([this](const QString& text, bool offered) {
            boxTexts.push_back(text.toStdString());
            boxOffered.push_back(offered);
            return boxAnswer;
        });
        ExecServices services;
        services.signInWithBrowserProgram = [this](CSignInRecord&, const std::string& name,
                                                   const std::string& password) {
            signedInAs = name + "/" + password;
            return signInResult;
        };
        SetExecServices(services);
    }
    void TearDown() override {
        SetExecServices(ExecServices{});
        SetTestEbayMessageHook(nullptr);
        CDlgSettingUser::SetAccountDialogRunner(nullptr);
        OptionsFixture::TearDown();
    }
    // The account is given the password "pw-<name>" and appended to the globals' user list. The
    // returned pointer belongs to that list.
    CUsers* AddAccount(const std::string& name, int isDefault) {
        auto account = std::make_unique<CUsers>();
        account->userName = name;
        account->password = "pw-" + name;
        account->isDefault = isDefault;
        globals->Users().push_back(std::move(account));
        return globals->Users().back().get();
    }

    std::vector<std::string> boxTexts;
    std::vector<bool> boxOffered;
    int boxAnswer = QDialog::Accepted;
    int signInResult = 0;
    std::string signedInAs;
};

TEST_F(AccountsTest, SignInTestMapsTheResult) {
    CUsers* bob = AddAccount("bob", 1);
    // Result 0 returns 1 and shows the success text without offering Save Anyway.
    EXPECT_EQ(TestSignIn(0, nullptr, bob, kSignInTestFromPage, false, true), 1);
    EXPECT_EQ(signedInAs, "bob/pw-bob");
    EXPECT_EQ(boxTexts.back(), "eBay Login successful");
    EXPECT_FALSE(boxOffered.back());

    boxTexts.clear();
    signInResult = 294;  // closed by the user: no word
    EXPECT_EQ(TestSignIn(0, nullptr, bob, kSignInTestFromPage, false, true), 0);
    EXPECT_TRUE(boxTexts.empty());

    // When the user picks Save Anyway from the dialog path, a failed test returns 1. The same
    // failure from the page returns 0, because no offer is made there, even though boxAnswer is
    // still IDC_SAVE_ANYWAY.
    signInResult = 260;
    boxAnswer = IDC_SAVE_ANYWAY;
    EXPECT_EQ(TestSignIn(0, nullptr, bob, kSignInTestFromDialog, true, true), 1);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_NE(boxTexts[0].find("Error id=260"), std::string::npos);
    EXPECT_NE(boxTexts[0].find("eBay Security Measure"), std::string::npos);
    EXPECT_TRUE(boxOffered.back());
    EXPECT_EQ(TestSignIn(0, nullptr, bob, kSignInTestFromPage, false, true), 0) << "no Save Anyway offered";
    // Without an account, the test returns 0.
    EXPECT_EQ(TestSignIn(0, nullptr, nullptr, 0, true, true), 0);
}

TEST_F(AccountsTest, AccountDialogStoresAndKeepsOneDefault) {
    {
        CUsers fresh;
        // The fresh dialog starts with the default box ticked only because no account exists yet.
        // Below, with alice listed, it starts unticked.
        CDlgUser first(&fresh, true, globals.get());
        EXPECT_TRUE(first.isDefault->isChecked()) << "the first account is the default";
        EXPECT_FALSE(first.ok->isEnabled());
        first.name->setText("   ");
        EXPECT_FALSE(first.ok->isEnabled());
        qv::test::SaveScreenshot(first, "DlgUser");
    }
    CUsers* alice = AddAccount("alice", 1);
    CUsers carol;
    CDlgUser dialog(&carol, true, globals.get());
    EXPECT_FALSE(dialog.isDefault->isChecked());
    dialog.name->setText("alice");
    ASSERT_TRUE(dialog.ok->isEnabled());
    // A name already in the list is refused with a message, even while OK is enabled.
    EXPECT_FALSE(dialog.StoreAccount());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "User alice is already added");

    dialog.name->setText("carol  ");
    dialog.password->setText("Secret");
    dialog.reentered->setText("secret");
    EXPECT_FALSE(dialog.ok->isEnabled());
    dialog.reentered->setText("Secret");
    dialog.isDefault->setChecked(true);
    EXPECT_TRUE(dialog.signInAtStart->isChecked());
    dialog.custom->setChecked(true);
    dialog.zip->setText("12345");

    // boxAnswer is still Accepted, not Save Anyway, so the failed test stops the store and leaves
    // carol and alice untouched.
    signInResult = 7;  // the test fails and the user does not save anyway
    EXPECT_FALSE(dialog.StoreAccount());
    EXPECT_TRUE(carol.userName.empty());
    EXPECT_EQ(alice->isDefault, 1);

    signInResult = 0;
    // On success, the name is stored without its trailing spaces. The custom box becomes
    // ownShipping, and the default moves to carol, so the listed alice drops to 0.
    ASSERT_TRUE(dialog.StoreAccount());
    EXPECT_EQ(signedInAs, "carol/Secret");
    EXPECT_EQ(carol.userName, "carol");
    EXPECT_EQ(carol.password, "Secret");
    EXPECT_EQ(carol.isDefault, 1);
    EXPECT_EQ(carol.signIn, 1);
    EXPECT_EQ(carol.ownShipping, 1);
    EXPECT_EQ(carol.zip, "12345");
    EXPECT_EQ(alice->isDefault, 1) << "a listed record is replaced, never changed in place";
    ASSERT_NE(globals->FindUser("alice", false, ""), nullptr);
    EXPECT_EQ(globals->FindUser("alice", false, "")->isDefault, 0);
}

// The account runner is replaced so that OnAdd and OnTest do not open a real dialog. The runner
// edits the record and returns whether it was accepted.
TEST_F(AccountsTest, UsersPageEditsTheListInPlace) {
    AddAccount("alice", 1);
    CDlgOptions dialog(nullptr, OPTIONS_USERS, globals.get());
    auto* page = static_cast<CDlgSettingUser*>(dialog.Page(OPTIONS_USERS));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->list->count(), 1);
    EXPECT_EQ(page->list->item(0)->text(), "alice (Default)");
    EXPECT_FALSE(page->modify->isEnabled());

    CDlgSettingUser::SetAccountDialogRunner([](CUsers* account, bool isNew, QWidget*) {
        EXPECT_TRUE(isNew);
        account->userName = "bob";
        return true;
    });
    page->OnAdd();
    ASSERT_EQ(page->list->count(), 2);
    // The new account becomes the current row, which enables Test.
    EXPECT_EQ(page->list->currentItem()->text(), "bob");
    EXPECT_TRUE(page->test->isEnabled());
    qv::test::SaveScreenshot(dialog, "DlgOptions_Users");

    // A test without a password asks for it and opens the account dialog.
    bool opened = false;
    CDlgSettingUser::SetAccountDialogRunner([&](CUsers*, bool isNew, QWidget*) {
        opened = !isNew;
        return false;
    });
    // bob was added without a password, so Test asks for one and opens the dialog for editing,
    // with isNew false.
    page->OnTest();
    EXPECT_EQ(messages.back(), "Please enter your password!");
    EXPECT_TRUE(opened);

    // answer is the fixture's reply to confirmation boxes.
    answer = QMessageBox::Yes;
    page->OnDeleteCookies();
    EXPECT_EQ(messages.back(), "Cookies deleted");

    answer = QMessageBox::No;
    // Refusing the confirmation keeps both accounts. Accepting removes the current one, bob.
    page->OnDelete();
    EXPECT_EQ(globals->Users().size(), 2u);
    answer = QMessageBox::Yes;
    page->OnDelete();
    ASSERT_EQ(globals->Users().size(), 1u);
    EXPECT_EQ(globals->Users()[0]->userName, "alice");
    // Page edits change globals at once, so cancelling the options dialog does not bring bob back.
    dialog.reject();  // the edits stay
    EXPECT_EQ(globals->Users().size(), 1u);
}

}  // namespace
