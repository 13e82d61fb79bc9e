// Merrowgate: the sign-in browser. Started by the main program with two words
// (the cache word naming its browser data folder, the channel word naming the
// shared-memory channel), it serves the main program's commands and ends.
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "signin/MerrowgateDlg.h"
#include "signin/SignInCommands.h"
#include "signin/SignInLog.h"

namespace {

// The browser engine reads its switches from the environment. Keep the ones a
// caller set (a test's host mapping) and add ours: no extensions and no traffic
// of the engine's own (updates, reporting, safe-browsing lists).
void ConfigureBrowserEngine() {
    // The engine's sandbox cannot run as root; for everyone else it stays on.
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::string flags = given ? given : "";
    flags +=
        " --disable-extensions --disable-background-networking --disable-component-update"
        " --disable-domain-reliability --disable-breakpad --no-pings --disable-sync"
        " --safebrowsing-disable-auto-update --no-default-browser-check";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The browser engine runs its own helper program; a start as the engine's
    // sub-process has nothing to do here.
    for (const std::string& a : args)
        if (a.find("--no-sandbox") != std::string::npos) return 0;
    std::string cacheWord;
    std::string channelWord;
    if (!ParseSignInCommandLine(args, cacheWord, channelWord)) return 0;

    ConfigureBrowserEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    app.setQuitOnLastWindowClosed(false);

    GetSignInLog().Init(qv::DataFolder(false) / "signin.log");
    {
        CMerrowgateDlg dlg(cacheWord, channelWord);
        if (dlg.OnInitDialog()) {
            QObject::connect(&dlg, &CMerrowgateDlg::finished_, &app, &QCoreApplication::quit,
                             Qt::QueuedConnection);
            dlg.show();
            app.exec();
        }
    }
    GetSignInLog().Close();
    return 0;
}
