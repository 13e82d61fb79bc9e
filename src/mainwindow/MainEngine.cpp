/*
 * Adapts the program's globals to the IMainEngine interface that the main window uses.
 * ProgramEngine holds a reference to ProgramGlobals and forwards each call to its main object, its
 * auction manager or its data file. Reads and changes of the auction list run under the LOCK_ITEMS
 * global lock. Init builds the start report from the early report given at construction plus the
 * check of the loaded data file. MakeProgramEngine builds the engine; the base-class backup and
 * refresh-settings methods go through UserFile() and Auctions() and handle a null result.
 */
#include "mainwindow/MainEngine.h"

#include "core/AuctionItem.h"
#include "core/QVArray.h"
#include "core/Syncronize.h"
#include "core/UserFile.h"
#include "engine/ImportRun.h"
#include "engine/ManagerAuctions.h"
#include "engine/ProgramGlobals.h"
#include "engine/QVMain.h"
#include "mainwindow/StartFiles.h"

namespace {

// The import of a list page handed over: a search import with its progress
// and confirmation windows; returns the number of auctions added.
int ImportHandedOverPage(qv::MessageTarget* window, const ExternalCommandRecord& record) {
    // The job lives only for this call: PrepareBrowserImport fills it from the handed-over record,
    // RunImport runs it, and only its count of added auctions is kept.
    CImportItems job;
    PrepareBrowserImport(job, window, record, nullptr);
    RunImport(job);
    return static_cast<int>(job.addedAuctions);
}

// Open auctions with a bid: outbid, high bidder, pending bid.
constexpr int kOpenWithBidFilter = 33;

class ProgramEngine : public IMainEngine {
public:
    ProgramEngine(ProgramGlobals& globals, const std::string& earlyReport)
        : g_(globals), report_(earlyReport) {}

    int Init(qv::MessageTarget* mainWnd, qv::MessageTarget* logPane, qv::MessageTarget* grid) override {
        // An environment is installed only when none exists, so one set up before Init is kept.
        if (!g_.environment)
            g_.InstallEnvironment();
        const int result = g_.main->QVInit(mainWnd, logPane, grid);
        // The data file is checked only after QVInit succeeded (0); its findings are appended to
        // the early report, so StartReport covers both.
        if (result == 0)
            report_ += CheckLoadedDataFile(*g_.userFile);
        return result;
    }
    std::string Problem() const override { return g_.main->StartProblem(); }
    std::string StartReport() const override {
        // With nothing to report the heading is left out too, so callers can test for an empty
        // text.
        if (report_.empty())
            return {};
        return "Quorvane could not read everything at start and uses defaults for what it could not read:\n" +
               report_;
    }
    int Start() override { return g_.main->Start(); }
    void Exit() override { g_.main->QVExit(); }
    int Save(const char* reason) override { return g_.main->SaveQVFile(nullptr, 0, true, 1, reason); }
    void SaveSoon(const char* reason) override { g_.main->SaveSoon(true, reason); }

    OpenBidCounts CountOpenBids() override {
        OpenBidCounts counts;
        ScopedGlobalLock lock(LOCK_ITEMS);
        CQVArray selected(false);
        // Filter 33 picks the open auctions with a bid; SelectItems also fills the web-snipe and
        // unsynced counts, and selected's size gives the third count.
        g_.auctions->SelectItems(selected, kOpenWithBidFilter, 0, 0, nullptr, false, &counts.webSnipes,
                                 &counts.unsynced);
        counts.selected = selected.GetSize();
        return counts;
    }

    std::string ClockText() override {
        char text[256];
        return CQVMain::GetClockStatusText(text, sizeof text);
    }
    std::string CountdownText() override {
        std::string text;
        g_.auctions->GetRefreshCountdownText("", text);
        return text;
    }

    bool AddAuctionFromText(const std::string& text, bool fromOtherInstance, qv::MessageTarget* grid,
                            int bidGroup) override {
        return g_.main->AddAuctionFromText(text, 0, bidGroup, grid, true, fromOtherInstance) != 0;
    }
    // Called on the window's thread: the import's progress dialog fetches the
    // pages on its own worker while the window keeps painting, and the user
    // confirms what is added.
    int ImportListPage(qv::MessageTarget* window, const ExternalCommandRecord& record) override {
        const int added = ImportHandedOverPage(window, record);
        // The notification is posted only when there is a window, with the added count as lParam;
        // the method returns 1 whatever that count is.
        if (window)
            window->PostMessage(MSG_ENGINE_NOTIFY, EN_LIST_IMPORT_DONE, added);
        return 1;
    }

    int64_t NextSnipe(const std::vector<std::string>& excluded, int64_t* bidMoment,
                      std::string* item) override {
        ScopedGlobalLock lock(LOCK_ITEMS);
        CQVArray exclude(false);
        for (const std::string& number : excluded)
            if (CAuctionItem* a = g_.auctions->FindItem(number.c_str()))
                exclude.Add(a);
        CTime moment;
        CAuctionItem* next = nullptr;
        const int64_t seconds = g_.auctions->GetNextSnipeTime(&exclude, &moment, &next);
        *bidMoment = next ? moment.GetTime() : 0;
        *item = next ? next->itemNumber.str() : std::string();
        return next ? seconds : 0;
    }

    void RefreshItem(const std::string& itemNumber) override {
        ScopedGlobalLock lock(LOCK_ITEMS);
        CAuctionItem* a = g_.auctions->FindItem(itemNumber.c_str());
        // An item that is no longer loaded queues nothing.
        if (!a)
            return;
        CQVArray one(false);
        one.Add(a);
        g_.auctions->QueueRefresh(0, one, 0, 0, false, 0, 60);
    }

    void RefreshAll() override { g_.auctions->RefreshAll(0, nullptr, true); }
    void OnSystemTimeChange() override { g_.main->OnSystemTimeChange(); }
    CManagerAuctions* Auctions() override { return g_.auctions.get(); }
    CUserFile* UserFile() override { return g_.userFile.get(); }

    int LoadDataFileKeepingName(const std::string& path) override {
        static const CQVArray kNoAuctions;
        CUserFile& file = *g_.userFile;
        // The lambda maps LoadFrom's 0 to 1 and anything else to 0; MarkModified runs even when
        // the load failed.
        const int loaded = g_.main->ReplaceDataFile(kNoAuctions, [&file, &path] {
            const int result = file.LoadFrom(path, true);
            // Only this data file is written from now on: it takes the auctions.
            file.MarkModified();
            return result == 0 ? 1 : 0;
        });
        // A result of 0 from ReplaceDataFile becomes -1, the interface's "not loaded".
        if (loaded == 0)
            return -1;
        // The count is read under the lock, after the replacement has ended.
        ScopedGlobalLock lock(LOCK_ITEMS);
        return g_.auctions->GetCount();
    }

private:
    ProgramGlobals& g_;
    std::string report_;
};

}  // namespace

bool IMainEngine::MakeBackUp(bool force, bool manual) {
    CUserFile* file = UserFile();
    // Without a data file the backup counts as done (true), so callers do not report a failure.
    return !file || file->MakeBackUp(force, manual);
}

void IMainEngine::OnRefreshSettingsChanged() {
    // Without an auction list there is nothing to tell, and the call does nothing.
    if (CManagerAuctions* auctions = Auctions())
        auctions->OnRefreshSettingsChanged();
}

std::unique_ptr<IMainEngine> MakeProgramEngine(ProgramGlobals& globals, const std::string& earlyReport) {
    return std::make_unique<ProgramEngine>(globals, earlyReport);
}
