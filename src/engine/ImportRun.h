#pragma once
// One run of the list import: from the job (a seller, a search address or My
// eBay lists) through the page fetches and the filtering to the confirmed
// auctions in the list, with the run report and diagnostics.
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/ImportRecords.h"
#include "ebay/ImportFilter.h"
#include "ebay/ImportSearchParser.h"

class CManagerAuctions;
struct ExternalCommandRecord;

// One complete run; returns 0.
int RunImport(CImportItems& job);
// The fetch of seller and search jobs: 1 items found, 0 nothing, -1 cancelled.
int ImportFromSearchPages(CImportItems& job);
// The fetch of My eBay jobs: true when items or already loaded items were found.
bool ImportFromMyEbay(CImportItems& job);
// Offers the job's items for confirmation and adds the chosen ones; returns 1.
int ConfirmAndAddImported(CImportItems& job);
// The address template of a list type on the preferred site ("%s" and "%d"
// left for the caller); other types leave out unchanged.
std::string& BuildImportListUrl(std::string& out, int type);
// Writes the run report and the kept pages into "<Temp>/Import.zip"; returns 0.
int WriteImportDiagnostics(CImportItems& job);
// The job of a browser's hand-over: a search import of the record's address,
// with the confirmation step, into the record's bid group.
void PrepareBrowserImport(CImportItems& job, qv::MessageTarget* parent, const ExternalCommandRecord& record,
                          ImportProgress* status);
// Runs a search import of the address a browser handed over.
int ImportFromBrowserRequest(qv::MessageTarget* parent, const ExternalCommandRecord& record,
                             ImportProgress* status);
// The search address of a seller's listings (the seller id URL-encoded).
std::string SellerListAddress(const std::string& sellerId);

// True for an http(s) address on a configured eBay host.
bool IsEbayPageAddress(const std::string& address);

// The container pages the sign-in browser opens for a My eBay type mask, in
// fetch order, for the US site or (ukSite) the UK site.
std::vector<std::string> MyEbayContainerPages(int type, bool ukSite);

// The item numbers of the auction list and the deleted list at one moment,
// so a long import asks "already loaded?" without walking the list per item.
class AuctionNumberIndex {
public:
    explicit AuctionNumberIndex(CManagerAuctions* manager);
    // False when the number is in the list, or (counting deletedCount) in the deleted list.
    bool IsNew(const char* number, int* deletedCount) const;
    IsNewItemNumberFn Function() const;

private:
    std::unordered_set<std::string> main_;
    std::unordered_set<std::string> deleted_;
};

// The sink a scheduled run reports to: the last text, read by the alert and
// the tests; it touches no window.
class ImportStatusText : public ImportProgress {
public:
    void SetText(const std::string& text) override;
    bool Cancelled() override { return cancel_.load(); }
    void WatchTransfer(std::atomic<int>* stop) override;
    void Cancel();
    std::string Text() const;

private:
    mutable std::mutex mutex_;
    std::string text_;
    std::atomic<bool> cancel_{false};
    std::atomic<int>* transferStop_ = nullptr;
};
