#include "ebay/ItemPage.h"

#include "core/AuctionItem.h"
#include "core/ResultCodes.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "ebay/EndTimeShippingText.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/ItemEndTime.h"
#include "ebay/ItemPagePrices.h"
#include "ebay/ItemPageSeller.h"
#include "ebay/ItemPageUxLayout.h"
#include "ebay/ItemStatus.h"
#include "ebay/KeptMemory.h"
#include "ebay/PageIndex.h"
#include "ebay/ParserText.h"

namespace {

using ebay::kFound;
using ebay::text::Contains;
using ebay::text::ContainsAny;

constexpr int kResultSwitchedToUk = 274;

constexpr int kKindAuction = 1;
constexpr int kSiteUk = 1;
constexpr int kMissingPagesBeforeClose = 10;

struct PageCheck {
    const char* text;
    int result;
};
// The first text found decides; error pages are recognised before any field is touched.
constexpr PageCheck kPageChecks[] = {
    {"Page Not Responding", RC_PAGE_NOT_RESPONDING},
    {"This Page Is No Longer Available", RC_PAGE_NOT_RESPONDING},
    {"Sorry, this page is not available at this time", RC_PAGE_NOT_RESPONDING},
    {"Please refresh this page on your browser or try again later", RC_PAGE_NOT_RESPONDING},
    {"Looks like this page is missing. If you still need help,", RC_ITEM_NUMBER_INCORRECT},
    {"currently experiencing technical difficulties and are unable to complete the process at this time",
     RC_EBAY_TECHNICAL},
    {"Identity Assurance - Place Your Credit Card on File", RC_IDENTITY_ASSURANCE},
    {"Place your credit card on file for identity assurance purposes", RC_IDENTITY_ASSURANCE},
    {"A system connection error has occured. Please try again in a few moments", RC_CONNECTION_ERROR},
    {"<title>View Item Error: Service not available</title>", RC_CONNECTION_ERROR},
    {"Error Code 64: Host not available", RC_CONNECTION_ERROR},
    {"Background: The connection to the Web server was lost.", RC_CONNECTION_ERROR},
};

constexpr std::string_view kClassifiedMarkers[] = {
    "for Classified Ads",       "imgClassifiedAd.gif",      "lassified ad</a> listing",
    "lassified ad price",       "lassified Ad</a> listing", "Classified Ad price",
};

constexpr std::string_view kNotOnSiteMarkers[] = {
    "View the original listing</a> on eBay and buy this item on eBay",
    "This item is not available for purchase on eBay",
    "item has been blocked due to legal restrictions in some countries",
};

struct Marker {
    const char* begin;
    const char* end;
};
constexpr Marker kMessageBlocks[] = {
    {"id=\"blueStripComp", "</div>"},
    {"class=\"msg yellow", "</div>"},
    {"class=\"cvip-item-card-details__header", "</div>"},
    {"class=\"msgPad", "</div>"},
};

// Compared with the lower-cased block, in lower case.
constexpr std::string_view kEndedMarkers[] = {
    "tem has ended",
    "his listing has ended",
    "his listing was ended",
    "this buy it now listing has ended",
    "bidding has ended for this item",
    "bidding has ended on this item",
    "you didn't win the item.",
    "you didn't win this auction",
    "you won the item",
    "looking for has ended",
    "pics/viewitem/imgendedcvi_96x96.png",
    "class=\"vi-end-lb\" alt=\"item ended\"",
};

bool ContainsAnyOf(std::string_view text, const auto& markers) {
    for (std::string_view m : markers)
        if (Contains(text, m)) return true;
    return false;
}

void NormalisePage(std::string& page) {
    ebay::text::RemoveAll(page, "\r\n2000\r\n");
    ebay::text::ReplaceAll(page, "\\u002F", "/");
    ebay::text::RemoveBytes(page, "\t\r\n");
    // The seller's HTML may imitate any of eBay's markers: no reader sees it.
    BlankSellerDescription(page);
}

bool CloseOutOfStock() { return TheGlobals().closeOutOfStock.load() != 0; }

// The memory of a shown text kept for the next page, up to a page of a megabyte.
ebay::KeptMemory<std::string>& KeptShownText() {
    // Never destroyed: a reader may still finish a page while the program exits.
    static auto* kept = new ebay::KeptMemory<std::string>(size_t{1} << 20);
    return *kept;
}

// The page, and what of it a reader sees (scripts and styles dropped), made
// only when a text looked for occurs in the page at all: most are absent,
// and the page's index answers that at once.
class ShownPage {
public:
    explicit ShownPage(std::string_view page) : page_(page) {}
    ~ShownPage() {
        if (made_) KeptShownText().Give(std::move(shown_), shown_.capacity());
    }
    ShownPage(const ShownPage&) = delete;
    ShownPage& operator=(const ShownPage&) = delete;

    bool Contains(std::string_view text) { return ebay::text::Contains(page_, text) && ebay::text::Contains(Text(), text); }
    template <typename Markers>
    bool ContainsAny(const Markers& markers) {
        for (std::string_view m : markers)
            if (Contains(m)) return true;
        return false;
    }
    std::string_view Page() const { return page_; }
    std::string_view Text() {
        if (!made_) {
            shown_ = KeptShownText().Take();
            ebay::text::WithoutScripts(page_, shown_);
            made_ = true;
        }
        return shown_;
    }

private:
    std::string_view page_;
    std::string shown_;
    bool made_ = false;
};

// True when the page is one of the error pages the checks above recognise.
bool IsErrorPage(ShownPage& shown) {
    for (const PageCheck& check : kPageChecks)
        if (shown.Contains(check.text)) return true;
    return false;
}

bool IsPageCheckCode(int r) {
    return r == RC_PAGE_NOT_RESPONDING || r == RC_ITEM_NUMBER_INCORRECT || r == RC_CONNECTION_ERROR ||
           r == RC_IDENTITY_ASSURANCE || r == RC_EBAY_TECHNICAL;
}

int ReadEndTime(std::string& page, CAuctionItem& auction, bool ux) {
    // Today's layouts print the title (the seller's words) in many places: the
    // end-time texts of the older layouts are not looked for there.
    if (ux) return ReadUxEndTime(page, auction);
    const bool uk = auction.siteCode == kSiteUk;
    if ((uk ? ParseUkEndTime(page, auction) : ParseUsEndTime(page, auction)) == RC_OK) return RC_OK;
    if ((uk ? ParseUsEndTime(page, auction) : ParseUkEndTime(page, auction)) == RC_OK) return RC_OK;
    return ReadUxEndTime(page, auction);
}

}  // namespace

bool FindItemMessageBlock(std::string_view page, std::string& element) {
    for (const Marker& m : kMessageBlocks) {
        // The block is the element of that id or class, never a text that
        // names it (a title may): its marker counts only inside a tag.
        const std::string_view marker(m.begin);
        const size_t equals = marker.find('=');
        const std::string_view attribute = marker.substr(0, equals);
        for (size_t at = ebay::text::Find(page, marker); at != std::string_view::npos;
             at = ebay::text::Find(page, marker, at + 1)) {
            if (!InTagAttribute(page, at + equals + 2, attribute)) continue;
            if (ebay::text::PageElement(page, element, m.begin, m.end, nullptr, static_cast<int>(at), true) == kFound)
                return true;
            break;
        }
    }
    element.clear();
    return false;
}

namespace {

// The ended notice in what the page shows.
bool EndedNoticeShown(ShownPage& shown, int& listingStatus) {
    listingStatus = 0;
    std::string block;
    if (!FindItemMessageBlock(shown.Page(), block) || !FindItemMessageBlock(shown.Text(), block)) return false;
    ebay::text::LowerInPlace(block);
    if (Contains(block, "his item is out of stock")) listingStatus = kListingOutOfStock;
    if (ContainsAnyOf(block, kEndedMarkers)) return true;
    if (listingStatus == kListingOutOfStock && CloseOutOfStock()) return true;
    return Contains(block, "ou can find more items just like it below");
}

// The ended notice of the older message blocks, else of today's status message.
bool EndedNoticeOfAnyLayout(ShownPage& shown, int& listingStatus) {
    return EndedNoticeShown(shown, listingStatus) || UxEndedNotice(shown.Page());
}

// The parser proper, given the page, what of it is shown (no scripts) and
// whether it is of today's layouts (ux): eBay's notices (error pages, the
// ended notice) count only where shown. Today's layouts print the seller's
// words (the title, item specifics, the description's start, other listings'
// cards) in many places and are read only where eBay's markup and script
// data hold a value: the older layouts' phrases are not looked for there.
// The error texts count only on a page of no item (eBay's error and missing
// pages are of no layout of an item).
int ParseItemPageShown(std::string& page, ShownPage& shown, CAuctionItem& auction, int& state, int& pageFlags,
                       bool ux) {
    for (const PageCheck& check : kPageChecks) {
        if (ux || !shown.Contains(check.text)) continue;
        if (check.result == RC_ITEM_NUMBER_INCORRECT && (state & STATE_OPEN)) return MarkItemPageMissing(auction);
        return check.result;
    }

    std::string title;
    if (ParseItemTitle(page, title, auction) == 0 && title != auction.title) auction.SetTitle(title.c_str());

    int listingStatus = 0;
    if (EndedNoticeOfAnyLayout(shown, listingStatus)) state = STATE_CLOSED;
    ParseBidsAndQuantity(page, auction, listingStatus, pageFlags, ux);
    ParseListingFormat(page, state, auction, pageFlags, ux);
    if (int r = ParseItemPrices(page, auction); r != RC_OK) return r;

    ParseSellerInfo(page, auction, ux);
    ParseHighBidderHistory(page, auction);
    ParsePictureAddress(page, auction, ux);
    ParseReserveNotMet(page, auction, ux);
    ParseItemLocation(page, auction);
    ParseShipsTo(page, auction, ux);
    ParseImmediatePayment(page, auction, ux);
    ParsePayPalAccepted(page, auction, ux);
    ParseWatchers(page, auction);
    if (auction.shippingSource == 0 && ParseItemShippingCost(page, auction) != RC_OK) ReadUxShipping(page, auction);

    if (ReadEndTime(page, auction, ux) != RC_OK) {
        const int kind = auction.listingKind;
        const bool endless = kind == LISTING_LIVE_AUCTION || kind == LISTING_CLASSIFIED || kind == LISTING_FIXED_PRICE ||
                             listingStatus == kListingOutOfStock;
        // An ended listing's page need not give its end: its final price,
        // bids and state are read all the same, and the record keeps its end.
        if (!endless && !(state & STATE_CLOSED)) return RC_PARSER_ERROR_204;
    }
    auction.missingPageCount = 0;
    return RC_OK;
}

}  // namespace

bool ParseItemEndedNotice(std::string_view page, int& listingStatus) {
    // What the seller's description says is no notice of eBay's.
    if (const TextRange description = DescriptionRange(page); description.end > description.begin) {
        std::string own(page);
        BlankSellerDescription(own);
        ShownPage shown(own);
        return EndedNoticeOfAnyLayout(shown, listingStatus);
    }
    ShownPage shown(page);
    return EndedNoticeOfAnyLayout(shown, listingStatus);
}

int ParseListingFormat(std::string_view page, int state, CAuctionItem& auction, int pageFlags) {
    return ParseListingFormat(page, state, auction, pageFlags, IsUxLayout(page));
}

int ParseListingFormat(std::string_view page, int state, CAuctionItem& auction, int pageFlags, bool ux) {
    // Today's layouts have no classified-ad marker of their own: the older
    // layouts' texts there may be the seller's.
    if (!ux && ContainsAny(page, {"Classified ad price :", "id=\"emailBtn_btn\"", "<b>classified ad</b>"})) {
        auction.listingKind = LISTING_CLASSIFIED;
        return 0;
    }
    // The price box says what the listing is; a bid link (eBay puts a hidden
    // one on fixed-price pages too) only where the box says nothing.
    const PriceBoxKind box = ReadPriceBoxKind(page);
    // Buttons and links count only where eBay puts them (a title may name them).
    const auto has = [&](std::initializer_list<std::string_view> markers) {
        for (std::string_view m : markers)
            if (HasPageMarker(page, m, ux)) return true;
        return false;
    };
    if (has({"id=\"binBtn_btn\"", "\"binFormat\":\"Buy it now\"", "/ws/eBayISAPI.dll?BinConfirm"}) ||
        ((pageFlags & kPageQuantitySoldRead) && auction.quantitySold > 1) || HasUxBuyItNowPrice(page))
        auction.SetTypeFlags(LISTTYPE_BUY_IT_NOW, 0);
    const bool bidLink = has({"id=\"bidBtn_btn\"", "/ws/eBayISAPI.dll?MakeBid"});
    if ((bidLink && box != PriceBoxKind::kFixedPrice) || box == PriceBoxKind::kAuction || auction.bidCount > 0 ||
        ((state & STATE_CLOSED) && (pageFlags & kPageBidCountRead))) {
        auction.SetTypeFlags(LISTTYPE_BIDDABLE, 0);
        auction.listingKind = kKindAuction;
    }
    if (has({"id=\"boBtn_btn\"", "/ws/eBayISAPI.dll?MakeBestOff"}) || HasUxBestOffer(page))
        auction.SetTypeFlags(LISTTYPE_BEST_OFFER, 0);
    if (auction.listingKind == 0) auction.listingKind = LISTING_FIXED_PRICE;
    return 0;
}

void CleanTitleText(std::string& title, const CAuctionItem& auction) {
    using namespace ebay::text;
    ReplaceAll(title, "&amp;", "&");
    RemoveBytes(title, "\n\r\t");
    Trim(title);
    for (std::string_view suffix : {"- eBay", "on eBay", "| eBay", "| eBay UK", ":eBay Motors"}) {
        size_t first = title.find(suffix);
        if (first != std::string::npos && first + suffix.size() == title.size()) RemoveAll(title, suffix);
    }
    RemoveAll(title, "- eBay Mobile");
    RemoveAll(title, auction.itemNumber);
    TrimRight(title);
    DecodeHtmlText(title, 512);
}

int ParseItemTitle(std::string_view page, std::string& title, const CAuctionItem& auction) {
    title.clear();
    bool elementFound = false;
    std::string element;
    // Open Graph title.
    if (ebay::text::PageElement(page, element, "property=\"og:title\"", "</meta>", nullptr, 0, true) == kFound) {
        elementFound = true;
        ebay::text::PageTextBetween(element, title, "content=\"", "\">");
    }
    // Title heading of the main content, without its hidden spans; from 2018
    // the heading stands outside the main content.
    const auto headingText = [&](bool inMainContent) {
        if (!title.empty() ||
            (inMainContent &&
             ebay::text::PageElement(page, element, "id=\"mainContent\"", "</b>", nullptr, 0, true) != kFound) ||
            ebay::text::PageElement(page, element, "id=\"itemTitle\"", "</h1>", nullptr, 0, true) != kFound)
            return;
        int guard = 0;
        while (RemoveMatchingElement(element, "class=\"g-hdn", "</span>") == kFound && ++guard < 64) {
        }
        std::string heading;
        if (ebay::text::PageElement(element, heading, "<h1", "</h1>", nullptr, 0, true) == kFound) {
            elementFound = true;
            HtmlElementTextNoWbr(heading, title);
        }
    };
    headingText(true);
    headingText(false);
    const bool uxTitle = title.empty() && ReadUxTitle(page, title);
    elementFound = elementFound || uxTitle;
    if (title.empty() && ebay::text::PageElement(page, element, "<title>", "</title>", nullptr, 0, true) == kFound) {
        elementFound = true;
        HtmlElementText(element, title);
    }
    if (title.empty() &&
        ebay::text::PageElement(page, element, "class=\"vi-is1-titleH1", "</h1>", nullptr, 0, true) == kFound) {
        elementFound = true;
        HtmlElementText(element, title);
    }
    CleanTitleText(title, auction);
    // Its text is read whole, entities decoded: what was written "&lt;" is no markup of the title.
    if (uxTitle) ebay::text::RemoveBytes(title, "<>");
    if (!title.empty()) return 0;
    return elementFound ? 1 : RC_MARKER_MISSING;
}

int ParsePlaceBidUrl(std::string_view page, std::string& address) {
    address.clear();
    std::string element;
    if (ebay::text::PageElement(page, element, "data-cta=\"placebid", "</a>", nullptr, 0, true) == kFound &&
        ebay::text::PageTextBetween(element, address, "data-url=\"", "\"") == kFound)
        return 0;
    if (ebay::text::PageElement(page, element, "data-cta='placebid", "</a>", nullptr, 0, true) == kFound &&
        ebay::text::PageTextBetween(element, address, "data-url='", "'") == kFound)
        return 0;
    address.clear();
    return RC_MARKER_MISSING;
}

int ParseItemPageText(std::string& page, CAuctionItem& auction, int& state, int& pageFlags) {
    ShownPage shown(page);
    return ParseItemPageShown(page, shown, auction, state, pageFlags, IsUxLayout(page));
}

int ParseItemPage(std::string& page, CAuctionItem& auction, int mode) {
    int pageFlags = 0;
    int state = auction.GetState(0);
    if (mode == 2 && state == STATE_CLOSED) {
        auction.SetState(STATE_OPEN, 0, false);
        state = STATE_OPEN;
    }
    NormalisePage(page);
    // The page stays as it is from here on; its markers are looked up through one index.
    const ebay::PageIndex index(page);
    const ebay::ScopedPageIndex indexScope(index);
    ShownPage shown(page);
    // The layout is decided once: today's pages are read only where eBay's
    // markup and script data hold a value, the older ones also by their phrases.
    const bool ux = IsUxLayout(page);

    // Work on a copy: a page that fails part way must not leave the record
    // with half of its fields replaced.
    CAuctionItem work(auction);
    // An error page keeps the record as it was, even when it quotes a classified ad.
    // Today's layouts have no classified-ad marker of their own.
    const bool classified = !ux && shown.ContainsAny(kClassifiedMarkers) && !IsErrorPage(shown);
    if (classified) {
        work.SetExtraText(&CAuctionExtras::subtitle, "Classified Ads");
        work.SetEndTime(AuctionFarTime());
        work.listingKind = LISTING_CLASSIFIED;
    }
    int result = ParseItemPageShown(page, shown, work, state, pageFlags, ux);
    if (classified && result == RC_MARKER_MISSING) result = RC_OK;

    // Nor a notice of a listing of another site: on today's layouts these
    // texts are a seller's.
    if (!ux && shown.ContainsAny(kNotOnSiteMarkers)) {
        if (auction.siteCode == kSiteUk) return RC_LEGAL_BLOCK;
        auction.SetSite(kSiteUk, 0);
        return kResultSwitchedToUk;
    }

    // Error pages touch nothing but the missing-page bookkeeping, so the copy
    // is kept for them as for a good page.
    const bool keep = result == RC_OK || IsPageCheckCode(result);
    CAuctionItem& target = keep ? work : auction;

    // The status box only as eBay's element on today's layouts, never its name or text in the seller's.
    if (const int status = ux                  ? ReadUxStatusMessage(page)
                           : HasStatusBox(page) ? ReadStatusMessage(shown.Text(), &target)
                                                : kStatusNone;
        status != kStatusNone)
        target.statusMark = status;
    if ((state & STATE_CLOSED) && target.endTime == AuctionNullTime()) {
        CTime now;
        TheEbayTime().GetUserZoneNow(now);
        target.SetEndTime(now);
    }
    if (result == RC_OK) {
        target.SetLastUpdateTime(CTime::GetCurrentTime(), 0);
        target.SetUpdateRequested(false);
        target.SetRetryCount(-1);
        target.SetListingStatus(state, 0);
        target.missingPageCount = 0;
    }
    if (keep) auction = work;
    if (result != RC_OK) {
        if (mode != 0 && (auction.savedState & STATE_CLOSED)) {
            const CTime savedEnd = auction.savedEndTime;
            auction.SetState(auction.savedState, 0, false);
            auction.SetEndTime(savedEnd);
            auction.savedEndTime = AuctionFarTime();
            auction.savedState = 0;
        }
        if (auction.missingPageCount > kMissingPagesBeforeClose && (auction.GetState(0) & STATE_OPEN))
            auction.SetState(STATE_CLOSED, 0, false);
    }
    return result;
}
