#include "app/QuorvaneApp.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ExitCommand.h"
#include "browser/DlgCEFBrowser.h"
#include "browser/SimpleApp.h"
#include "app/InstanceChannel.h"
#include "app/ProgramSound.h"
#include "app/StartupRegistrations.h"
#include "channel/SharedTextChannel.h"
#include "controls/BaseWnd.h"
#include "controls/WindowUtils.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "core/PcClock.h"
#include "core/SettingsStore.h"
#include "engine/ProgramGlobals.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "mainwindow/StartFiles.h"
#include "mainwindow/SystemEvents.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"

namespace {

CQuorvaneApp* g_app = nullptr;

// How often a start tries to become the program or reach it before giving up.
constexpr int kStartRounds = 3;

void Print(const std::string& text) {
    std::fprintf(stderr, "Quorvane: %s\n", text.c_str());
}

}  // namespace

bool HasGraphicalSession() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

bool HandOverToRunningInstance(const std::filesystem::path& folder, const ExternalCommandRecord& record,
                               bool keepMinimized, std::string* message) {
    if (!keepMinimized &&
        !qv::SendInstanceMessage(folder, qv::INSTANCE_ACTIVATE, nullptr, 0, nullptr, message))
        return false;
    if (record.kind == 0)
        return true;
    ExternalCommandRecord wire = record;
    wire.bidGroup = 0;
    wire.fromOtherInstance = 0;
    std::vector<uint8_t> bytes = SerializeExternalRecord(wire);
    uint32_t reply = 0;
    if (!qv::SendInstanceMessage(folder, qv::INSTANCE_HANDOVER, bytes.data(), bytes.size(), &reply, message))
        return false;
    if (reply != 1 && message)
        *message = "the running program did not take the request";
    return true;
}

void EndAtShutdownWatchdog() {
    SimpleApp::MakeProfilePrivateAtOnce();
    RunOnExit();
    ::_exit(0);
}

CQuorvaneApp* CQuorvaneApp::Instance() {
    return g_app;
}

CQuorvaneApp::Outcome CQuorvaneApp::DecideStart(const std::string& commandLine, std::string* message) {
    request_ = ParseCommandLine(commandLine);
    if (IsBrowserSubprocessCommandLine(commandLine))
        return Outcome::BrowserSubprocess;
    if (request_.record.kind == EXTERNAL_KIND_CLOCK)
        return Outcome::ClockSetting;
    std::string error;
    const std::filesystem::path folder = qv::InstanceFolder(&error);
    if (folder.empty()) {
        *message = "cannot use the private instance folder: " + error;
        return Outcome::Failed;
    }
    for (int round = 0; round < kStartRounds; ++round) {
        auto server = std::make_unique<qv::InstanceServer>(folder);
        bool held = false;
        if (server->TryBecomeMain(&held, &error)) {
            server_ = std::move(server);
            return Outcome::MainProgram;
        }
        if (!held) {
            *message = error;
            return Outcome::Failed;
        }
        const bool keepMinimized = ReadSettingInt("Options\\Advanced", "KeepMinimizedOnImport", 0) != 0;
        if (HandOverToRunningInstance(folder, request_.record, keepMinimized, &error))
            return Outcome::HandedOver;
        // The lock is held but nobody answers: a program that only probes the
        // lock lets it go at once, so try again.
    }
    *message = "another Quorvane holds the instance lock but does not answer: " + error;
    return Outcome::Failed;
}

void CQuorvaneApp::RegisterAtStart() {
    // Sign-in browsers left over from an earlier run of this program: those
    // that still hold a channel of our channel folder. A sign-in browser of
    // another program (another data or runtime folder) is not ours to end.
    const std::filesystem::path channels = SharedTextChannel::Folder();
    if (!channels.empty())
        qv::EndOwnProcessesUsing(std::filesystem::path(request_.programFolder) / "Merrowgate", channels, 2000);
    qv::RegistryStore store;
    installPath_ = RegisterProgramFolder(store, request_.programPath, qv::HomeFolder());
}

int CQuorvaneApp::GetPreviousProfileInt(std::string_view section, std::string_view entry, int def) {
    qv::RegistryStore store;
    return ::GetPreviousProfileInt(store, section, entry, def);
}

std::string CQuorvaneApp::GetPreviousProfileString(std::string_view section, std::string_view entry,
                                                   std::string_view def) {
    qv::RegistryStore store;
    return ::GetPreviousProfileString(store, section, entry, def);
}

int CQuorvaneApp::RunMainProgram(int argc, char** argv) {
    // Damaged files are copied aside before anything writes over them.
    const std::string unreadable =
        CheckSettingsAndRegistry(GetSettingsFolder(), qv::RegistryStore::DefaultPath());
    RegisterAtStart();
    // The browser pane's engine reads its switches before the application object exists.
    SimpleApp::OnBeforeCommandLineProcessing();
    QApplication application(argc, argv);
    SetBrowserPaneFactory([](QWidget* parent, const BrowserPaneOwner& owner) -> std::unique_ptr<IBrowserPane> {
        return std::make_unique<CDlgCEFBrowser>(owner, parent);
    });
    QApplication::setApplicationName("Quorvane");
    QApplication::setApplicationDisplayName("Quorvane 3");
    // The window may live in the tray: only its end ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Made before the engine's objects: it outlives the alert thread.
    ProgramSound sound;
    ProgramGlobals globals;
    globals.useSystemClock = true;
    std::unique_ptr<IMainEngine> engine = MakeProgramEngine(globals, unreadable);
    // The browser pane's files are made the user's alone at the end, once its pages are gone.
    SimpleApp::ProfileEnd browserProfileEnd;
    CQuorvaneDlg window(*engine);
    window.SetStartMinimized(request_.startMinimized);
    window.SetWatchdogAction(EndAtShutdownWatchdog);
    window.SetRestartAction(
        [this] { SetExitCommand(RestartCommand(request_.programFolder, request_.programPath)); });
    window.SetInstallerAction([](const std::string& installer, const std::string& sha256) {
        SetExitCommand(InstallerCommand(installer, sha256));
    });
    window.SetCompanionExitAction([this](const std::string& companion) {
        SetExitCommand(ExitCommand{std::filesystem::path(request_.programFolder) / companion, {}});
    });
    InstanceChannel channel(TakeServer());
    QObject::connect(&channel, &InstanceChannel::activateRequested, &window, &CQuorvaneDlg::Activate);
    QObject::connect(&channel, &InstanceChannel::handoverReceived, &window,
                     [&window](const ExternalCommandRecord& r) {
                         std::printf("hand-over: kind=%d count=%d from=1 url=%.*s\n", r.kind, r.count,
                                     int(sizeof r.url), r.url);
                         std::fflush(stdout);
                         window.OnHandover(r);
                     });
    QObject::connect(&channel, &InstanceChannel::closeRequested, &window, &CQuorvaneDlg::OnEndSession);
    SessionEndSignals sessionEnd;
    if (!sessionEnd.Install())
        Print("SIGTERM and SIGHUP cannot be caught: the data is saved only by a normal exit");
    QObject::connect(&sessionEnd, &SessionEndSignals::endRequested, &window, &CQuorvaneDlg::OnEndSession);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.OnQueryEndSession(); });
    ClockStepWatch clockWatch;
    if (clockWatch.Start())
        QObject::connect(&clockWatch, &ClockStepWatch::clockStepped, &window,
                         &CQuorvaneDlg::OnSystemTimeChange);
    QObject::connect(&window, &QDialog::finished, &application, &QApplication::quit);

    window.EnsureInitialized();
    int code = 0;
    if (!window.StartRefused()) {
        if (request_.record.kind != 0)
            window.OnHandover(request_.record, false);
        if (request_.startMinimized)
            window.showMinimized();
        else
            window.show();
        std::printf("main program started\n");
        std::fflush(stdout);
        code = application.exec();
    }
    qv::BeginMessageShutdown();
    channel.Close();
    SetBrowserPaneFactory(nullptr);
    RunOnExit();
    return code;
}

int CQuorvaneApp::SetClockFromCommandLine() {
    // The system's time service asks the user for the right where it must.
    UseSystemClockService();
    int64_t ebay = request_.record.ebayTime;
    int64_t local = static_cast<uint32_t>(request_.record.localTime);
    if (SyncPcClock(ebay, local) != 0) {
        Print("the computer's clock was set");
        return 0;
    }
    const std::string why = GetPcClockError();
    Print("the computer's clock was not set: " + (why.empty() ? std::string("no time to set") : why));
    return 1;
}

int CQuorvaneApp::Run(int argc, char** argv) {
    CQuorvaneApp app;
    g_app = &app;
    const std::string commandLine = JoinArguments(argc, argv);
    std::string message;
    int code = 0;
    switch (app.DecideStart(commandLine, &message)) {
        case Outcome::BrowserSubprocess:
            // The embedded browser runs its own helper processes.
            break;
        case Outcome::ClockSetting:
            code = app.SetClockFromCommandLine();
            break;
        case Outcome::HandedOver:
            if (!message.empty())
                Print(message);
            break;
        case Outcome::Failed:
            Print(message);
            code = 1;
            break;
        case Outcome::MainProgram:
            if (!HasGraphicalSession()) {
                Print(
                    "no graphical display is available (DISPLAY or WAYLAND_DISPLAY is not set); "
                    "start Quorvane from a desktop session");
                code = 1;
                break;
            }
            // The user's cookies, passwords and bids never go into a data
            // folder that another user owns or can reach into.
            if (!PrepareDataFolders(&message)) {
                Print(message);
                code = 1;
                break;
            }
            code = app.RunMainProgram(argc, argv);
            break;
    }
    g_app = nullptr;
    return code;
}
