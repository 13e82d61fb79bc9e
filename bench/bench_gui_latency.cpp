// How late the window thread answers while the user works: the real main
// window (offscreen) over the real engine and the fake eBay, 500 auctions in
// the data file. A 10 ms timer on the window thread records how late each of
// its ticks comes while, over 60 s, a script on the same thread hands over
// 100 auctions as another start of the program does, runs Refresh all twice,
// opens and closes a bid group's properties and runs its Group Bid on 10
// auctions, and deletes 50 auctions and restores them. Lateness is charged to
// the step that last began.
//
// Two rows: eBay answering in 100-300 ms, and eBay holding every answer to
// the transfer time-out (a peer that never answers).
//
// With QV_GUI_LATENCY_STACKS set, a watchdog takes the window thread's stack
// whenever it has been silent for 40 ms and prints the stacks seen most.
//
// Duration: --seconds=<n> (or QV_GUI_LATENCY_S), default 60; the steps are
// spread over it. The last line reads "p99_ms=<n> max_ms=<n> worst_step=<name>"
// for the first row, then the second row's figures under their own names.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <cxxabi.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/BaseWnd.h"
#include "controls/XrNumericEdit.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/ImportRecords.h"
#include "core/Syncronize.h"
#include "core/UserFile.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgGroup.h"
#include "dialogs/DlgMultipleBid.h"
#include "engine/ManagerAuctions.h"
#include "engine/ProgramGlobals.h"
#include "engine/QVMain.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/GroupView.h"
#include "mainwindow/LoopbackSites.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "mainwindow/SilentAsk.h"
#include "platform/AtomicFile.h"

namespace {

// Auctions written to the data file; RunRow waits until the grid shows this many rows.
constexpr int kAuctions = 500;
// Auctions handed over during the run, numbered from kFirstHandedOver so they never collide with
// the file's numbers.
constexpr int kHandedOver = 100;
constexpr int kGroupMembers = 10;
constexpr int kDeleted = 50;
// The probe timer's interval; lateness is measured against it.
constexpr int kTickMs = 10;
// The second row holds every answer this many seconds, 40,000 ms.
constexpr int kTransferTimeoutSeconds = 40;
constexpr const char* kAccount = "bob";
constexpr int64_t kFirstNumber = 400000000000;
constexpr int64_t kFirstHandedOver = 410000000000;

int g_seconds = 60;

// Every question the steps raise is answered yes.
class QuietAsk : public SilentAsk {
public:
    // Answers true to every question, so no step stops to wait on a prompt.
    bool Question(QWidget*, const QString&, const QString&, bool) override { return true; }
};

// The account with a signed-in session, as the program stores it.
void StoreAccount() {
    // The account is saved to the users store with isDefault and signIn set, and a cookie file
    // named after the account is written into the comm folder.
    CGlobals globals;
    globals.Init(nullptr, nullptr);
    auto user = std::make_unique<CUsers>();
    user->userName = kAccount;
    user->password = "secret";
    user->isDefault = 1;
    user->signIn = 1;
    globals.Users().push_back(std::move(user));
    globals.SaveUsers(true);
    // Stored as 0 in the advanced options before the run starts.
    WriteSettingInt("Options\\Advanced", "BidCheckUser", 0);
    qv::WriteFileAtomic(std::filesystem::path(globals.GetCommFolder()) / (std::string(kAccount) + ".ZT2user"),
                        "# Netscape HTTP Cookie File\n\n"
                        ".ebay.com\tTRUE\t/\tTRUE\t4070908800\tsession\tsigned-in-bob\n");
}

// The data file with kAuctions open auctions ending in three hours, served by
// the fake, and the kHandedOver auctions to come served as well.
void WriteDataFile(fakes::BidRoutes& routes, int64_t fakeNowMs) {
    // A separate set of program globals, used only to build and save the data file before the
    // measured window starts.
    ProgramGlobals g;
    g.InstallEnvironment();
    g.main->QVInit(nullptr, nullptr, nullptr);
    // All auctions end three hours from now, one second apart, as outbid at prices 1000 upward.
    const CTime end = CTime::GetCurrentTime() + 3 * 3600;
    for (int i = 0; i < kAuctions; ++i) {
        auto* a = new CAuctionItem();
        const std::string number = std::to_string(kFirstNumber + i);
        a->SetItemNumber(number.c_str());
        a->SetTitle(("Auction " + number).c_str());
        a->currentPrice = 1000 + i;
        a->endTime = end + i;
        a->state = STATE_OUTBID;
        g.auctions->Add(a);
    }
    g.userFile->MarkModified();
    g.userFile->Save(true, false);
    // The loopback routes serve all 600 numbers: the 500 in the file and the 100 to be handed
    // over. End times match in its clock, e.g. i = 500 is number 410000000000, ending 11,300 s
    // after fakeNowMs.
    for (int i = 0; i < kAuctions + kHandedOver; ++i) {
        fakes::BidItem item;
        item.number = std::to_string(i < kAuctions ? kFirstNumber + i : kFirstHandedOver + i - kAuctions);
        item.endMs = fakeNowMs + (3 * 3600 + i) * 1000LL;
        routes.AddItem(item);
    }
}

// A handover record carrying the item page address for the given number.
ExternalCommandRecord ItemRecord(const std::string& number) {
    ExternalCommandRecord record{};
    const std::string url = "https://www.ebay.com/itm/" + number;
    // Copies at most size - 1 bytes, so the zeroed record keeps a terminating zero even for a long
    // address.
    std::strncpy(record.url, url.c_str(), sizeof record.url - 1);
    record.kind = 2;
    return record;
}

// Where the window thread stands when it has not ticked for a while: a
// signal makes it record its own stack, the watchdog names the frames.
class StallSampler {
public:
    static constexpr int kFrames = 48;
    static constexpr int64_t kSilentNs = 40'000'000;

    // Does nothing unless QV_GUI_LATENCY_STACKS is set. It must be called on the window thread,
    // whose thread id it records as the signal target.
    void Start() {
        if (!std::getenv("QV_GUI_LATENCY_STACKS"))
            return;
        // The handler is a plain function pointer and cannot capture, so it finds the sampler
        // through this static.
        instance_ = this;
        windowTid_ = static_cast<pid_t>(syscall(SYS_gettid));
        struct sigaction sa {};
        // Runs on the window thread when it receives the signal: stores up to 48 return addresses,
        // then sets taken_ for the watchdog.
        sa.sa_handler = [](int) {
            StallSampler* self = instance_;
            self->depth_ = backtrace(self->frames_, kFrames);
            self->taken_.store(true);
        };
        sigemptyset(&sa.sa_mask);
        // Interrupted system calls on the window thread are restarted, not failed, after the
        // handler returns.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGUSR2, &sa, nullptr);
        running_ = true;
        thread_ = std::thread([this] { Watch(); });
    }
    // Joins the watchdog, so stacks_ is no longer written when Print reads it.
    void Stop() {
        if (!running_)
            return;
        running_ = false;
        thread_.join();
    }
    // Called on every probe tick; the watchdog treats a heartbeat older than 40 ms as a stall.
    void Beat() { heartbeat_.store(NowNs()); }
    void SetStep(const std::string& step) {
        // Under the mutex because the watchdog thread reads step_ to label each sample.
        std::lock_guard lock(mutex_);
        step_ = step;
    }
    // Prints the twelve most frequent stacks, highest count first, then clears the counts so the
    // next row starts empty.
    void Print() {
        std::vector<std::pair<int, std::string>> sorted;
        for (const auto& [stack, n] : stacks_) sorted.push_back({n, stack});
        std::sort(sorted.rbegin(), sorted.rend());
        for (size_t i = 0; i < sorted.size() && i < 12; ++i)
            std::printf("--- %d samples:\n%s", sorted[i].first, sorted[i].second.c_str());
        stacks_.clear();
    }

private:
    static int64_t NowNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Checks every 10 ms; after 40 ms without a heartbeat it signals the window thread and waits
    // up to 100 ms for the handler. If no stack arrives it tries again on the next check.
    void Watch() {
        heartbeat_.store(NowNs());
        while (running_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (NowNs() - heartbeat_.load() < kSilentNs)
                continue;
            taken_.store(false);
            syscall(SYS_tgkill, getpid(), windowTid_, SIGUSR2);
            for (int i = 0; i < 100 && !taken_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!taken_.load())
                continue;
            std::string text;
            {
                std::lock_guard lock(mutex_);
                text = "  [" + step_ + "]\n";
            }
            char** names = backtrace_symbols(frames_, depth_);
            // Frames 0 and 1 are taken inside the handler, so output starts at frame 2 and stops
            // before frame 30.
            for (int i = 2; i < depth_ && i < 30; ++i) {
                std::string line = names ? names[i] : "?";
                const size_t open = line.find('('), plus = line.find('+', open);
                // The text between '(' and '+' is the mangled symbol; it is shown demangled when
                // that works, otherwise as found.
                if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
                    const std::string mangled = line.substr(open + 1, plus - open - 1);
                    int status = 0;
                    char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
                    line = status == 0 && plain ? plain : mangled;
                    std::free(plain);
                }
                if (line.size() > 160)
                    line.resize(160);
                text += "    " + line + "\n";
            }
            std::free(names);
            // Identical stacks under the same step share one counter, which is how Print ranks
            // them.
            ++stacks_[text];
            // One sample per 40 ms of silence.
            heartbeat_.store(NowNs());
        }
    }
    static inline StallSampler* instance_ = nullptr;
    pid_t windowTid_ = 0;
    void* frames_[kFrames] = {};
    int depth_ = 0;
    std::atomic<bool> taken_{false};
    std::atomic<int64_t> heartbeat_{0};
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string step_ = "idle";
    std::map<std::string, int> stacks_;
};

StallSampler g_sampler;

// The ticks' lateness, each charged to the step running when it came.
class LatenessProbe {
public:
    // A precise 10 ms timer on the window thread; any delay in handling events shows up as a late
    // tick.
    LatenessProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    // Must be called on the window thread. Sets last_ to the start time so the first tick is
    // measured from Start.
    void Start() {
        clock_.start();
        last_ = clock_.nsecsElapsed();
        timer_.start();
    }
    void Stop() { timer_.stop(); }
    // Also passes the name to the sampler, so stack samples carry the same step label.
    void SetStep(const std::string& step) {
        step_ = step;
        g_sampler.SetStep(step);
    }

    std::vector<double> lateness;
    std::map<std::string, double> worstByStep;

private:
    // Lateness is the gap since the previous tick minus 10 ms, never below zero: ticks 25 ms apart
    // count as 15 ms late. It is recorded overall and as the worst for the current step.
    void Tick() {
        g_sampler.Beat();
        const qint64 now = clock_.nsecsElapsed();
        const double late = std::max(0.0, static_cast<double>(now - last_) / 1e6 - kTickMs);
        last_ = now;
        lateness.push_back(late);
        double& worst = worstByStep[step_];
        worst = std::max(worst, late);
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    std::string step_ = "idle";
};

// Answers the dialogs the script opens: the group's properties either close at
// once or run Group Bid first (a snipe on each member) and then close; any
// question is answered Yes.
class ModalAnswers {
public:
    // Checks the active modal widget every 100 ms; it needs the event loop running, which a modal
    // dialog's own loop provides.
    ModalAnswers() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(100);
    }
    bool groupBid = false;

private:
    // The click is queued rather than made directly, so a click that opens another modal dialog
    // runs from the event loop after this tick returns.
    static void Click(QWidget* dialog, const char* name) {
        if (auto* button = dialog->findChild<QAbstractButton*>(name))
            QTimer::singleShot(0, button, &QAbstractButton::click);
    }
    void Tick() {
        QWidget* top = QApplication::activeModalWidget();
        if (!top)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(top)) {
            // Answers Yes where the box has that button, otherwise accepts it.
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
            return;
        }
        if (auto* bid = qobject_cast<CDlgMultipleBid*>(top)) {
            // The bid dialog's fields, named by their ids, are filled with fixed values before OK.
            if (auto* e = bid->findChild<QLineEdit*>("1080"))
                e->setText("0");
            if (auto* e = bid->findChild<QLineEdit*>("1001"))
                e->setText("6");
            if (auto* e = bid->findChild<CXrNumericEdit*>("1017"))
                e->SetCents(2500);
            Click(bid, "IDOK");
            return;
        }
        if (auto* group = qobject_cast<CDlgGroup*>(top)) {
            // While the bid dialog is open inside the group dialog, the group dialog is left
            // alone.
            if (group->findChild<CDlgMultipleBid*>())
                return;  // Group Bid has not returned yet
            // With groupBid set, the first visit clicks "1419" once and a later visit clicks OK.
            // bidClicked_ is reset on OK, so the next group dialog starts over.
            if (groupBid && !bidClicked_) {
                bidClicked_ = true;
                Click(group, "1419");
                return;
            }
            Click(group, "IDOK");
            bidClicked_ = false;
            return;
        }
        // Any other modal widget is closed.
        top->close();
    }
    QTimer timer_;
    bool bidClicked_ = false;
};

// The -1 and "none" defaults stand for a row with no ticks.
struct Row {
    double p99 = -1, max = -1;
    std::string worstStep = "none";
};

// Takes the element at floor(p * n), capped at n - 1: 6,000 ticks at p = 0.99 gives the sorted
// element at index 5,940. An empty list gives -1.
double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

// Selects first to first + count - 1, stopping at the last row; only the final row of a full range
// passes true as the third argument.
void Select(CAuctionListGtrl& grid, int first, int count) {
    grid.ClearSelection();
    for (int row = first; row < first + count && row < grid.GetItemCount(); ++row)
        grid.SelectItem(row, true, row + 1 == first + count);
}

void ShowView(CAuctionListGtrl& grid, int viewId) {
    ViewFilter filter;
    filter.mask = 1;
    filter.viewId = viewId;
    grid.ApplyViewFilter(filter);
}

// Builds the real window and engine, waits for a normal start, then runs the scripted steps for
// g_seconds while the probe records lateness. It prints the row's figures and ends the session.
Row RunRow(const char* name, LoopbackSites& sites, int answerMinMs, int answerMaxMs) {
    QuietAsk ask;
    ProgramGlobals globals;
    auto engine = MakeProgramEngine(globals);
    CQuorvaneDlg window(*engine, &ask);
    window.EnsureInitialized();
    window.resize(1000, 600);
    window.show();
    // The log pane below the grid, as when the user watches what happens.
    window.ShowSecondPane(ID_VIEW_LOG, true);
    CAuctionListGtrl& grid = *window.Grid();
    // The list loaded and eBay's clock read, as after a normal start.
    QElapsedTimer started;
    started.start();
    // Waits up to 30 s for all rows and one finished engine cycle before the answer delay is set
    // and measuring begins.
    while ((grid.GetItemCount() < kAuctions || globals.main->CycleCount() < 1) && started.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    sites.site.SetResponseDelayRangeMs(answerMinMs, answerMaxMs);

    LatenessProbe probe;
    ModalAnswers answers;
    const double span = g_seconds * 1000.0;
    struct Step {
        double atFraction;
        std::string name;
        std::function<void()> run;
    };
    std::vector<Step> steps;
    // The hand-overs, spread over the first quarter.
    for (int i = 0; i < kHandedOver; ++i)
        steps.push_back({0.02 + 0.23 * i / kHandedOver, "hand-over", [&window, i] {
                             window.OnHandover(ItemRecord(std::to_string(kFirstHandedOver + i)));
                         }});
    steps.push_back({0.30, "refresh all", [&window] { window.OnCommand(ID_REFRESH_ALL_ITEMS); }});
    CGroupItem* group = nullptr;
    // Creates the group and makes auctions kFirstNumber + 100 to + 109 its members under the items
    // lock, then opens its properties with groupBid off, so the dialog is just closed.
    steps.push_back({0.40, "group properties", [&] {
                         group = GetGroupManager().AddGroup();
                         group->name = "Ten";
                         {
                             ScopedGlobalLock lock(LOCK_ITEMS);
                             for (int i = 0; i < kGroupMembers; ++i)
                                 if (CAuctionItem* a = engine->Auctions()->FindItem(
                                         std::to_string(kFirstNumber + 100 + i).c_str()))
                                     a->SetBidGroup(group->id, 1);
                         }
                         answers.groupBid = false;
                         window.GroupPane()->HandleGroupCommand(GVC_GROUP_PROPERTIES, group->id);
                     }});
    // Depends on the group made at fraction 0.40, held in the shared pointer. groupBid is on only
    // for this call.
    steps.push_back({0.50, "group bid", [&] {
                         answers.groupBid = true;
                         window.GroupPane()->HandleGroupCommand(GVC_GROUP_PROPERTIES, group->id);
                         answers.groupBid = false;
                     }});
    steps.push_back({0.60, "refresh all", [&window] { window.OnCommand(ID_REFRESH_ALL_ITEMS); }});
    int deleted = 0, restored = 0;
    // Deletes 50 rows from row 200 of the All view; the count actually deleted comes from the
    // change in row count.
    steps.push_back({0.70, "delete", [&grid, &deleted] {
                         ShowView(grid, VIEW_ALL);
                         const int before = grid.GetItemCount();
                         Select(grid, 200, kDeleted);
                         grid.DeleteItems(-1, false, false);
                         deleted = before - grid.GetItemCount();
                     }});
    // Selects every row in the Deleted view, restores them, then returns to the All view.
    steps.push_back({0.80, "restore", [&grid, &restored] {
                         ShowView(grid, VIEW_DELETED);
                         Select(grid, 0, grid.GetItemCount());
                         restored = grid.RestoreDeleted(-1);
                         ShowView(grid, VIEW_ALL);
                     }});

    // One single-shot timer per step, firing at its fraction of the span: with 60 s, the first
    // refresh at 18 s and the restore at 48 s. Each lambda refers to an entry of steps, which
    // stays unchanged until the timers are cleared.
    std::vector<std::unique_ptr<QTimer>> timers;
    for (const Step& step : steps) {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, [&probe, &step] {
            probe.SetStep(step.name);
            step.run();
        });
        timer->start(static_cast<int>(step.atFraction * span));
        timers.push_back(std::move(timer));
    }
    // Cleared here, so the request count printed afterwards covers only the measured run.
    sites.site.ClearRequests();
    probe.Start();
    g_sampler.Start();
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < span) QApplication::processEvents(QEventLoop::AllEvents, 5);
    probe.Stop();
    g_sampler.Stop();
    // Destroys the timers before steps and the captured locals go out of scope.
    timers.clear();

    Row row;
    row.p99 = Percentile(probe.lateness, 0.99);
    row.max = probe.lateness.empty() ? -1 : *std::max_element(probe.lateness.begin(), probe.lateness.end());
    double worst = -1;
    // The step with the highest worst lateness; on a tie the first in name order is kept, since
    // only a strictly larger value replaces it.
    for (const auto& [step, late] : probe.worstByStep)
        if (late > worst) {
            worst = late;
            row.worstStep = step;
        }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("%s: ticks=%zu p50=%.1f ms p99=%.1f ms max=%.1f ms (load %.2f %.2f %.2f); rows=%d\n", name,
                probe.lateness.size(), Percentile(probe.lateness, 0.5), row.p99, row.max, load[0], load[1],
                load[2], grid.GetItemCount());
    int snipes = 0;
    {
        // Snipes are counted under the items lock, because the engine may still change the list.
        ScopedGlobalLock lock(LOCK_ITEMS);
        for (CObject* o : engine->Auctions()->MainList())
            if (static_cast<CAuctionItem*>(o)->bidType == BIDTYPE_SNIPE)
                ++snipes;
    }
    std::printf("  requests to eBay=%zu, snipes set=%d, deleted=%d, restored=%d\n", sites.site.Requests().size(),
                snipes, deleted, restored);
    std::printf("  worst lateness by step:");
    for (const auto& [step, late] : probe.worstByStep) std::printf(" %s=%.1f", step.c_str(), late);
    std::printf("\n");
    g_sampler.Print();
    std::fflush(stdout);

    // Later answers come without delay again while the session ends, and the message shutdown
    // state is reset so the next row can start.
    sites.site.SetResponseDelayMs(0);
    window.OnEndSession();
    qv::ResetMessageShutdown();
    return row;
}

// Turns step names into single tokens for the last line, e.g. "group bid" becomes "group_bid".
std::string Underscored(std::string s) {
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // The environment value is read first and a --seconds= argument overrides it; any result below
    // 5, including an unparsable 0, becomes 5.
    if (const char* v = std::getenv("QV_GUI_LATENCY_S"))
        g_seconds = std::atoi(v);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            g_seconds = std::atoi(argv[i] + 10);
    g_seconds = std::max(5, g_seconds);

    // All data and configuration go to a new temporary folder, set before QApplication is created.
    char root[] = "/tmp/qvguilatXXXXXX";
    if (!mkdtemp(root))
        return 1;
    const std::string base = root;
    setenv("HOME", base.c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    // The offscreen platform is used unless a platform is already chosen.
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Closing a row's window must not end the application before the second row runs.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every dialog message is answered Yes.
    SetDialogMessageHook([](const QString&, DialogMessageKind) { return static_cast<int>(QMessageBox::Yes); });

    // Each row on a fresh data folder and fresh sites, so that both start alike.
    const auto runFresh = [&](const char* name, int answerMinMs, int answerMaxMs) -> std::optional<Row> {
        std::error_code ec;
        std::filesystem::remove_all(base + "/data", ec);
        std::filesystem::remove_all(base + "/config", ec);
        LoopbackSites sites;
        if (!sites.Start())
            return std::nullopt;
        sites.StoreSettings();
        StoreAccount();
        WriteDataFile(sites.routes, sites.site.NowMs());
        return RunRow(name, sites, answerMinMs, answerMaxMs);
    };
    const std::optional<Row> answeringRow = runFresh("ebay_answers_100_300_ms", 100, 300);
    // The silent row runs only if the first one produced a figure, with both delay bounds at
    // 40,000 ms.
    const std::optional<Row> silentRow =
        answeringRow ? runFresh("ebay_never_answers", kTransferTimeoutSeconds * 1000, kTransferTimeoutSeconds * 1000)
                     : std::nullopt;
    if (!answeringRow || !silentRow)
        return 1;
    const Row& answering = *answeringRow;
    const Row& silent = *silentRow;
    SetDialogMessageHook({});
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    // The last line the benchmark's reader expects: the answering row's figures, then the silent
    // row's under _peer_silent names.
    std::printf("p99_ms=%.1f max_ms=%.1f worst_step=%s p99_ms_peer_silent=%.1f max_ms_peer_silent=%.1f "
                "worst_step_peer_silent=%s\n",
                answering.p99, answering.max, Underscored(answering.worstStep).c_str(), silent.p99, silent.max,
                Underscored(silent.worstStep).c_str());
    return 0;
}
