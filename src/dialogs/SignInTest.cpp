#include "dialogs/SignInTest.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <atomic>
#include <thread>

#include "core/AuctionItem.h"
#include "core/Logs.h"
#include "core/Sites.h"
#include "dialogs/AccountRules.h"
#include "dialogs/TestEbayMessage.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "engine/RequestDump.h"
#include "engine/RequestTypes.h"

namespace {

constexpr int kLogKindSignIn = 16;
constexpr int kIconSuccess = 66;
constexpr int kIconFailure = 67;

// Runs the sign-in on a worker; the caller's thread keeps its events going
// under a modal "please wait" until the worker ends.
int RunSignIn(int checkFirst, QWidget* parent, CSignInRecord& record, int options, RequestDump& dump) {
    std::atomic<int> result{0};
    QEventLoop loop;
    QProgressDialog wait(QStringLiteral("Testing eBay account..."), QString(), 0, 0, parent);
    wait.setWindowModality(Qt::WindowModal);
    wait.setMinimumDuration(500);
    std::thread worker([&] {
        CExec exec(-1, &dump);
        result = checkFirst ? exec.CheckSignIn(&record, options) : exec.SignIn(&record, options);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return result;
}

}  // namespace

int TestSignIn(int checkFirst, QWidget* parent, CUsers* account, int options, bool allowSaveAnyway,
               bool showResult) {
    if (!account)
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RequestDump dump;
    dump.Dump().Reset(checkFirst ? EBAY_SIGN_IN_TEST : EBAY_SIGN_IN);
    dump.SetSecrets({account->password});
    CSignInRecord record;
    record.account = account;
    const int result = RunSignIn(checkFirst, parent, record, options, dump);
    QApplication::restoreOverrideCursor();

    const int storedCode = record.signInResult != 0 ? record.signInResult : result;
    CAuctionItem scratch;
    int resultClass = 0;
    const std::string resultText = scratch.FormatResultMessage(&resultClass, storedCode);
    char commText[1024] = {};
    FormatCommErrorText(result, commText, sizeof commText);
    const SignInTestReport report =
        MakeSignInTestReport(account->userName, result, storedCode, resultText, commText, allowSaveAnyway);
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
        if (box.Run() == IDC_SAVE_ANYWAY && report.offerSaveAnyway)
            answer = 1;
    }
    return answer;
}
