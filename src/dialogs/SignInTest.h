#pragma once
// The sign-in test of an account: one sign-in through the executor on a
// worker thread while the window waits (and keeps painting), then the result
// in the event log, a request dump and, when asked, the result box.
class CUsers;
class QWidget;

// The option bits of the page's test and of the account dialog's test.
constexpr int kSignInTestFromPage = 0x4000;
constexpr int kSignInTestFromDialog = 1;

// checkFirst: sign in only when eBay asks for it; else always through the
// sign-in browser. Returns 1 when the account signed in, or when the user
// pressed "Save Anyway" after a failed test; else 0.
int TestSignIn(int checkFirst, QWidget* parent, CUsers* account, int options, bool allowSaveAnyway,
               bool showResult);
