// Merrowgate: the sign-in browser. Started by the main program with two words
// (the cache word naming its browser data folder, the channel word naming the
// shared-memory channel), it serves the main program's commands and ends.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "signin/BrowserEngine.h"
#include "signin/MerrowgateDlg.h"
#include "signin/SignInCommands.h"
#include "signin/SignInLog.h"

namespace {

// The browser engine's life: the application object and the dialog.
int RunBrowser(char* program, const std::string& cacheWord, const std::string& channelWord) {
    ConfigureBrowserEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    char* qtArgv[] = {program, nullptr};
    QApplication app(qtArgc, qtArgv);
    app.setQuitOnLastWindowClosed(false);

    std::string folderProblem;
    if (!qv::PrepareDataFolder({"Comm"}, &folderProblem)) {
        std::fprintf(stderr, "%s\n", folderProblem.c_str());
        return 1;
    }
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The browser engine runs its own helper program; a start as the engine's
    // sub-process has nothing to do here.
    for (const std::string& a : args)
        if (a.find("--no-sandbox") != std::string::npos)
            return 0;
    std::string cacheWord;
    std::string channelWord;
    if (!ParseSignInCommandLine(args, cacheWord, channelWord))
        return 0;

    const int code = RunBrowser(argv[0], cacheWord, channelWord);
    CMerrowgateDlg::BrowserEngineEnded();
    return code;
}
