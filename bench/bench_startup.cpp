// Start-up of the main window with 10,000 auctions in the data file: from the
// window's construction (the program's globals built) to its first paint, and
// to the engine's first cycle; the median of several runs. Then the longest
// gap between two processed GUI events while 500 auctions refresh against a
// fake eBay that answers in 300 ms.
// The browser pane is on (the program's default) unless QV_BENCH_NO_PANE is
// set; the runs without it are shown for comparison.
// Last line: shown_ms=<n> first_cycle_ms=<n> shown_without_pane_ms=<n>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "browser/DlgCEFBrowser.h"
#include "browser/SimpleApp.h"
#include "controls/BaseWnd.h"
#include "controls/BrowserPaneHost.h"
#include "core/AuctionItem.h"
#include "core/UserFile.h"
#include "engine/ManagerAuctions.h"
#include "engine/ProgramGlobals.h"
#include "engine/QVMain.h"
#include "mainwindow/LoopbackSites.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Answers every prompt without showing a dialog (login passes, exit is allowed, the import limit
// is declined, messages go to stderr), so no run waits for a user.
class QuietAsk : public MainWindowAsk {
public:
    bool LoginGate(QWidget*) override { return true; }
    bool ConfirmExit(QWidget*, bool*) override { return true; }
    bool AskImportLimit(QWidget*, ExternalCommandRecord*) override { return false; }
    void ShowMessage(QWidget*, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
};

// Notes the window's first paint and returns false, so the paint still reaches the window.
class PaintProbe : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted)
            painted = true;
        return false;
    }
    bool painted = false;
};

// Writes the data file with count open auctions numbered from first.
void WriteDataFile(int count, int64_t first, fakes::BidRoutes* routes, int64_t fakeNowMs) {
    ProgramGlobals g;
    g.InstallEnvironment();
    g.main->QVInit(nullptr, nullptr, nullptr);
    const CTime end = CTime::GetCurrentTime() + 3 * 3600;
    for (int i = 0; i < count; ++i) {
        auto* a = new CAuctionItem();
        const std::string number = std::to_string(first + i);
        a->SetItemNumber(number.c_str());
        a->SetTitle(("Auction " + number).c_str());
        a->currentPrice = 1000 + i;
        a->endTime = end + i;
        a->state = STATE_OUTBID;
        g.auctions->Add(a);
        if (routes) {
            fakes::BidItem item;
            item.number = number;
            item.endMs = fakeNowMs + (3 * 3600 + i) * 1000LL;
            routes->AddItem(item);
        }
    }
    g.userFile->MarkModified();
    g.userFile->Save(true, false);
}

struct Run {
    double shownMs = 0, firstCycleMs = 0;
};

Run StartOnce() {
    Run run;
    QuietAsk ask;
    // t0 is taken before the globals are built, so both times include constructing them.
    const auto t0 = Clock::now();
    ProgramGlobals globals;
    auto engine = MakeProgramEngine(globals);
    CQuorvaneDlg window(*engine, &ask);
    PaintProbe probe;
    window.installEventFilter(&probe);
    window.EnsureInitialized();
    window.show();
    while (!probe.painted && MsSince(t0) < 20000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    run.shownMs = MsSince(t0);
    // Measured from the same t0 as shownMs, so firstCycleMs is never below it.
    while (globals.main->CycleCount() < 1 && MsSince(t0) < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    run.firstCycleMs = MsSince(t0);
    window.removeEventFilter(&probe);
    // Ends the session and resets the message shutdown, so the next run in this process starts
    // again.
    window.OnEndSession();
    qv::ResetMessageShutdown();
    return run;
}

// A 2 ms timer records the time since its previous tick, so a blocked event loop shows as one long
// gap. For example, ticks at 0, 2 and 40 ms give 38 ms. The result is never much below the 2 ms
// interval.
double LongestGuiGap(int seconds) {
    QuietAsk ask;
    ProgramGlobals globals;
    auto engine = MakeProgramEngine(globals);
    CQuorvaneDlg window(*engine, &ask);
    window.EnsureInitialized();
    window.show();
    QApplication::processEvents();
    // The refresh is started before the timer, so its start-up work also counts as a gap.
    engine->RefreshAll();
    double longest = 0;
    auto last = Clock::now();
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, MsSince(last));
        last = Clock::now();
    });
    probe.start();
    const auto t0 = Clock::now();
    while (MsSince(t0) < seconds * 1000.0) QApplication::processEvents(QEventLoop::AllEvents, 5);
    probe.stop();
    window.OnEndSession();
    qv::ResetMessageShutdown();
    return longest;
}

// Takes a copy and returns the element at size/2, which is index 2 for five runs.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // HOME and the XDG folders point into this temporary folder, so the data file and settings
    // land there and are removed at the end.
    char root[] = "/tmp/qvbenchXXXXXX";
    if (!mkdtemp(root))
        return 1;
    const std::string base = root;
    setenv("HOME", base.c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    // Runs without a display unless the caller chose a platform.
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The pane's pages go nowhere: no name resolves.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--host-resolver-rules=MAP * ~NOTFOUND", 1);
    SimpleApp::OnBeforeCommandLineProcessing();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    auto paneFactory = [](QWidget* parent, const BrowserPaneOwner& owner) -> std::unique_ptr<IBrowserPane> {
        return std::make_unique<CDlgCEFBrowser>(owner, parent);
    };

    LoopbackSites sites;
    if (!sites.Start())
        return 1;
    sites.StoreSettings();
    WriteSettingInt("Options\\Internet", "UseIntBrowser", 1);
    fakes::FakeEbay& site = sites.site;

    // The 10,000 auctions are not registered on the fake eBay; the start-up runs only time loading
    // and the first cycle.
    WriteDataFile(10000, 300000000000, nullptr, 0);
    std::vector<double> shownBare;
    // These runs come before the pane factory is set, so they show the window without the browser
    // pane.
    for (int i = 0; i < 3; ++i) {
        const Run run = StartOnce();
        shownBare.push_back(run.shownMs);
        std::printf("run %d without the browser pane: shown %.0f ms\n", i + 1, run.shownMs);
    }
    if (!getenv("QV_BENCH_NO_PANE"))
        SetBrowserPaneFactory(paneFactory);
    std::vector<double> shown, cycle;
    for (int i = 0; i < 5; ++i) {
        const Run run = StartOnce();
        shown.push_back(run.shownMs);
        cycle.push_back(run.firstCycleMs);
        std::printf("run %d: shown %.0f ms, first cycle %.0f ms\n", i + 1, run.shownMs, run.firstCycleMs);
    }
    // Cleared so the gap measurement below runs without the pane.
    SetBrowserPaneFactory(nullptr);

    // Replaces the data file with 500 auctions that the fake eBay knows, so the refreshes get
    // answers, each delayed 300 ms.
    WriteDataFile(500, 400000000000, &sites.routes, site.NowMs());
    site.SetResponseDelayMs(300);
    const double gap = LongestGuiGap(8);
    std::printf("longest GUI event gap with 500 auctions refreshing (300 ms answers): %.0f ms\n", gap);
    std::printf("gui_gap_ms=%.0f\n", gap);

    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    std::printf("shown_ms=%.0f first_cycle_ms=%.0f shown_without_pane_ms=%.0f\n", Median(shown), Median(cycle),
                Median(shownBare));
    return 0;
}
