#pragma once
// The rules of the accounts page and the account dialog that need no window:
// when OK may be pressed, the list texts, the default account, the cookie
// files of an account and what a sign-in test tells the user.
#include <memory>
#include <string>
#include <vector>

class CUsers;

// OK of the account dialog: a name that is not only blanks, and a password
// that is empty or typed the same twice (exactly).
bool AccountOkEnabled(const std::string& name, const std::string& password, const std::string& reentered);

// "name (Default)" for the default account, else the name.
std::string AccountListText(const CUsers& account);

// The account's two cookie files under the Comm folder: the sign-in
// browser's "<safe name>/Cookies" and the client's "<safe name>.ZT2user".
// False when the name would lead outside the Comm folder (".." and the like).
bool AccountCookieFiles(const std::string& commFolder, const std::string& accountName,
                        std::string* browserCookies, std::string* clientCookies);
// Deletes both; a file that is not there counts as deleted. False when one
// could not be deleted or the name leads outside the Comm folder.
bool DeleteAccountCookies(const std::string& commFolder, const std::string& accountName);

// What a sign-in test shows and logs for its result.
struct SignInTestReport {
    bool silent = false;  // the user closed the sign-in browser: nothing is said
    bool success = false;
    bool logged = false;  // written to the event log and the request dump kept
    bool offerSaveAnyway = false;
    std::string logText;
    std::string userText;
};
// result: the sign-in's result; storedCode: the code the sign-in left in the
// request record; resultText: the program's sentence for that code; commText:
// the transfer error text of result (7000 and above).
SignInTestReport MakeSignInTestReport(const std::string& accountName, int result, int storedCode,
                                      const std::string& resultText, const std::string& commText,
                                      bool allowSaveAnyway);

// The name of the next sign-in test dump: "TestSignIn0" … "TestSignIn5", then again from 0.
std::string NextSignInTestDumpName();
