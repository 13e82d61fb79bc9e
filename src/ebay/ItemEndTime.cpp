/*
 * Reads an item page's end time through a chain of fallbacks and stores the first date that parses
 * as the auction's end time. The US and UK readers try their own "end time" texts closed by a zone
 * word first, then the DetailsTimeLeft block, which falls back to ParseEndTimeOtherLayouts. That
 * in turn tries the end-date span, the end-time elements and the ended-date blocks in that order.
 * StoreDate sets the end time only when the date reader returns 0. RC_OK comes back as soon as one
 * attempt succeeds.
 */
#include "ebay/ItemEndTime.h"

#include "core/AuctionItem.h"
#include "core/EbayTime.h"
#include "core/ResultCodes.h"
#include "core/Values.h"
#include "ebay/EbayDates.h"
#include "ebay/EndTimeShippingText.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/ParserText.h"

namespace {

using ebay::kFound;
using ebay::text::Contains;

// Date texts longer than this are refused before any parsing.
constexpr size_t kMaxEndTimeText = 1024;

using DateReader = int (*)(CTime&, const char*, const CAuctionItem*);

// Reads a date text and stores it. `zone` is the zone word that closed the
// text on the page, when the marker cut it off: it fixes the offset.
bool StoreDate(const std::string& text, CAuctionItem& auction, bool uk, const char* zone = nullptr) {
    // Empty or over-long text is refused without calling the reader, so the auction's end time is
    // left as it was.
    if (text.empty() || text.size() > kMaxEndTimeText)
        return false;
    CTime when;
    const DateReader read = uk ? ParseUkDateText : ParseUsDateText;
    // When the page marker swallowed the zone word, it is put back so the reader sees it: text "X"
    // with zone "PST" becomes "X PST".
    const std::string zoned = zone ? text + " " + zone : text;
    if (read(when, zoned.c_str(), &auction) != 0)
        return false;
    auction.SetEndTime(when);
    return true;
}

// The DetailsTimeLeft block: its text, then its first two nobr texts, each
// when it names one of the zones.
int DetailsTimeLeft(std::string& page, CAuctionItem& auction, bool uk) {
    std::string block;
    // Without this block the newer layouts are tried directly.
    if (ebay::text::PageElement(page, block, "id=\"DetailsTimeLeft", "</span>", nullptr, 0, true) != kFound)
        return ParseEndTimeOtherLayouts(page, auction);
    // UK pages accept GMT, BST or PDT and US pages PDT or PST; a text naming none of these is not
    // read at all.
    const auto zoned = [uk](const std::string& t) {
        return uk ? (Contains(t, "GMT") || Contains(t, "BST") || Contains(t, "PDT"))
                  : (Contains(t, "PDT") || Contains(t, "PST"));
    };
    const auto tryText = [&](std::string text) {
        if (!zoned(text))
            return false;
        // Parentheses around the zone are dropped before the text is read.
        ebay::text::RemoveBytes(text, "()");
        return StoreDate(text, auction, uk);
    };
    std::string text, nobr;
    HtmlElementText(block, text);
    if (tryText(text))
        return RC_OK;
    // end receives where the first nobr element stopped, so the second search starts after it; at
    // most two nobr elements are tried.
    int end = 0;
    if (ebay::text::PageElement(block, nobr, "<nobr", "</nobr>", &end, 0, true) == kFound) {
        HtmlElementText(nobr, text);
        if (tryText(text))
            return RC_OK;
        if (ebay::text::PageElement(block, nobr, "<nobr", "</nobr>", nullptr, end, true) == kFound) {
            HtmlElementText(nobr, text);
            if (tryText(text))
                return RC_OK;
        }
    }
    return ParseEndTimeOtherLayouts(page, auction);
}

int ReadElement(std::string element, CAuctionItem& auction) {
    std::string work, date, time;
    return ReadEndTimeText(element, auction, work, date, time);
}

}  // namespace

int ParseUsEndTime(std::string& page, CAuctionItem& auction) {
    // For item number 123 the marker is "item 123 end time "; the text must be closed by " PDT)"
    // or " PST)", and the zone that closed it is passed to StoreDate.
    const std::string start = std::string("item ") + auction.itemNumber.str() + " end time ";
    std::string text;
    for (const char* zone : {"PDT", "PST"})
        if (ebay::text::PageTextBetween(page, text, start.c_str(), (std::string(" ") + zone + ")").c_str()) ==
                kFound &&
            StoreDate(text, auction, false, zone))
            return RC_OK;
    // Second form: the date inside the DetailsTimeLeft nobr, closed by the zone word with no
    // parenthesis.
    for (const char* zone : {"PDT", "PST"})
        if (ebay::text::PageTextBetween(page, text, "span id=\"DetailsTimeLeft\"><b><nobr>",
                                        (std::string(" ") + zone).c_str()) == kFound &&
            StoreDate(text, auction, false, zone))
            return RC_OK;
    return DetailsTimeLeft(page, auction, false);
}

int ParseUkEndTime(std::string& page, CAuctionItem& auction) {
    std::string text;
    for (const char* zone : {"GMT", "BST"})
        if (ebay::text::PageTextBetween(page, text, "(end time  ", (std::string(" ") + zone + ")").c_str()) ==
                kFound &&
            StoreDate(text, auction, true, zone))
            return RC_OK;
    return DetailsTimeLeft(page, auction, true);
}

int ParseEndDateSeconds(std::string& page, CAuctionItem& auction) {
    std::string element, text;
    if (ebay::text::PageFindMatchingElement(page, element, "\"vi-VR-enddate-sec", "</span>", nullptr, 0,
                                            true) != kFound)
        return RC_MARKER_MISSING;
    HtmlElementText(element, text);
    if (text.empty())
        return RC_MARKER_MISSING;
    // Only the first blank becomes a hyphen, then ", 20" becomes "-": "Mar 12, 2009" gives
    // "Mar-12, 2009" and then "Mar-12-09".
    if (size_t blank = text.find(' '); blank != std::string::npos)
        text[blank] = '-';
    ebay::text::ReplaceAll(text, ", 20", "-");
    return ApplyEndTimeText(text, auction);
}

int ParseEndTimeOtherLayouts(std::string& page, CAuctionItem& auction) {
    int result = ParseEndDateSeconds(page, auction);
    if (result == RC_OK)
        return RC_OK;

    std::string element;
    // Only the first of these markers present on the page is read, whether or not its reading
    // succeeds.
    for (const char* marker : {"class=\"vi-is1-dt\"", "class=\"vi-is1-dt-eu\"", "class=\"vi-tm-left\""}) {
        if (ebay::text::PageElement(page, element, marker, "</span>", nullptr, 0, true) != kFound)
            continue;
        result = ReadElement(element, auction);
        break;
    }
    // Each vi-tm-left element is read in turn until one succeeds; start moves to end, and the loop
    // stops when end does not pass start, so one element is never read twice.
    int start = 0;
    for (int end = 0; result != RC_OK &&
                      ebay::text::PageFindMatchingElement(page, element, "\"vi-tm-left\"", "</span>", &end,
                                                          start, true) == kFound &&
                      end > start;
         start = end)
        result = ReadElement(element, auction);

    // Each ended-date hit is looked at in a 400-byte window starting 200 bytes before it; hits in
    // the first 100 bytes are skipped and the next search starts 30 bytes on.
    for (size_t at = ebay::text::Find(page, "class=\"endedDate\"");
         result != RC_OK && at != std::string::npos;
         at = ebay::text::Find(page, "class=\"endedDate\"", at + 30)) {
        if (at <= 100)
            continue;
        const std::string_view window = ebay::text::Window(page, static_cast<long long>(at) - 200, 400);
        if (ebay::text::PageElement(window, element, "class=\"u-flL  vi-bboxrev", "</div>", nullptr, 0,
                                    true) != kFound &&
            ebay::text::PageElement(window, element, "class=\"vi-tm-left\"", "</span>", nullptr, 0, true) !=
                kFound &&
            ebay::text::PageElement(window, element, "class=\"u-flL\"", "</div>", nullptr, 0, true) != kFound)
            continue;
        ebay::text::RemoveBytes(element, "\r\n\t");
        // These rewrites put "(" after the opening span, close that span before the endedDate
        // span, and add ")" after a "T" that ends a span.
        ebay::text::ReplaceAll(element, "L\"><span>", "L\"><span>(");
        ebay::text::ReplaceAll(element, "<span class=\"endedDate", "</span><span class=\"endedDate");
        ebay::text::ReplaceAll(element, "T</span>", "T)</span>");
        result = ReadElement(element, auction);
    }
    // The last attempt's result, or the end-date span's result when no other element was found.
    return result;
}
