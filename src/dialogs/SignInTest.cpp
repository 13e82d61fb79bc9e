/*
 * Runs one sign-in, or a sign-in check, for an account on a worker while the window waits. The
 * password is registered as a secret of the request dump. A report is then built from the codes
 * and texts; it decides whether anything is shown, logged and dumped, and whether "Save Anyway" is
 * offered.
 */
#include "dialogs/SignInTest.h"

#include <QString>

#include "core/AuctionItem.h"
#include "core/Logs.h"
#include "core/Sites.h"
#include "dialogs/AccountRules.h"
#include "dialogs/TestEbayMessage.h"
#include "dialogs/WorkerWait.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "engine/RequestDump.h"
#include "engine/RequestTypes.h"

namespace {

constexpr int kLogKindSignIn = 16;
constexpr int kIconSuccess = 66;
constexpr int kIconFailure = 67;

}  // namespace

int TestSignIn(int checkFirst, QWidget* parent, CUsers* account, int options, bool allowSaveAnyway,
               bool showResult) {
    if (!account)
        return 0;
    RequestDump dump;
    dump.Dump().Reset(checkFirst ? EBAY_SIGN_IN_TEST : EBAY_SIGN_IN);
    dump.SetSecrets({account->password});
    CSignInRecord record;
    record.account = account;
    int result = 0;
    RunWhileWaiting(parent, QStringLiteral("Testing eBay account..."), [&] {
        CExec exec(-1, &dump);
        result = checkFirst ? exec.CheckSignIn(&record, options) : exec.SignIn(&record, options);
    });

    // The record's own nonzero sign-in code is preferred for the result message; the communication
    // error text always uses the executor's return.
    const int storedCode = record.signInResult != 0 ? record.signInResult : result;
    CAuctionItem scratch;
    int resultClass = 0;
    const std::string resultText = scratch.FormatResultMessage(&resultClass, storedCode);
    char commText[1024] = {};
    FormatCommErrorText(result, commText, sizeof commText);
    const SignInTestReport report =
        MakeSignInTestReport(account->userName, result, storedCode, resultText, commText, allowSaveAnyway);
    // A silent report returns 0 before any log, dump or box.
    if (report.silent)
        return 0;
    if (report.logged) {
        WriteLog(kLogKindSignIn, 0, nullptr, 0, report.success ? kIconSuccess : kIconFailure, 0, "%s",
                 report.logText.c_str());
        dump.SetError(result);
        dump.Write(NextSignInTestDumpName().c_str());
    }
    int answer = report.success ? 1 : 0;
    if (showResult) {
        CTestEbayMessage box(QString::fromStdString(report.userText), report.offerSaveAnyway, parent);
        // "Save Anyway" counts only when the report offered it, so a hook returning
        // IDC_SAVE_ANYWAY otherwise changes nothing.
        if (box.Run() == IDC_SAVE_ANYWAY && report.offerSaveAnyway)
            answer = 1;
    }
    return answer;
}
