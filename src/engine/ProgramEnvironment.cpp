#include "engine/ProgramEnvironment.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "core/AuctionItem.h"
#include "core/AuctionServices.h"
#include "core/Currency.h"
#include "core/EbayPages.h"
#include "core/DataFileFormat.h"
#include "core/DialogServices.h"
#include "core/DisplayFormats.h"
#include "core/Dump.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/Logs.h"
#include "core/PcClock.h"
#include "core/Sites.h"
#include "core/Syncronize.h"
#include "core/TimingStatistics.h"
#include "core/UserFile.h"
#include "core/Utilities.h"
#include "ebay/Http.h"
#include "engine/AuctionEngineBridge.h"
#include "engine/AuctionQueueAdapter.h"
#include "engine/Exec.h"
#include "engine/ExecWiring.h"
#include "platform/Clock.h"
#include "engine/HostSettings.h"
#include "engine/ImportScheduler.h"
#include "engine/ManagerAlerts.h"
#include "engine/ManagerAuctions.h"
#include "engine/ManagerQueue.h"
#include "engine/ManagerThread.h"
#include "engine/RequestDump.h"
#include "engine/WebSync.h"

namespace {

// Auction states whose snipe account is checked again on later cycles:
// outbid, high bidder, pending bid.
bool NeedsAccountCheck(int state) {
    return state == STATE_OUTBID || state == STATE_HIGH_BIDDER || state == STATE_PENDING_BID;
}

CSignInRecord* NewSignInRecord(CUsers* account) {
    auto* record = new CSignInRecord();
    record->account = account;
    record->ownedByRequest = 1;
    return record;
}

}  // namespace

ProgramEnvironment::ProgramEnvironment(const ProgramObjects& objects) : o_(objects) {
    if (o_.queue)
        adapter_ = std::make_unique<CAuctionQueueAdapter>(*o_.queue);
}

ProgramEnvironment::~ProgramEnvironment() {
    Uninstall();
    imports_.reset();
}

void ProgramEnvironment::Install() {
    if (o_.queue)
        SetManagerQueue(o_.queue);
    if (o_.auctions) {
        SetManagerAuctions(o_.auctions);
        o_.auctions->SetQueue(adapter_.get());
    }
    InstallExecServices();
    if (o_.useSystemClock)
        UseSystemClockService();
    if (o_.auctions) {
        CManagerAuctions* auctions = o_.auctions;
        SetPendingWebSnipeCounter([auctions] { return CountPendingBidAuctions(*auctions); });
    }
    if (o_.globals && o_.ebayTime)
        InstallAuctionServices(*o_.globals, *o_.ebayTime);
    if (CEbayTime* ebayTime = o_.ebayTime)
        SetDateReadingSink([ebayTime](int64_t second, uint64_t sent, uint64_t received) {
            NoteDateReading(*ebayTime, second, sent, received);
        });
    if (CManagerAlerts* alerts = o_.alerts) {
        GetAuctionServices().getAlertSetting = [alerts](int kind, const CAuctionItem* auction) {
            return alerts->GetAlertSetting(static_cast<unsigned>(kind), auction);
        };
        if (o_.auctions)
            o_.auctions->Hooks().buildAlert = [alerts](int kind, CAuctionItem* auction) {
                return alerts->BuildAlert(static_cast<unsigned>(kind), auction);
            };
    }
    SetEngineEnvironment(this);
    installed_ = true;
}

void ProgramEnvironment::Uninstall() {
    if (!installed_)
        return;
    installed_ = false;
    if (&GetEngineEnvironment() == this)
        SetEngineEnvironment(nullptr);
    ResetAuctionServices();
    if (o_.ebayTime)
        SetDateReadingSink({});
    RemoveExecServices();
    SetPendingWebSnipeCounter({});
    if (o_.useSystemClock)
        SetPcTimeSetter({});
    if (o_.auctions) {
        if (o_.alerts)
            o_.auctions->Hooks().buildAlert = nullptr;
        o_.auctions->SetQueue(nullptr);
        if (GetManagerAuctions() == o_.auctions)
            SetManagerAuctions(nullptr);
    }
    if (o_.queue && GetManagerQueue() == o_.queue)
        SetManagerQueue(nullptr);
}

// ---- start-up and shut-down ----

void ProgramEnvironment::HttpGlobalInit() {
    ::HttpGlobalInit();
}

void ProgramEnvironment::HttpGlobalCleanup() {
    ::HttpGlobalCleanup();
}

void ProgramEnvironment::DeleteOldTempFile() {
    if (o_.globals)
        ::DeleteOldTempFile(o_.globals->GetTempFolder());
}

void ProgramEnvironment::InitGlobals(qv::MessageTarget* mainWnd) {
    if (!o_.globals)
        return;
    o_.globals->Init(nullptr, mainWnd);
    if (o_.globals->workingThreads <= 0)
        o_.globals->workingThreads = kDefaultWorkingThreads;
    LoadHostSettings();
}

void ProgramEnvironment::InitLogs(qv::MessageTarget* logPane) {
    if (!o_.log)
        return;
    o_.log->Init(nullptr, logPane);
    WarnChangedHostSettings();
}

void ProgramEnvironment::InitAuctions(qv::MessageTarget* mainWnd, qv::MessageTarget* grid) {
    if (!o_.auctions)
        return;
    o_.auctions->Init(nullptr, mainWnd);
    o_.auctions->SetGridWnd(grid);
    o_.auctions->LoadSettings();
}

void ProgramEnvironment::LoadDataFile() {
    if (!o_.userFile)
        return;
    o_.userFile->Init(nullptr, nullptr);
    o_.userFile->Load(true, false);
}

namespace {

// Saves the alert settings with the program's other settings.
class AlertSettingsElement : public CBaseManager {
public:
    int LoadSettings() override { return 1; }
    int SaveSettings() override {
        CManagerAlerts* alerts = GetManagerAlerts();
        return alerts ? alerts->SaveSettings() : 1;
    }
};

}  // namespace

void ProgramEnvironment::InitAlerts(qv::MessageTarget* mainWnd) {
    if (!o_.alerts)
        return;
    o_.alerts->Init(nullptr, mainWnd);
    if (o_.globals)
        o_.globals->AddSettingsElement(std::make_unique<AlertSettingsElement>());
}

int ProgramEnvironment::StartAlerts() {
    return o_.alerts ? o_.alerts->Start() : 0;
}

void ProgramEnvironment::StopAlerts() {
    if (o_.alerts)
        o_.alerts->Stop();
}

bool ProgramEnvironment::WaitAlertsStopped(int64_t ms) {
    return !o_.alerts || o_.alerts->WaitStopped(ms);
}

// ---- settings ----

int ProgramEnvironment::WorkingThreads() {
    int n = o_.globals ? o_.globals->workingThreads.load() : kDefaultWorkingThreads;
    return n > 0 ? n : kDefaultWorkingThreads;
}

bool ProgramEnvironment::RefreshItemsOnStart() {
    return !o_.globals || o_.globals->refreshItemsOnStart != 0;
}

bool ProgramEnvironment::RandomizeRefreshTime() {
    return !o_.globals || o_.globals->randomizeRefreshTime != 0;
}

bool ProgramEnvironment::AutoDelete() {
    return o_.globals && o_.globals->autoDelete != 0;
}

int ProgramEnvironment::AutoUpdateDays() {
    return o_.globals ? o_.globals->autoUpdateDays.load() : 0;
}

bool ProgramEnvironment::AutoWebSync() {
    return o_.globals && o_.globals->autoWebSync != 0;
}

bool ProgramEnvironment::UseEBayTimeServer() {
    return !o_.globals || o_.globals->useEBayTimeServer != 0;
}

void ProgramEnvironment::RecordEngineStart(CTime when) {
    if (o_.globals)
        o_.globals->engineStartTime = when.GetTime();
}

int ProgramEnvironment::NextRequestCounter(int type) {
    return o_.globals ? o_.globals->NextRequestCounter(type, 0, true) : 0;
}

// ---- eBay clock ----

bool ProgramEnvironment::IsClockSynchronised() {
    return !o_.ebayTime || o_.ebayTime->IsSynchronized();
}

bool ProgramEnvironment::HasSyncTime() {
    return !o_.ebayTime || EbayIsTimeSet(o_.ebayTime->Get().ebay);
}

bool ProgramEnvironment::IsClockProvisional() {
    return o_.ebayTime && o_.ebayTime->IsProvisional();
}

CTime ProgramEnvironment::LastClockRequest() {
    return o_.ebayTime ? o_.ebayTime->Get().lastSync : CTime();
}

void ProgramEnvironment::StampClockRequest(CTime when) {
    if (o_.ebayTime)
        o_.ebayTime->SetLastSync(when);
}

void* ProgramEnvironment::EbayTimeObject() {
    return o_.ebayTime;
}

bool ProgramEnvironment::NeedResync(int64_t secondsToNextBid) {
    return o_.ebayTime && o_.ebayTime->NeedResync(secondsToNextBid);
}

bool ProgramEnvironment::TakeClockProbeTick(int64_t secondsToNextBid, uint64_t& tick) {
    // eBay's clock is narrowed once a bid is this close; the probe leaves far
    // enough ahead for a bid-only worker to be there to send it.
    constexpr int64_t kProbeBeforeBidSeconds = 360;
    constexpr uint64_t kProbeLeadMs = 200;
    if (!o_.ebayTime || secondsToNextBid >= kProbeBeforeBidSeconds)
        return false;
    return o_.ebayTime->TakeProbeTick(qv::GetClock().TickMs() + kProbeLeadMs, tick);
}

CTime ProgramEnvironment::EbayNow() {
    CTime now = CTime::GetCurrentTime();
    if (o_.ebayTime && o_.ebayTime->IsSynchronized())
        o_.ebayTime->GetEbayNow(now);
    return now;
}

void ProgramEnvironment::ForgetClockSync() {
    if (o_.ebayTime)
        o_.ebayTime->OnChange();
}

int ProgramEnvironment::LastClockDifference() {
    return o_.ebayTime ? o_.ebayTime->Get().lastDiff : 0;
}

// ---- auctions, accounts ----

std::vector<void*> ProgramEnvironment::SignInCheckObjects(bool firstCycle) {
    std::vector<void*> out;
    if (!o_.globals)
        return out;
    std::vector<std::string> snipeAccounts;
    if (!firstCycle && o_.auctions) {
        ScopedGlobalLock items(LOCK_ITEMS);
        if (!items)
            return out;
        for (CObject* object : o_.auctions->MainList()) {
            auto* a = static_cast<CAuctionItem*>(object);
            if (NeedsAccountCheck(a->state) && a->snipeAccount[0])
                snipeAccounts.push_back(a->snipeAccount.str());
        }
    }
    auto usersLock = o_.globals->LockUsers();
    for (auto& user : o_.globals->Users()) {
        if (user->password.empty())
            continue;
        bool qualifies =
            firstCycle ? user->signIn != 0
                       : std::any_of(snipeAccounts.begin(), snipeAccounts.end(), [&](const std::string& n) {
                             return strcasecmp(n.c_str(), user->userName.c_str()) == 0;
                         });
        if (qualifies)
            out.push_back(NewSignInRecord(user.get()));
    }
    return out;
}

std::string ProgramEnvironment::SignInAccountName(void* record) {
    auto* r = static_cast<CSignInRecord*>(record);
    if (r && r->account)
        return r->account->userName;
    if (r && r->auction) {
        ItemLockScope lock(r->auction, 1);
        return r->auction->snipeAccount.str();
    }
    return {};
}

CAuctionItem* ProgramEnvironment::SignInAuction(void* record) {
    auto* r = static_cast<CSignInRecord*>(record);
    return r ? r->auction : nullptr;
}

bool ProgramEnvironment::SignInRecordOwnedByRequest(void* record) {
    auto* r = static_cast<CSignInRecord*>(record);
    return r && r->ownedByRequest != 0;
}

void ProgramEnvironment::DeleteSignInRecord(void* record) {
    delete static_cast<CSignInRecord*>(record);
}

void ProgramEnvironment::SaveCurrencyRates() {
    ::SaveCurrencyRates();
}

void ProgramEnvironment::RefreshAllOnStart(int source) {
    if (o_.auctions)
        o_.auctions->RefreshAll(source, nullptr, true);
}

void ProgramEnvironment::RescheduleAllRefreshes() {
    if (o_.auctions)
        o_.auctions->RescheduleRefresh(nullptr);
}

void ProgramEnvironment::RunScan(EngineCycleState& state) {
    if (o_.auctions)
        RunAuctionScan(*o_.auctions, tick_, state);
}

bool ProgramEnvironment::ListStable() {
    return !o_.auctions || o_.auctions->IsListStable();
}

void ProgramEnvironment::DeletionSweeps(bool sweepDeleted, bool deleteOld) {
    if (o_.auctions)
        RunDeletionSweeps(*o_.auctions, sweepDeleted, deleteOld);
}

void ProgramEnvironment::UpdateItemStatus(CAuctionItem* auction, int source) {
    if (!o_.auctions || !auction)
        return;
    int base;
    {
        ItemLockScope lock(auction, 1);
        base = auction->listingStatus;
    }
    o_.auctions->UpdateItemStatus(auction, true, true, base, source, true);
}

void ProgramEnvironment::SaveSettingsAll() {
    if (o_.globals)
        o_.globals->SaveSettingsAll(true, true);
}

// ---- data file ----

int64_t ProgramEnvironment::SecondsSinceLastSave() {
    return o_.userFile ? CTime::GetCurrentTime() - o_.userFile->lastSave : 0;
}

bool ProgramEnvironment::TakeDueChangesSave() {
    return o_.auctions && o_.userFile && o_.auctions->PendingSave().TakeDue();
}

int ProgramEnvironment::SaveDataFile(int force, int makeBackup) {
    return o_.userFile ? o_.userFile->Save(force != 0, makeBackup != 0) : 0;
}

std::string ProgramEnvironment::DataFilePath() {
    return o_.userFile ? o_.userFile->GetPath() : std::string();
}

int ProgramEnvironment::NewDataFile(const std::string& path) {
    return o_.userFile ? o_.userFile->NewFile(path) : 0;
}

int ProgramEnvironment::OpenDataFile(const std::string& path) {
    return o_.userFile ? o_.userFile->OpenFile(path) : 0;
}

int ProgramEnvironment::SaveDataFileAs(const std::string& path) {
    return o_.userFile ? o_.userFile->SaveAs(path) : 0;
}

const CQVArray* ProgramEnvironment::CurrentAuctions() {
    return o_.auctions ? &o_.auctions->MainList() : nullptr;
}

int ProgramEnvironment::ListBackUps(CQVArray& out, bool anyName, bool manual) {
    return o_.userFile ? o_.userFile->ListBackUps(out, anyName, manual) : 0;
}

std::string ProgramEnvironment::BackupFolder(bool manual) {
    return o_.userFile ? o_.userFile->BackupFolder(manual).string() : std::string();
}

int ProgramEnvironment::RestoreBackUp(const std::string& backupPath) {
    if (!o_.userFile)
        return 0;
    const int result = o_.userFile->RestoreBackUp(backupPath);
    // The restored auctions are written into the current data file at the next save.
    o_.userFile->MarkModified();
    return result;
}

void ProgramEnvironment::MakeBackUp() {
    if (o_.userFile)
        o_.userFile->MakeBackUp(false, false);
}

std::string ProgramEnvironment::AuctionLine(CAuctionItem* auction) {
    std::string line;
    if (!auction)
        return line;
    ItemLockScope lock(auction, 1);
    FormatAuctionLine(line, *auction, false);
    return line;
}

// ---- logs, timing ----

int64_t ProgramEnvironment::AddLogItem(const RequestLogEntry& entry) {
    if (!o_.log)
        return 0;
    CLogItem item;
    FillLogItem(&item, entry.kind, entry.subKind, entry.auction, entry.thread, entry.icon, entry.flags, "%s",
                entry.text.c_str());
    // Read before adding: a clear in between only makes the status skipped.
    const uint64_t clears = o_.log->ClearCount();
    std::shared_ptr<CLogItem> stored = o_.log->AddSharedEntry(&item, true);
    if (!stored)
        return 0;
    std::lock_guard<std::mutex> guard(entriesMutex_);
    entries_[++nextEntryId_] = StartEntry{stored, clears};
    return nextEntryId_;
}

void ProgramEnvironment::PostThreadStatus(int64_t entryId, const std::string& status, int result) {
    StartEntry entry;
    {
        std::lock_guard<std::mutex> guard(entriesMutex_);
        auto found = entries_.find(entryId);
        if (found == entries_.end())
            return;
        entry = found->second;
        entries_.erase(found);
    }
    if (!o_.log)
        return;
    // The entry is written only while it is still in the log: clearing the
    // log while the request ran deleted it.
    ScopedGlobalLock logLock(LOCK_LOG);
    if (!logLock)
        return;
    if (o_.log->ClearCount() != entry.clears)
        return;
    std::shared_ptr<CLogItem> item = entry.item.lock();
    if (!item)
        return;
    ::PostThreadStatus(o_.log, item.get(), result, "%s", status.c_str());
}

void ProgramEnvironment::RecordTiming(int type, uint32_t elapsedMs) {
    ::RecordTiming(GetTimingStatistics(), type, static_cast<int>(elapsedMs), true, LastClockDifference());
}

// ---- diagnostics ----

std::vector<std::string> ProgramEnvironment::KnownSecrets() {
    std::vector<std::string> secrets;
    if (!o_.globals)
        return secrets;
    {
        auto usersLock = o_.globals->LockUsers();
        for (auto& user : o_.globals->Users())
                if (!user->password.empty())
                    secrets.push_back(user->password);
    }
    std::string mailPassword = o_.globals->GetText(&CGlobals::eMailPass_);
    if (!mailPassword.empty())
        secrets.push_back(mailPassword);
    return secrets;
}

std::unique_ptr<IRequestExecutor> ProgramEnvironment::MakeExecutor(int workerIndex) {
    return std::make_unique<DumpingExecutor>(workerIndex);
}

void ProgramEnvironment::WriteDiagnosticZip(const RequestDumpInfo& info) {
    RequestDump own;
    RequestDump* dump = CurrentRequestDump();
    if (!dump)
        dump = &own;
    CDump& d = dump->Dump();
    d.requestType = info.type;
    d.SetError(info.result);
    if (info.auction) {
        char time[32];
        std::snprintf(time, sizeof time, "time=%u\r\n", static_cast<unsigned>(info.elapsedMs));
        d.headerText += time + AuctionLine(info.auction) + "\r\n";
    }
    if (!info.requestText.empty())
        d.AddItem(nullptr)->header = info.requestText;
    dump->SetSecrets(KnownSecrets());
    dump->Write(info.name.c_str());
    d.Clear(false);
}

// ---- the auction records' services ----

std::string ShippingUserText(CGlobals& globals, const CAuctionItem* auction) {
    int country = globals.shipCountry;
    std::string zip = globals.GetText(&CGlobals::shipZipCode_);
    if (auction && auction->snipeAccount[0] != '\0') {
        CUsers* account = globals.FindUser(std::string(std::string_view(auction->snipeAccount)), false, {});
        if (account && account->ownShipping) {
            country = account->country;
            zip = account->zip;
        }
    }
    return GetCountryName(country) + " " + zip;
}

void NoteDateReading(CEbayTime& ebayTime, int64_t ebaySecond, uint64_t sentTick, uint64_t receivedTick) {
    if (ebayTime.AddSecondReading(ebaySecond, sentTick, receivedTick) != EbayClockOffset::Reading::Refused)
        return;
    if (GetManagerLog())
        WriteLog(LOG_ERRORS, 0, nullptr, 0, 0, 0,
                 "eBay's clock in an answer's Date header is more than a minute off the one kept; "
                 "the kept one stays");
}

void InstallAuctionServices(CGlobals& globals, CEbayTime& ebayTime) {
    AuctionServices& s = GetAuctionServices();
    s.isLoading = [] { return CUserFile::IsLoading(); };
    s.openEbayPage = [](CAuctionItem* auction, int kind, int arg) { OpenEbayPage(auction, kind, arg); };
    s.getEbayNow = [&ebayTime](CTime* now) {
        if (!ebayTime.IsSynchronized())
            return false;
        CTime t;
        ebayTime.GetEbayNow(t);
        if (now)
            *now = t;
        return true;
    };
    s.bidReleaseTick = [&ebayTime](CTime moment, uint64_t* tick) {
        return tick && ebayTime.EbayMsToTick(moment.GetTime() * 1000, *tick);
    };
    s.groupName = [](int groupId) {
        GroupValues group;
        return GetGroupManager().GetValues(groupId, &group) ? group.name : std::string();
    };
    s.commErrorText = [](int code) {
        char text[512];
        return std::string(FormatCommErrorText(code, text, sizeof text));
    };
    s.itemRefreshInterval = [](const CAuctionItem* auction) { return GetItemRefreshInterval(auction); };
    s.refreshItemsOnStart = [&globals] { return globals.refreshItemsOnStart != 0; };
    s.preferredSiteDomain = [&globals] { return globals.GetSiteDomainFlag(-1); };
    s.pictureFolder = [&globals] { return globals.GetItemDataFolder(); };
    s.currencyPrefix = [](int currencyId) {
        CurrencyEntry* currency = FindCurrency(currencyId);
        return std::string(currency && currency->prefix ? currency->prefix : "");
    };
    s.timeLeftText = [&ebayTime](CTime endTime) {
        char text[128];
        return std::string(ebayTime.FormatTimeLeft(text, sizeof text, endTime, true, 0));
    };
    // The end time in the user's zone (or on the computer's clock), in the user's patterns.
    s.endDateText = [&ebayTime](CTime endTime) {
        char text[128];
        const CTime shown = ebayTime.ToDisplayTime(endTime);
        return std::string(FormatDateTimeText(&shown, true, text, sizeof text, nullptr));
    };
    s.shippingMoneyText = [](const CAuctionItem* auction, int flags) {
        char text[128];
        return std::string(FormatItemMoney(6, auction, text, sizeof text, flags != 0));
    };
    s.userText = [&globals](const CAuctionItem* auction) { return ShippingUserText(globals, auction); };
}
