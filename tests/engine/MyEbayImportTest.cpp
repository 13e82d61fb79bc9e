// The My eBay import's conversation with the sign-in browser, with a stand-in
// browser on the other end of the channel: the pages in order, the filter,
// the failure texts, and one import at a time on the channel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "../core/TempHome.h"
#include "ScanHarness.h"
#include "channel/SharedTextChannel.h"
#include "core/DialogServices.h"
#include "core/Globals.h"
#include "engine/Exec.h"
#include "engine/ImportRun.h"
#include "engine/ManagerAuctions.h"
#include "fakes/ListRoutes.h"

namespace {

// Answers the import's commands from a table of pages, the way the sign-in
// browser answers them; serves one conversation after another until stopped.
class StandInBrowser {
public:
    // The serving thread starts in the constructor body, once pages_ and the atomics are
    // initialised, and runs until the destructor.
    explicit StandInBrowser(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
        thread_ = std::thread([this] { Serve(); });
    }
    // Setting stop_ before joining ends every wait in Serve within a few milliseconds, including a
    // long reply delay, so a test does not wait out replyDelayMs.
    ~StandInBrowser() {
        stop_ = true;
        thread_.join();
    }
    // Returns a copy under the lock, since the serving thread may append while a test reads.
    std::vector<std::string> Addresses() {
        std::lock_guard lock(mutex_);
        return addresses_;
    }
    int Conversations() const { return conversations_.load(); }
    // Read for each URL command, so a test may change it after the thread has started.
    std::atomic<int> replyDelayMs{0};

private:
    // Each loop iteration serves one conversation with a fresh Conversation, whose destructor
    // closes that conversation's events descriptor.
    void Serve() {
        while (!stop_) {
            Conversation conversation;
            // No import has opened its channel yet, so this polls again every 5 ms.
            if (!conversation.Open(GetImportChannelName())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            ++conversations_;
            // The page last served; before any URL command it is empty, so an early "WAIT" gets an
            // empty reply.
            std::string last;
            // A conversation ends with "EXIT", or when the import closed its
            // side without one (it gave up): never on a pause of the import,
            // which may be as long as a loaded machine makes it.
            for (std::string command; !stop_ && !conversation.Ended();) {
                // A return of 0 is taken as no command within the 50 ms timeout, so the loop
                // checks stop_ and Ended again.
                if (conversation.channel.Receive(command, 50) == 0)
                    continue;
                if (command == "EXIT")
                    break;
                if (command.rfind("URL\t", 0) == 0) {
                    const std::string address = command.substr(4);
                    {
                        std::lock_guard lock(mutex_);
                        addresses_.push_back(address);
                    }
                    auto found = pages_.find(address);
                    // An address missing from the table is answered with "###ERROR", the way a
                    // page that cannot be read would be.
                    last = found == pages_.end() ? "###ERROR" : found->second;
                    // A page that takes its time to load (cut short when the test ends).
                    const auto until = std::chrono::steady_clock::now() +
                                       std::chrono::milliseconds(replyDelayMs.load());
                    while (!stop_ && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                // Every command but "EXIT" gets a reply: a URL command gets its page, any other
                // command repeats the last page.
                conversation.channel.Send(last);  // also the answer to "WAIT"
            }
            // The browser's side closes first; the loop below then waits for the import to close
            // its side and remove the names, so the next conversation cannot open the stale
            // channel.
            conversation.channel.Close();
            // The channel's names stay until the main program closes its side.
            while (!stop_ && !conversation.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The browser's side of one import's channel. The import removes the
    // channel's names when it closes its side; a descriptor of the events
    // file, taken before the channel is opened, tells when that happened
    // (and that the channel opened is the one the descriptor holds).
    struct Conversation {
        SharedTextChannel channel;
        int events = -1;

        ~Conversation() {
            if (events >= 0)
                close(events);
        }
        bool Open(const std::string& name) {
            // The events file is opened before the channel so its descriptor still points to this
            // channel's file after the import unlinks it.
            events = open(SharedTextChannel::EventsPath(name).c_str(), O_RDONLY | O_CLOEXEC);
            if (events < 0)
                return false;
            // A channel that opens but whose events file is already unlinked belongs to an import
            // that has finished, so it is closed and refused.
            if (channel.Open(SharedTextChannel::kRoleBrowser, name) == 0 && !Ended())
                return true;
            channel.Close();
            return false;
        }
        bool Ended() const {
            struct stat st {};
            // A failed fstat counts as ended, as does a link count of zero, which means the events
            // file has been removed.
            return fstat(events, &st) != 0 || st.st_nlink == 0;
        }
    };

    std::map<std::string, std::string> pages_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> conversations_{0};
    std::mutex mutex_;
    std::vector<std::string> addresses_;
};

// The base address shared by every container page the import asks for.
const std::string kMy = "https://my.ebay.com/myb/";

// Builds one container page from item-number and title pairs, each turned into a listing block
// that links to the item's page.
std::string Container(std::initializer_list<std::pair<const char*, const char*>> entries) {
    std::string xml = "<container>";
    for (const auto& [number, title] : entries)
        xml += fakes::ListRoutes::ContainerBlock(std::string("https://www.ebay.com/itm/") + number, title);
    return xml + "</container>";
}

class MyEbayImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        globals_.Init(nullptr, nullptr);
        manager_.SetQueue(&queue_);
        SetManagerAuctions(&manager_);
        // An auction already in the manager, ending an hour from now, so an import that finds this
        // item counts it as already loaded.
        AddAuction(manager_, "100000000009", CTime::GetCurrentTime() + 3600);
        // A program that exits at once with success stands in for the sign-in program, while
        // StandInBrowser answers on the channel.
        SetSignInProgram("/bin/true");
        // The process id keeps the channel name apart from other test programs running at the same
        // time.
        SetImportChannelName("Import" + std::to_string(getpid()));
    }
    // Each setting from SetUp is cleared again, so no later test sees this test's manager or
    // channel name.
    void TearDown() override {
        SetSignInProgram({});
        SetImportChannelName({});
        SetManagerAuctions(nullptr);
        manager_.RemoveAllItems(true);
    }
    TempHome home_;
    CGlobals globals_;
    CManagerAuctions manager_;
    StubQueue queue_;
};

}  // namespace

TEST_F(MyEbayImportTest, ReadsEachContainerInOrderAndFiltersTheEntries) {
    // The watch list repeats item 001, adds a search link that is not an item, and item 009 is the
    // one added in SetUp.
    StandInBrowser browser({
        {kMy + "WatchListContainer?ipp=100&offset=0&sortId=25",
         Container({{"100000000001", "Lens"}, {"100000000001", "Lens again"}, {"100000000002", "Body"}}) +
             fakes::ListRoutes::ContainerBlock("https://www.ebay.com/sch/i.html?_nkw=x", "search")},
        {kMy + "BidsContainer?ipp=100&offset=0&sortId=25", Container({{"100000000002", "Body"}})},
        {kMy + "DidntWinContainer?ipp=100&offset=0&sortId=25", "<container></container>"},
        {kMy + "OffersContainer?ipp=100&offset=0&sortId=25", Container({{"100000000009", "Loaded"}})},
        {kMy + "PurchaseHistoryOrdersContainer?&ipp=100&offset=100", Container({{"100000000003", "Flash"}})},
    });
    CImportItems job;
    job.type = IMPORT_WATCH | IMPORT_FILTERED_WATCH | IMPORT_BIDS | IMPORT_PURCHASES;
    job.user = "bob";
    std::string log;
    job.log = &log;
    CExec exec;
    EXPECT_EQ(0, exec.ImportWithBrowserProgram(job.type, &job, true, 0));

    const std::vector<std::string> expected = {kMy + "WatchListContainer?ipp=100&offset=0&sortId=25",
                                               kMy + "BidsContainer?ipp=100&offset=0&sortId=25",
                                               kMy + "DidntWinContainer?ipp=100&offset=0&sortId=25",
                                               kMy + "OffersContainer?ipp=100&offset=0&sortId=25",
                                               kMy + "PurchaseHistoryOrdersContainer?&ipp=100&offset=100"};
    // The order follows the flags: the watch list, then the three pages that IMPORT_BIDS reads,
    // then the purchase history.
    EXPECT_EQ(expected, browser.Addresses());
    std::vector<std::string> numbers;
    for (const auto& item : job.items) numbers.emplace_back(item->itemNumber);
    EXPECT_EQ((std::vector<std::string>{"100000000001", "100000000002", "100000000003"}), numbers);
    // found, dublicateAuctions and oldLoadedAuctions must agree with the summary line written to
    // the log.
    EXPECT_EQ(5, job.found);
    EXPECT_EQ(1, job.dublicateAuctions);
    EXPECT_EQ(1, job.oldLoadedAuctions);
    EXPECT_NE(std::string::npos, log.find("All=5\tTo Import=3\tOld imported=1\tdeleted=0\tDublicate=1"))
        << log;
    // One kept page for each of the five pages asked for.
    EXPECT_EQ(5u, job.keptPages.size());
}

TEST_F(MyEbayImportTest, FailureOnTheLastPageIsReportedAndTheLimitEndsEarly) {
    // With no watch or purchase flag, only the three pages of IMPORT_BIDS are asked for, and the
    // last of them answers "###FAIL".
    StandInBrowser browser({
        {kMy + "BidsContainer?ipp=100&offset=0&sortId=25", Container({{"100000000001", "A"}})},
        {kMy + "DidntWinContainer?ipp=100&offset=0&sortId=25", Container({{"100000000002", "B"}})},
        {kMy + "OffersContainer?ipp=100&offset=0&sortId=25", "###FAIL"},
    });
    CImportItems job;
    job.type = IMPORT_BIDS;
    job.user = "bob";
    std::string log;
    job.log = &log;
    CExec exec;
    EXPECT_EQ(0, exec.ImportWithBrowserProgram(job.type, &job, true, 0));
    // The failure text is followed by the address of the page that failed.
    EXPECT_NE(std::string::npos, log.find("Import failed ()\r\n" + kMy + "OffersContainer")) << log;
    EXPECT_EQ(2u, job.items.size());  // taken before the failure, still offered

    CImportItems limited;
    limited.type = IMPORT_BIDS;
    // A limit of 1 is reached after the first page's single item, so the two later pages are never
    // asked for.
    limited.limit = 1;
    exec.ImportWithBrowserProgram(limited.type, &limited, true, 0);
    EXPECT_EQ(1u, limited.items.size());
    // Three addresses come from the first import and one from the limited one: 3 + 1 = 4.
    EXPECT_EQ(4u, browser.Addresses().size());  // the limit stopped after the first page
}

TEST_F(MyEbayImportTest, TwoImportsNeverShareTheChannel) {
    StandInBrowser browser(
        {{kMy + "WatchListContainer?ipp=100&offset=0&sortId=25", Container({{"100000000001", "A"}})},
         {kMy + "PurchaseHistoryOrdersContainer?&ipp=100&offset=100", Container({{"100000000002", "B"}})}});
    // Each reply takes 100 ms, so the two imports overlap unless one waits for the other to finish
    // with the channel.
    browser.replyDelayMs = 100;
    CImportItems first, second;
    first.type = IMPORT_WATCH | IMPORT_PURCHASES;
    second.type = IMPORT_WATCH | IMPORT_PURCHASES;
    // Each thread has its own CExec, so only the shared channel name can keep the two imports
    // apart.
    std::thread a([&] {
        CExec exec;
        exec.ImportWithBrowserProgram(first.type, &first, true, 0);
    });
    std::thread b([&] {
        CExec exec;
        exec.ImportWithBrowserProgram(second.type, &second, true, 0);
    });
    a.join();
    b.join();
    EXPECT_EQ(2u, first.items.size());
    EXPECT_EQ(2u, second.items.size());
    // One conversation per import, each opened only after the previous one ended.
    EXPECT_EQ(2, browser.Conversations());
    // Each conversation read both of its pages before the other began.
    const auto addresses = browser.Addresses();
    ASSERT_EQ(4u, addresses.size());
    EXPECT_NE(std::string::npos, addresses[0].find("WatchList"));
    EXPECT_NE(std::string::npos, addresses[1].find("PurchaseHistory"));
    EXPECT_NE(std::string::npos, addresses[2].find("WatchList"));
    EXPECT_NE(std::string::npos, addresses[3].find("PurchaseHistory"));
}

TEST_F(MyEbayImportTest, CancelEndsTheWaitForAHeldPageAndNothingIsOffered) {
    using Clock = std::chrono::steady_clock;
    StandInBrowser browser(std::map<std::string, std::string>{
        {kMy + "WatchListContainer?ipp=100&offset=0&sortId=25", Container({{"100000000001", "Lens"}})}});
    // A 25 s delay holds the page far longer than the 1 s the test allows after cancelling.
    browser.replyDelayMs = 25000;
    RecordingDialogServices dialogs;
    SetDialogServices(&dialogs);
    ImportStatusText status;
    CImportItems job;
    job.type = IMPORT_WATCH;
    job.user = "bob";
    job.message = 1;
    job.progress = &status;
    std::atomic<bool> ended{false};
    std::thread run([&] {
        RunImport(job);
        ended = true;
    });
    const auto asked = Clock::now();
    // Waits for the import to ask for the page, so the cancel below arrives while the import waits
    // for the held reply.
    while (browser.Addresses().empty() && Clock::now() - asked < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(browser.Addresses().size(), 1u) << "the page was never asked for";

    // Cancel goes through the progress object given in job.progress, the same one the running
    // import watches.
    const auto cancelled = Clock::now();
    status.Cancel();
    while (!ended && Clock::now() - cancelled < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cancelled).count();
    run.join();
    // The time is measured up to the moment the import ended, not up to join.
    EXPECT_LE(took, 1000) << "the import went on waiting for the browser";
    const std::vector<std::string> calls = dialogs.Calls();
    // A cancelled import offers nothing: no confirmation dialog, no items in the job and nothing
    // added to the manager.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ConfirmImport"), 0);
    EXPECT_TRUE(job.items.empty());
    EXPECT_EQ(manager_.FindItem("100000000001"), nullptr);
    SetDialogServices(nullptr);
}
