// The page loop of seller and search imports: the first page, then the next
// pages while the job wants more items and the page offers a next page.
#include <cstdio>

#include "ebay/Http.h"
#include "ebay/ImportFilter.h"
#include "ebay/ImportSearchParser.h"
#include "ebay/TextUtil.h"

namespace {

// This text goes to both the progress line and the log when a run ends with no items.
constexpr const char* kNothingToLoad = "No auction(s) to load\r\n";

void Fail(CImportItems& job, int code, const std::string& address) {
    // The text is built with signIn false, so it reads "Import failed (reason)" followed by the
    // address.
    const std::string text = FormatImportFailure(code, false, "", address);
    job.SetProgressText(text);
    job.AppendLog(text);
}

std::string LoadingText(int page, int total, bool numbered) {
    char text[64];
    if (numbered)
        std::snprintf(text, sizeof text, "Loading page %d of %d", page, total);
    else
        std::snprintf(text, sizeof text, "Loading page %d", page);
    return text;
}

// The request filled for an address: the account's cookies go only with https.
void Aim(ImportPageRequest& request, const std::string& address, CUsers* account) {
    // The page is emptied so a failed fetch cannot leave the previous page's text in place for
    // KeepPage or FindNextPage.
    request.page.clear();
    request.address = address;
    request.account = ebay::AsciiLower(address.substr(0, 8)) == "https://" ? account : nullptr;
}

}  // namespace

// Returns -1 when stopped, 1 when items were taken or already-loaded ones were seen, and 0 on a
// failure or when there is nothing to load.
int CImportBaseParser::LoadPages(CImportItems& job, bool resetCounters, const ImportPageServices& services) {
    if (resetCounters)
        job.ResetCounters();
    std::string address;
    GetStartUrl(job, address);
    // Both variants are rewritten to the Z1 form before the address is logged or checked.
    ebay::ReplaceAll(address, "Q_dmdZ2", "Q_dmdZ1");
    ebay::ReplaceAll(address, "Q_dmdZ3", "Q_dmdZ1");

    ImportPageRequest ownRequest;
    // When the job supplies its own request, the caller can read the last page and final address
    // afterwards.
    ImportPageRequest& request = job.pageRequest ? *job.pageRequest : ownRequest;
    request.requestFlag = 1;
    request.finalAddress.clear();
    job.AppendLog(address);
    job.SetProgressText("Loading ...");

    // Only eBay's own pages are read, and with the account's cookies only over https.
    if (!services.isEbayAddress || !services.isEbayAddress(address)) {
        Fail(job, RC_ADDRESS_REFUSED, address);
        return 0;
    }
    Aim(request, address, services.account);
    int r = services.getImportData ? services.getImportData(request) : 201;
    // The page is kept even when the fetch failed.
    job.KeepPage(request.page);
    if (r != 0) {
        Fail(job, r, address);
        return 0;
    }
    // The address after redirects is the base against which every next-page link is resolved,
    // including those on later pages.
    const std::string base = request.finalAddress.empty() ? address : request.finalAddress;
    std::string next;
    int current = 0, total = 0;
    FindNextPage(request.page, base, next, current, total);
    const bool numbered = total != 0;
    if (numbered) {
        char text[64];
        std::snprintf(text, sizeof text, "Page %d of %d \r\n", current, total);
        job.AppendLog(text);
    } else {
        // On unnumbered pages total starts at 1 and grows as the loop finds new next links.
        total = 1;
    }
    std::string previousNext = next;

    ImportItemList fetched;
    int result = 0;
    for (int i = 1; i <= total; ++i) {
        ++job.lastPage;
        job.allPage = total;
        fetched.clear();
        if (job.StopRequested()) {
            result = -1;
            break;
        }
        const int n = ParsePage(request.page, fetched, job);
        job.found += n;
        const size_t before = job.items.size();
        const int repeatsBefore = job.dublicateAuctions;
        const bool underLimit = FilterImportedItems(job.type, fetched, job, services.isNewItemNumber);
        // When every parsed item repeats an earlier one, the site is taken to be serving the same
        // page again.
        const bool allRepeats = job.dublicateAuctions - repeatsBefore == n;
        // The loop also stops after the first page when the job's limit is 0, because the limit is
        // tested here.
        if (allRepeats || job.items.size() == before || job.limit == 0 || job.currentPageOnly || n == 0 ||
            !underLimit || current > total || next.empty())
            break;

        const std::string target = ResolvePageAddress(base, next);
        if (target.empty() || !services.isEbayAddress || !services.isEbayAddress(target)) {
            // The refusal is logged with the unresolved link.
            Fail(job, RC_ADDRESS_REFUSED, next);
            break;
        }
        job.SetProgressText(LoadingText(current + 1, total, numbered));
        Aim(request, target, services.account);
        job.AppendLog(target);
        // The stop flag is checked again right before the network fetch. This keeps a cancel from
        // waiting out one more page.
        if (job.StopRequested()) {
            result = -1;
            break;
        }
        r = services.fetchPage ? services.fetchPage(request) : 201;
        if (r != 0) {
            Fail(job, r, target);
            break;
        }
        job.KeepPage(request.page);
        FindNextPage(request.page, base, next, current, total);
        if (!numbered) {
            // A changed next link extends the loop. At i=1 this sets current to 2 and total to 3,
            // so i=2 runs and the progress text reads "Loading page 3". An unchanged link leaves
            // total as it is, and the loop ends when i reaches it.
            if (!ebay::EqualsNoCase(next, previousNext)) {
                current = i + 1;
                total = i + 2;
            }
        }
        previousNext = next;
    }
    fetched.clear();
    if (result == -1)
        return -1;
    // A run that found only already-loaded items still counts as success and is not reported as
    // having nothing to load.
    if (!job.items.empty() || job.oldLoadedAuctions != 0)
        return 1;
    job.SetProgressText(kNothingToLoad);
    job.AppendLog(kNothingToLoad);
    return 0;
}
