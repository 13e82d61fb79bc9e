// The run of a list import and its confirmation step.
#include "engine/ImportRun.h"

#include <cstdio>
#include <cstring>

#include "core/AuctionItem.h"
#include "core/DialogServices.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "core/Syncronize.h"
#include "core/ZipArchiveWriter.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/Http.h"
#include "ebay/TextUtil.h"
#include "engine/AddAuctions.h"
#include "engine/Exec.h"
#include "engine/ManagerAuctions.h"
#include "engine/QVMain.h"
#include "engine/RequestDump.h"
#include "platform/EbayAddress.h"

namespace {

// The seller id replaces "%s". The import-search address keeps "%s" as it is.
constexpr const char* kSellerPath = "/sch/%s/m.html?_ipg&_from&_nkw&_armrs=1&_sop=12";

// Names the dump file; any type other than seller or search is named "ImportMyEbay".
const char* DumpName(int type) {
    if (type == IMPORT_SELLER)
        return "ImportSeller";
    if (type == IMPORT_SEARCH)
        return "ImportSearch";
    return "ImportMyEbay";
}

}  // namespace

void ImportStatusText::SetText(const std::string& text) {
    std::lock_guard lock(mutex_);
    text_ = text;
}

// A cancel that came before this transfer was registered stops it at once. Passing nullptr
// unregisters it, so a later Cancel touches no finished request.
void ImportStatusText::WatchTransfer(std::atomic<int>* stop) {
    std::lock_guard lock(mutex_);
    transferStop_ = stop;
    if (stop && cancel_)
        *stop = 1;
}

// cancel_ stays set, so every transfer registered afterwards is stopped as soon as it is watched.
void ImportStatusText::Cancel() {
    std::lock_guard lock(mutex_);
    cancel_ = true;
    if (transferStop_)
        *transferStop_ = 1;
}

std::string ImportStatusText::Text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

bool IsEbayPageAddress(const std::string& address) {
    const std::string scheme = ebay::AsciiLower(address.substr(0, 8));
    if (scheme.rfind("https://", 0) != 0 && scheme.rfind("http://", 0) != 0)
        return false;
    const std::string host = qv::AddressHost(address);
    return !host.empty() && IsEbayHost(host, GetHttpSettings().ebayDomains);
}

// A snapshot taken under the items lock. Auctions added or deleted later are not seen. A null
// manager gives an empty index, in which every number is new.
AuctionNumberIndex::AuctionNumberIndex(CManagerAuctions* manager) {
    if (!manager)
        return;
    ScopedGlobalLock lock(LOCK_ITEMS);
    main_.reserve(static_cast<size_t>(manager->MainList().GetSize()));
    for (CObject* o : manager->MainList()) main_.insert(static_cast<CAuctionItem*>(o)->itemNumber.str());
    for (CObject* o : manager->DeletedList())
        deleted_.insert(static_cast<CAuctionItem*>(o)->itemNumber.str());
}

// A number in the main list is not new. A number only in the deleted list is not new either, and
// adds one to *deletedCount when a counter is given.
bool AuctionNumberIndex::IsNew(const char* number, int* deletedCount) const {
    if (main_.count(number))
        return false;
    if (deleted_.count(number)) {
        if (deletedCount)
            ++*deletedCount;
        return false;
    }
    return true;
}

// The returned function refers to this index, which must outlive every call of it.
IsNewItemNumberFn AuctionNumberIndex::Function() const {
    return [this](const char* number, int* deleted) { return IsNew(number, deleted); };
}

std::string SellerListAddress(const std::string& sellerId) {
    // The seller id goes into the path encoded, never as a format.
    std::string path = kSellerPath;
    ebay::ReplaceAll(path, "%s", ebay::UrlEncoded(sellerId));
    return "https://" + GetExecHosts().itemHost + path;
}

std::string& BuildImportListUrl(std::string& out, int type) {
    const ExecHosts hosts = GetExecHosts();
    std::string domain = hosts.usDomain;
    // The preferred site's domain replaces the US domain in the hosts. Without globals or a site,
    // the US hosts stay.
    if (CGlobals* globals = GetGlobalsPtr())
        if (CPreferredSite* site = globals->GetSite(-1))
            domain = site->domain;
    auto onDomain = [&](const std::string& host) {
        std::string h = host;
        ebay::ReplaceAll(h, hosts.usDomain, domain);
        return h;
    };
    const std::string myEbay = "https://" + onDomain(hosts.myEbayHost) + "/ws/eBayISAPI.dll?";
    switch (type) {
        case IMPORT_SEARCH:
            out = "https://" + onDomain(hosts.itemHost) + kSellerPath;
            break;
        case IMPORT_SELLING:
            out = myEbay + "MyEbayBeta&CurrentPage=MyeBayNextSelling&ssPageName=STRK:ME:LNLK:MESEX";
            break;
        case IMPORT_SOLD:
            // The sold and unsold addresses still hold the "%s" and "%d" placeholders when
            // returned.
            out = myEbay +
                  "MyeBay&LogUID=%s&CurrentPage=MyeBaySold&SessionId=0&SoldReminders.Page=1&Sold.Page=1&Sold."
                  "Period="
                  "Last62Days&MiniSubscriptions.Page=1&SubscriptionPromos.Page=1&View=Sold&SubmitAction."
                  "ChangePage=x&"
                  "ssPageName=STRK:ME:PAGE&FolderId=&GotoPage=%d";
            break;
        case IMPORT_UNSOLD:
            out =
                myEbay +
                "MyeBay&LogUID=%s&CurrentPage=MyeBayUnsold&SessionId=0&UnsoldReminders.Page=1&Unsold.Page=1&"
                "Unsold.Period=Last62Days&MiniSubscriptions.Page=1&SubscriptionPromos.Page=1&"
                "SellingReminders.Page=1&"
                "Selling.Page=1&Unsold.Page=1&Unsold.Period&GotoPage=%d";
            break;
        // Other types leave out unchanged.
        default:
            break;
    }
    return out;
}

std::vector<std::string> MyEbayContainerPages(int type, bool ukSite) {
    const ExecHosts hosts = GetExecHosts();
    std::string host = hosts.myEbayHost;
    if (ukSite)
        ebay::ReplaceAll(host, hosts.usDomain, hosts.ukDomain);
    // Every page goes over https: the browser carries the account's cookies.
    const std::string base = "https://" + host;
    std::vector<std::string> pages;
    // Watch and filtered watch are exclusive: when both bits are set only the plain watch list is
    // fetched. The bids bit adds three lists.
    if (type & IMPORT_WATCH)
        pages.push_back(base + "/myb/WatchListContainer?ipp=100&offset=0&sortId=25");
    else if (type & IMPORT_FILTERED_WATCH)
        pages.push_back(base + "/myb/WatchListContainer?ipp=100&offset=0&sortId=25&Filter=2");
    if (type & IMPORT_BIDS)
        for (const char* list : {"Bids", "DidntWin", "Offers"})
            pages.push_back(base + "/myb/" + list + "Container?ipp=100&offset=0&sortId=25");
    if (type & IMPORT_PURCHASES)
        pages.push_back(base + "/myb/PurchaseHistoryOrdersContainer?&ipp=100&offset=100");
    return pages;
}

int ImportFromSearchPages(CImportItems& job) {
    CExec exec(job.dump);
    AuctionNumberIndex index(GetManagerAuctions());
    ImportPageServices services;
    // A cancel also ends the transfer under way.
    auto watched = [&exec, &job](auto fetch) {
        return [&exec, &job, fetch](ImportPageRequest& r) {
            if (job.progress)
                job.progress->WatchTransfer(&exec.Request().stop);
            const int result = (exec.*fetch)(&r);
            if (job.progress)
                job.progress->WatchTransfer(nullptr);
            return result;
        };
    };
    services.getImportData = watched(&CExec::GetImportData);
    services.fetchPage = watched(&CExec::FetchPage);
    services.isNewItemNumber = index.Function();
    services.account = TheGlobals().GetDefaultUser(true);
    services.isEbayAddress = IsEbayPageAddress;
    CImportSearchParser parser;
    return parser.LoadPages(job, true, services);
}

bool ImportFromMyEbay(CImportItems& job) {
    CExec exec(job.dump);
    exec.ImportWithBrowserProgram(job.type, &job, true, 0);
    // True when any item was found, or when items were found that are already loaded.
    return !job.items.empty() || job.oldLoadedAuctions != 0;
}

// Always returns 1, whether the job is declined, empty or added.
int ConfirmAndAddImported(CImportItems& job) {
    if (job.items.empty()) {
        // With nothing to add, a note is shown only when found items were already loaded and
        // messages are on.
        if (job.oldLoadedAuctions > 0 && job.message) {
            char text[128];
            std::snprintf(text, sizeof text, "(%ld) Auctions are already loaded (%d deleted) ",
                          static_cast<long>(job.oldLoadedAuctions), job.deletedCount);
            GetDialogServices().ShowImportResult(text);
        }
        return 1;
    }
    const int site = SiteIndexFromUrl(job.url);
    // With messages off (job.message 0) the confirmation is skipped and all selected items go
    // through.
    if (job.message && GetDialogServices().ConfirmImport(&job) != 1)
        return 1;
    // A fresh index, taken after the dialog: auctions loaded while it was open are not added
    // twice.
    AuctionNumberIndex index(GetManagerAuctions());
    CQVArray auctions(false);
    std::vector<std::pair<std::string, std::string>> searches;
    for (auto& item : job.items) {
        if (!item->selected)
            continue;
        if (item->kind == IMPORT_KIND_SAVED_SEARCH) {
            // A saved search becomes a favourite that later runs fetch: eBay's addresses only.
            if (IsEbayPageAddress(item->secondText))
                searches.emplace_back(item->label, item->secondText);
            continue;
        }
        // Item numbers that fail the format check or are already known, loaded or deleted, are
        // skipped.
        if (!IsImportItemNumber(item->itemNumber) || !index.IsNew(item->itemNumber, nullptr))
            continue;
        item->SetBidGroup(job.groupId);
        // Every added item gets the site derived from the job's address.
        item->site = site;
        auctions.Add(item.get());
    }
    if (!auctions.IsEmpty()) {
        const int source = job.sheduled ? IMPORT_SOURCE_SCHEDULED : IMPORT_SOURCE_MANUAL;
        job.addedAuctions = AddAuctionsToList(source, nullptr, auctions, job.user.c_str(), true, false);
    }
    std::string suffix;
    if (!searches.empty()) {
        const int added = TheGlobals().MergeFavouritesFromEbay(searches);
        if (added > 0)
            suffix = "/Saved searches " + std::to_string(added);
    }
    job.SetProgressText("Loaded auctions " + std::to_string(job.addedAuctions) + " OK " + suffix);
    return 1;
}

// Always returns 0. log, request and dump are locals of this call, and the job's pointers to them
// are only valid until it returns.
int RunImport(CImportItems& job) {
    const CTime now = CTime::GetCurrentTime();
    if (job.sheduled)
        job.lastRun = now;
    job.startTime = now;
    if (!job.parentWindow)
        job.parentWindow = ProgramValues::MainWnd();
    std::string log;
    ImportPageRequest request;
    request.requestFlag = 1;
    RequestDump dump;
    // The job's password is registered as a secret of the dump.
    dump.SetSecrets({job.pass});
    dump.Dump().fileName = DumpName(job.type);
    job.log = &log;
    job.pageRequest = &request;
    job.dump = &dump;
    job.keptPages.clear();
    job.source |= job.sheduled ? IMPORT_SOURCE_SCHEDULED : IMPORT_SOURCE_MANUAL;
    // The small type codes 0, 1 and 2 map to bids, watch and selling. Other values are used as
    // they are.
    if (job.type == 0)
        job.type = IMPORT_BIDS;
    else if (job.type == 1)
        job.type = IMPORT_WATCH;
    else if (job.type == 2)
        job.type = IMPORT_SELLING;

    std::function<int(void*)> fetch;
    if (job.type == IMPORT_SELLER) {
        // For a seller import, job.url holds the seller id, and the list address is built from it.
        job.builtAddress = SellerListAddress(job.url);
        fetch = [](void* j) { return ImportFromSearchPages(*static_cast<CImportItems*>(j)); };
    } else if (job.type == IMPORT_SEARCH) {
        fetch = [](void* j) { return ImportFromSearchPages(*static_cast<CImportItems*>(j)); };
    } else if (job.type & IMPORT_MYEBAY_MASK) {
        fetch = [](void* j) { return ImportFromMyEbay(*static_cast<CImportItems*>(j)) ? 1 : 0; };
    }
    // A type matching no branch fetches nothing but still goes through the confirmation step with
    // whatever items the job already holds.
    if (fetch) {
        if (job.sheduled)
            fetch(&job);  // on the calling thread, without a dialog
        else
            GetDialogServices().RunImport(fetch, &job, true, job.limit);
    }
    // Only manual runs write the dump, with the import report as its header.
    if (!job.sheduled) {
        dump.Dump().headerText = FormatImportReport(job);
        dump.Write(nullptr);
    }
    job.DetachRun(false);
    ConfirmAndAddImported(job);
    job.DetachRun(true);
    return 0;
}

void PrepareBrowserImport(CImportItems& job, qv::MessageTarget* parent, const ExternalCommandRecord& record,
                          ImportProgress* status) {
    job.type = IMPORT_SEARCH;
    // strnlen bounds the copy by the field size, so a url filling the whole field without a
    // terminator is still read correctly.
    job.url.assign(record.url, strnlen(record.url, sizeof record.url));
    job.limit = record.count;
    job.groupId = record.bidGroup;
    job.message = 1;
    job.parentWindow = parent;
    job.progress = status;
}

int ImportFromBrowserRequest(qv::MessageTarget* parent, const ExternalCommandRecord& record,
                             ImportProgress* status) {
    CImportItems job;
    PrepareBrowserImport(job, parent, record, status);
    return RunImport(job);
}

// Returns 0 whether or not the archive opened. The report is added only when non-empty. Kept pages
// are numbered from zero: "Imp-0000.html", "Imp-0001.html", and so on.
int WriteImportDiagnostics(CImportItems& job) {
    ZipArchiveWriter zip;
    const std::string path = GetTempFolder() + "/Import.zip";
    if (!zip.Open(path))
        return 0;
    const std::string report = FormatImportReport(job);
    if (!report.empty())
        zip.AddText("Header.txt", report);
    for (size_t i = 0; i < job.keptPages.size(); ++i)
        zip.AddText(FormatImportText("Imp-%04d.html", static_cast<int>(i)), job.keptPages[i]);
    zip.Close();
    return 0;
}
