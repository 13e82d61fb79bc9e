// Readers of the My eBay list pages.
#include "ebay/MyEbayPages.h"

#include <cstring>
#include <unordered_set>

#include "ebay/HtmlHelpers.h"
#include "ebay/ImportFilter.h"
#include "ebay/ImportSearchParser.h"
#include "ebay/TextUtil.h"

namespace {

using ebay::kFound;

// Returns whatever TextBetween leaves in out; the found code is dropped, so a caller that must
// tell a missing marker apart needs TextBetween itself.
std::string Between(std::string_view source, const char* begin, const char* end) {
    std::string out;
    TextBetween(source, out, begin, end);
    return out;
}

// Walks the blocks begin … end (markers included) of a page.
template <typename Read>
void ForEachBlock(std::string_view page, const char* begin, const char* end, Read read) {
    int position = 0;
    std::string block;
    while (static_cast<size_t>(position) < page.size()) {
        int endPos = 0;
        // Stops at the first block not found, and also when endPos lies before position, since
        // moving on from there would revisit text already read.
        if (TextBetweenWithMarkers(page, block, begin, end, &endPos, position, true) != kFound ||
            endPos < position)
            return;
        // On to the end of this block's end marker: the next block may follow at once.
        position = endPos + static_cast<int>(std::strlen(end));
        // read's bool result is ignored: a callback returning false only skips its own block, and
        // the walk goes on.
        read(block);
    }
}

}  // namespace

// One linear scan per call; a duplicate is not appended and is destroyed with the unique_ptr
// parameter.
bool AddIfNewNumber(ImportItemList& list, std::unique_ptr<CImportItem> item) {
    for (const auto& other : list)
        if (std::string_view(other->itemNumber) == item->itemNumber)
            return false;
    list.push_back(std::move(item));
    return true;
}

int ParseMyEbayContainerItems(std::string_view page, ImportItemList& list) {
    // Seeded with the numbers already in list, so entries repeated within this page or seen on
    // earlier pages are skipped.
    std::unordered_set<std::string> numbers;
    for (const auto& item : list) numbers.insert(item->itemNumber);
    // The sign-in browser hands over its document as serialised HTML, which
    // spells the element names in lower case.
    const bool lower = page.find("<actionParam>") == std::string_view::npos &&
                       page.find("<actionparam>") != std::string_view::npos;
    // Lower-case markers are used only when no mixed-case <actionParam> occurs at all; a page with
    // both spellings is read with the mixed-case ones.
    const char* begin = lower ? "<actionparam>" : "<actionParam>";
    const char* end = lower ? "</actionparam>" : "</actionParam>";
    ForEachBlock(page, begin, end, [&](const std::string& block) {
        std::string url;
        if (TextBetween(block, url, "<url>", "</url>") != kFound)
            return false;
        char number[32];
        int site = 0;
        if (ItemNumberFromUrl(url, number, sizeof number, &site) != kFound)
            return false;
        auto item = std::make_unique<CImportItem>(0);
        item->SetItemNumber(number);
        item->site = site;
        item->label = Between(block, "<label>", "</label>");
        // A repeated number drops the item already built here, yet the callback still returns
        // true. Example: a list of 3 and a page with 2 new entries and 1 repeat returns 5.
        if (numbers.insert(number).second)
            list.push_back(std::move(item));
        return true;
    });
    return static_cast<int>(list.size());
}

int ParseMyEbayJsonItems(int type, std::string_view page, ImportItemList& list, int* total) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (type == IMPORT_BIDS || type == IMPORT_PURCHASES) {
        begin = "\"entryId\":";
        end = "\"itemId\":";
    } else if (type == IMPORT_WATCH || type == IMPORT_FILTERED_WATCH) {
        begin = "\"MyebayActivityItemCard\",";
        end = ",\"action\"";
    } else if (type == IMPORT_SAVED_SEARCHES) {
        begin = "\"keyword\":";
        end = ",\"rowActions\"";
    } else {
        return 0;
    }
    // The count is read from the text between the two markers, e.g. "12" in "title":"All (12)",;
    // an unknown type has returned before total is touched.
    if (total)
        *total = LeadingInt(Between(page, "\"title\":\"All (", ")\","));
    ForEachBlock(page, begin, end, [&](const std::string& block) {
        auto item = std::make_unique<CImportItem>(0);
        if (type == IMPORT_SAVED_SEARCHES) {
            item->label = Between(block, "\"searchTitle\":\"", "\",");
            item->secondText = Between(block, "\"searchUrl\":\"", "\",");
            ebay::ReplaceAll(item->secondText, "\\u002F", "/");
            item->kind = IMPORT_KIND_SAVED_SEARCH;
        } else {
            const bool entry = type == IMPORT_BIDS || type == IMPORT_PURCHASES;
            // The block includes its begin marker, so an entry's number is the text right after
            // "entryId": up to the next ,".
            const std::string number =
                entry ? Between(block, "\"entryId\":", ",\"") : Between(block, "\"listingId\":\"", "\",");
            // A number from the page reaches addresses and the data file only when it is one.
            if (!IsImportItemNumber(number))
                return false;
            item->SetItemNumber(number);
            item->label =
                entry ? Between(block, "\"label\":\"", "\",") : Between(block, "\"text\":\"", "\"}]");
        }
        // Appended without checking numbers already in list, unlike the container reader.
        list.push_back(std::move(item));
        return true;
    });
    return static_cast<int>(list.size());
}
