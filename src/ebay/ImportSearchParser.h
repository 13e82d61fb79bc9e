#pragma once
// Seller and search imports read eBay's search-result pages: the first page of
// the job's address, then page after page while the job wants more items and
// the page offers a next page. The base class owns the page loop and the
// paging rules; the search parser knows the many generations of eBay's result
// markup and reads each item block into an imported item.
#include <functional>
#include <string>
#include <string_view>

#include "core/ImportRecords.h"

// What the page loop needs from the rest of the program.
struct ImportPageServices {
    // The first page (headers in front of the body); fills the request's final address.
    std::function<int(ImportPageRequest& request)> getImportData;
    // Any later page.
    std::function<int(ImportPageRequest& request)> fetchPage;
    // False when the number is already among the auctions (or, counting
    // deletedCount, among the deleted ones).
    std::function<bool(const char* number, int* deletedCount)> isNewItemNumber;
    // The account whose cookies the pages are read with (may be null).
    CUsers* account = nullptr;
    // True when an address taken from a page may be fetched: http(s) on a
    // configured eBay host.
    std::function<bool(const std::string& address)> isEbayAddress;
};

class CImportBaseParser {
public:
    virtual ~CImportBaseParser() = default;

    // 1 when the job holds items or items were found already loaded; 0 when
    // nothing could be imported; -1 when cancelled.
    virtual int LoadPages(CImportItems& job, bool resetCounters, const ImportPageServices& services);
    // Reads one page into list; returns the number of items in it.
    virtual int ParsePage(std::string& page, ImportItemList& list, CImportItems& job);
    virtual int GetStartUrl(const CImportItems& job, std::string& out);
    // 0 when the page says there is no next page, else 1 (next may still be empty).
    virtual int FindNextPage(std::string_view page, std::string_view address, std::string& next, int& current,
                             int& total);
    virtual int NextItemBlock(std::string_view page, std::string& block, int& position);
    virtual int ReadTitle(std::string_view block, CImportItem& item);
    virtual int ReadItemNumber(std::string_view block, CImportItem& item);
    virtual int ReadBids(std::string_view block, CImportItem& item);
    virtual int ReadPrice(std::string_view block, CImportItem& item);
    virtual int ReadPayPalFlag(std::string_view block, CImportItem& item);
};

class CImportSearchParser : public CImportBaseParser {
public:
    int ParsePage(std::string& page, ImportItemList& list, CImportItems& job) override;
    int NextItemBlock(std::string_view page, std::string& block, int& position) override;
    int ReadTitle(std::string_view block, CImportItem& item) override;
    int ReadItemNumber(std::string_view block, CImportItem& item) override;
    int ReadBids(std::string_view block, CImportItem& item) override;
    int ReadPrice(std::string_view block, CImportItem& item) override;
    int ReadPayPalFlag(std::string_view block, CImportItem& item) override;
    // Null when neither an item number nor a title is found.
    virtual std::unique_ptr<CImportItem> MakeItem(std::string_view block, int position);
};

// The number of results a page states; INT_MAX when it states none.
int ResultCountOnPage(std::string_view page);
// The leading decimal number of a text (blanks skipped), saturated; 0 when none.
int LeadingInt(std::string_view text);
// An address taken from a page made absolute against the page's address; an
// address that is not http(s) comes back empty.
std::string ResolvePageAddress(std::string_view base, std::string_view href);
