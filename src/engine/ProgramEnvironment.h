#pragma once
// The program's engine environment: connects the engine controller and the
// workers to the real settings, eBay clock, auction manager, data file, logs
// and request queue, and the auction records' services to the settings and
// the clock. Headless: windows reach it only through message targets.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/AuctionTickState.h"
#include "engine/EngineEnvironment.h"

class CAuctionQueueAdapter;
class ImportScheduler;
class CEbayTime;
class CGlobals;
class CLogItem;
class CManagerAlerts;
class CManagerAuctions;
class CManagerLog;
class CManagerQueue;
class CUserFile;

// The program's long-lived objects the engine works with. The data file and
// the event log may be missing (their steps then do nothing).
struct ProgramObjects {
    CGlobals* globals = nullptr;
    CEbayTime* ebayTime = nullptr;
    CManagerAuctions* auctions = nullptr;
    CManagerQueue* queue = nullptr;
    CUserFile* userFile = nullptr;
    CManagerLog* log = nullptr;
    CManagerAlerts* alerts = nullptr;
    // Set the computer's clock through the system's time service (the
    // program; tests leave it off so the clock is never touched).
    bool useSystemClock = false;
};

class ProgramEnvironment : public EngineEnvironment {
public:
    explicit ProgramEnvironment(const ProgramObjects& objects);
    ~ProgramEnvironment() override;
    ProgramEnvironment(const ProgramEnvironment&) = delete;
    ProgramEnvironment& operator=(const ProgramEnvironment&) = delete;

    // Makes this the engine's environment: the program's queue and auction
    // manager, the manager's requests into the queue, the executor's page
    // readers and the auction records' services. Before the engine starts.
    void Install();
    // Undoes Install (the destructor does it too).
    void Uninstall();

    // ---- start-up and shut-down ----
    void HttpGlobalInit() override;
    void HttpGlobalCleanup() override;
    void DeleteOldTempFile() override;
    void InitGlobals(qv::MessageTarget* mainWnd) override;
    void InitLogs(qv::MessageTarget* logPane) override;
    void InitAuctions(qv::MessageTarget* mainWnd, qv::MessageTarget* grid) override;
    void LoadDataFile() override;
    void InitAlerts(qv::MessageTarget* mainWnd) override;
    int StartAlerts() override;
    void StopAlerts() override;
    bool WaitAlertsStopped(int64_t ms) override;

    // ---- settings ----
    int WorkingThreads() override;
    bool RefreshItemsOnStart() override;
    bool RandomizeRefreshTime() override;
    bool AutoDelete() override;
    int AutoUpdateDays() override;
    bool AutoWebSync() override;
    bool UseEBayTimeServer() override;
    void RecordEngineStart(CTime when) override;
    int NextRequestCounter(int type) override;

    // ---- eBay clock ----
    bool IsClockSynchronised() override;
    bool HasSyncTime() override;
    bool IsClockProvisional() override;
    CTime LastClockRequest() override;
    void StampClockRequest(CTime when) override;
    void* EbayTimeObject() override;
    bool NeedResync(int64_t secondsToNextBid) override;
    bool TakeClockProbeTick(int64_t secondsToNextBid, uint64_t& tick) override;
    CTime EbayNow() override;
    void ForgetClockSync() override;
    int LastClockDifference() override;

    // ---- auctions, accounts ----
    std::vector<void*> SignInCheckObjects(bool firstCycle) override;
    std::string SignInAccountName(void* record) override;
    CAuctionItem* SignInAuction(void* record) override;
    bool SignInRecordOwnedByRequest(void* record) override;
    void DeleteSignInRecord(void* record) override;
    void SaveCurrencyRates() override;
    void RefreshAllOnStart(int source) override;
    void RescheduleAllRefreshes() override;
    void RunScan(EngineCycleState& state) override;
    bool ListStable() override;
    void DeletionSweeps(bool sweepDeleted, bool deleteOld) override;
    void UpdateItemStatus(CAuctionItem* auction, int source) override;
    void SaveSettingsAll() override;
    // The scheduled imports; a due one runs on the import thread (ImportSchedule.cpp).
    std::vector<ScheduledImportView> ScheduledImports() override;
    void AutoImport(void* job, int source) override;
    bool StopImports(int64_t ms) override;
    void SaveImportLists() override;
    ImportScheduler& Imports();

    // ---- data file ----
    int64_t SecondsSinceLastSave() override;
    bool TakeDueChangesSave() override;
    int SaveDataFile(int force, int makeBackup) override;
    std::string DataFilePath() override;
    int NewDataFile(const std::string& path) override;
    int OpenDataFile(const std::string& path) override;
    int SaveDataFileAs(const std::string& path) override;
    const CQVArray* CurrentAuctions() override;
    int ListBackUps(CQVArray& out, bool anyName, bool manual) override;
    std::string BackupFolder(bool manual) override;
    int RestoreBackUp(const std::string& backupPath) override;
    void MakeBackUp() override;
    std::string AuctionLine(CAuctionItem* auction) override;

    // ---- logs, timing ----
    int64_t AddLogItem(const RequestLogEntry& entry) override;
    void PostThreadStatus(int64_t entryId, const std::string& status, int result) override;
    void RecordTiming(int type, uint32_t elapsedMs) override;
    void WriteDiagnosticZip(const RequestDumpInfo& dump) override;
    std::unique_ptr<IRequestExecutor> MakeExecutor(int workerIndex) override;
    // The passwords a diagnostic archive must never show (the accounts' and the e-mail login's).
    std::vector<std::string> KnownSecrets();

private:
    ProgramObjects o_;
    std::unique_ptr<ImportScheduler> imports_;
    std::unique_ptr<CAuctionQueueAdapter> adapter_;
    bool installed_ = false;
    // The engine thread's scan state, reused every cycle.
    AuctionTickState tick_;
    // Start entries of running requests, by the id handed to the worker, with
    // the log's clear count when they were added; the log may drop an entry
    // while its request runs.
    struct StartEntry {
        std::weak_ptr<CLogItem> item;
        uint64_t clears = 0;
    };
    std::mutex entriesMutex_;
    std::map<int64_t, StartEntry> entries_;
    int64_t nextEntryId_ = 0;
};

// Takes eBay's second from an answer's Date header; a reading refused for
// jumping is logged the first time.
void NoteDateReading(CEbayTime& ebayTime, int64_t ebaySecond, uint64_t sentTick, uint64_t receivedTick);
// Points the auction records' services at the program's settings, eBay clock,
// data file and bid groups. Entries without a subsystem behind them yet keep
// their defaults.
void InstallAuctionServices(CGlobals& globals, CEbayTime& ebayTime);
// "<country> <ZIP>" of the auction's snipe account when it ships on its own
// settings, else of the program's shipping settings.
std::string ShippingUserText(CGlobals& globals, const CAuctionItem* auction);
