#pragma once
// Opening eBay's pages about an auction (item page, bid list, the seller's
// other items, account, contact and feedback pages) for the right eBay site,
// in the program's own browser when it is open, else in the desktop's browser.
#include <filesystem>
#include <string>

class CAuctionItem;

// Page kinds of CGlobals::BuildEbayUrl.
enum EbayPageKind : int {
    EBAY_PAGE_ITEM = 0,
    EBAY_PAGE_BIDS = 1,
    EBAY_PAGE_SELLER_ITEMS = 2,
    EBAY_PAGE_ACCOUNT = 3,
    EBAY_PAGE_CONTACT_SELLER = 4,
    EBAY_PAGE_ACCOUNT_PRINT = 5,
    EBAY_PAGE_FEEDBACK = 6,
    EBAY_PAGE_ITEM_TITLE = 7,
};

// Builds the address and opens it (see OpenUrl).
void OpenEbayPage(CAuctionItem* auction, int kind, int arg);
// Opens an address: the program's browser takes it when it is open and
// useEmbedded is set; otherwise the desktop's opener is started with it. Only
// http(s) addresses are opened, and local files only when mustExist is set and
// the file exists. Returns 0 when the program's browser took it or it was
// refused, above 32 when the opener started, else a small error number.
int OpenUrl(const std::string& address, int show, bool mustExist, bool useEmbedded);
// The program that opens addresses for the desktop ("xdg-open" from the
// search path unless set; an empty path restores that).
void SetPageOpenerProgram(const std::filesystem::path& program);
