#pragma once
// What the engine controller and the worker threads need from the rest of the
// program: settings, the eBay clock, the auction manager and its scan, the data
// file, logs, diagnostics, sign-in records and the executor. The program wires
// the real objects in; every entry has a headless default so the engine runs
// (and is tested) on its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Time.h"
#include "platform/MessageTarget.h"

class CAuctionItem;
class CQVArray;

// Runs one request's operation; one per worker thread.
class IRequestExecutor {
public:
    virtual ~IRequestExecutor() = default;
    virtual int ExecuteCommand(qv::MessageTarget* window, int type, void* object, int source, int argument1,
                               int argument2) = 0;
};

// One entry of the event log, as the workers fill it.
struct RequestLogEntry {
    int kind =
        0;  // 1 Bid Changes, 4 Communication Errors, 8 Refresh Items, 16 System Events, 32 Image Requests
    int subKind = 0;  // the request type
    CAuctionItem* auction = nullptr;
    int thread = -1;
    int icon = -1;
    int flags = 0;  // the request's Source
    std::string text;
};

// The facts the diagnostic archive of one request is named and filled from.
struct RequestDumpInfo {
    std::string name;
    int result = 0;
    int type = 0;
    CAuctionItem* auction = nullptr;
    uint32_t elapsedMs = 0;
    std::string requestText;  // the request's own diagnostic text
};

// One scheduled import as the engine cycle sees it.
struct ScheduledImportView {
    void* job = nullptr;
    int timeHour = 0;
    int timeMinute = 0;
    bool importOnStart = false;
    CTime lastRun;
};

// The engine cycle's scan: in = times and counters, out = what the scan found.
struct EngineCycleState {
    int cycleCount = 0;
    int rescan = 0;
    CTime ebayNow;
    CTime localNow;
    qv::MessageTarget* mainWnd = nullptr;
    qv::MessageTarget* grid = nullptr;
    int64_t secondsToNextBid = 21600000;  // 21600000 when there is no snipe
    int activeSnipes = 0;
};

class EngineEnvironment {
public:
    virtual ~EngineEnvironment() = default;

    // ---- start-up and shut-down of the other subsystems ----
    virtual void HttpGlobalInit() {}
    virtual void HttpGlobalCleanup() {}
    virtual void DeleteOldTempFile() {}
    virtual void InitGlobals(qv::MessageTarget* mainWnd) {}
    virtual void InitLogs(qv::MessageTarget* logPane) {}
    virtual void InitAuctions(qv::MessageTarget* mainWnd, qv::MessageTarget* grid) {}
    virtual void LoadDataFile() {}
    virtual void InitAlerts(qv::MessageTarget* mainWnd) {}
    virtual int OnConvert() { return 0; }
    virtual int StartAlerts() { return 0; }
    // Stops the alert thread within its grace time.
    virtual void StopAlerts() {}
    // After StopAlerts: waits up to ms for an alert thread that outlived its
    // grace time; true when it no longer runs.
    virtual bool WaitAlertsStopped(int64_t ms) { return true; }

    // ---- settings ----
    virtual int WorkingThreads() { return 4; }
    virtual bool RefreshItemsOnStart() { return true; }
    virtual bool RandomizeRefreshTime() { return true; }
    virtual bool AutoDelete() { return false; }
    virtual int AutoUpdateDays() { return 0; }
    virtual bool AutoWebSync() { return false; }
    virtual bool UseEBayTimeServer() { return true; }
    virtual void RecordEngineStart(CTime when) {}
    // Next value (0-5) of the per-type diagnostic counter.
    virtual int NextRequestCounter(int type) { return 0; }

    // ---- eBay clock ----
    virtual bool IsClockSynchronised() { return true; }
    virtual bool HasSyncTime() { return true; }
    // eBay's clock rests on an answer's Date header, not on the official time.
    virtual bool IsClockProvisional() { return false; }
    virtual CTime LastClockRequest() { return CTime(); }
    virtual void StampClockRequest(CTime when) {}
    virtual void* EbayTimeObject() { return nullptr; }
    virtual bool NeedResync(int64_t secondsToNextBid) { return false; }
    // When (tick) a probe of eBay's clock should leave; false when none is wanted now.
    virtual bool TakeClockProbeTick(int64_t secondsToNextBid, uint64_t& tick) { return false; }
    virtual CTime EbayNow() { return CTime::GetCurrentTime(); }
    virtual void ForgetClockSync() {}
    // The last measured difference between the computer's clock and eBay's, seconds.
    virtual int LastClockDifference() { return 0; }

    // ---- auctions, accounts, lists ----
    // Sign-in records (owned by the request they are given to) for the accounts
    // to check: on the first cycle every account with a password and its sign-in
    // flag, later those bidding on an outbid, high-bid or pending auction.
    virtual std::vector<void*> SignInCheckObjects(bool firstCycle) { return {}; }
    virtual std::string SignInAccountName(void* record) { return {}; }
    virtual CAuctionItem* SignInAuction(void* record) { return nullptr; }
    virtual bool SignInRecordOwnedByRequest(void* record) { return false; }
    virtual void DeleteSignInRecord(void* record) {}
    virtual void SaveCurrencyRates() {}
    virtual void RefreshAllOnStart(int source) {}
    virtual void RescheduleAllRefreshes() {}
    virtual void RunScan(EngineCycleState& state) {}
    virtual bool ListStable() { return true; }
    virtual void DeletionSweeps(bool sweepDeleted, bool deleteOld) {}
    virtual void UpdateItemStatus(CAuctionItem* auction, int source) {}
    virtual std::vector<ScheduledImportView> ScheduledImports() { return {}; }
    virtual void AutoImport(void* job, int source) {}
    // Cancels a scheduled import still running and waits up to ms for it;
    // true when none runs. Called only while the engine thread is not running.
    virtual bool StopImports(int64_t ms) { return true; }
    // Saves the favourites and the scheduled imports (the caller holds the lists lock).
    virtual void SaveImportLists() {}
    virtual void SaveSettingsAll() {}

    // ---- data file ----
    virtual int64_t SecondsSinceLastSave() { return 0; }
    // True (once) when changes the user or an import made are due to be saved.
    virtual bool TakeDueChangesSave() { return false; }
    virtual int SaveDataFile(int force, int makeBackup) { return 0; }
    virtual std::string DataFilePath() { return {}; }
    // File New / File Open after the current file was saved: an empty data
    // file at the path, or the file at the path loaded (backed up first).
    virtual int NewDataFile(const std::string& path) { return 0; }
    virtual int OpenDataFile(const std::string& path) { return 0; }
    virtual int SaveDataFileAs(const std::string& path) { return 0; }
    // The auctions of the open data file (null when there are none).
    virtual const CQVArray* CurrentAuctions() { return nullptr; }
    virtual void MakeBackUp() {}
    // The data file's backups (manual or automatic; every file or only the
    // current data file's), newest first, appended to out (the caller owns them).
    virtual int ListBackUps(CQVArray& out, bool anyName, bool manual) { return 0; }
    virtual std::string BackupFolder(bool manual) { return {}; }
    // Replaces the auctions in memory by the backup's; the data file keeps its
    // path and is written at the next save. The data file's result.
    virtual int RestoreBackUp(const std::string& backupPath) { return 0; }
    // The auction's data-file line without secrets, for diagnostics.
    virtual std::string AuctionLine(CAuctionItem* auction) { return {}; }

    // ---- logs, timing, diagnostics ----
    // Adds an entry with notification; returns its id (0 when not added).
    virtual int64_t AddLogItem(const RequestLogEntry& entry) { return 0; }
    virtual void PostThreadStatus(int64_t entryId, const std::string& status, int result) {}
    virtual void RecordTiming(int type, uint32_t elapsedMs) {}
    virtual void WriteDiagnosticZip(const RequestDumpInfo& dump) {}
    // Gives the memory the allocator holds free back to the system.
    virtual void ReturnFreeMemory();

    // ---- executor ----
    virtual std::unique_ptr<IRequestExecutor> MakeExecutor(int workerIndex);
};

// The program's environment; never null (a headless default until one is set).
EngineEnvironment& GetEngineEnvironment();
// Installs an environment (null puts back the headless default). The caller keeps ownership.
void SetEngineEnvironment(EngineEnvironment* environment);

// Program-wide "needs saving" flags of the favourites/scheduled imports and of the settings.
void SetListsChanged(int value, bool lock);
void SetSettingsChanged(int value, bool lock);
int GetListsChanged();
int GetSettingsChanged();
