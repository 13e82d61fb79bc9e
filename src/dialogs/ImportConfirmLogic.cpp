/*
 * Keeps the confirmation list's rules apart from its widgets. ImportCellText serves each cell's
 * text, FormatImportStatus the status line, and the bulk setters the check box actions. Texts read
 * from eBay are cleaned by CleanImportItemTexts. A header click updates the state through
 * ImportSortState::Click, and SortImportItems then orders the list using CompareKeys.
 */
#include "dialogs/ImportConfirmLogic.h"

#include <algorithm>
#include <cstring>

#include "core/Currency.h"
#include "core/TextCoding.h"
#include "core/Values.h"

namespace {

constexpr int kTitleMax = 512;
constexpr const char* kPound = "\xC2\xA3";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // Each search resumes after the inserted text, so the result is never rescanned. For example,
    // "&amp;amp;" with from "&amp;" and to "&" becomes "&amp;" at position 0; the search then
    // resumes at 1 and stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string WithGbp(std::string text) {
    ReplaceAll(text, kPound, "GBP ");
    return text;
}

// A price that does not parse counts as 0, so it sorts among the zero prices.
double Amount(const std::string& text) {
    double amount = 0;
    ParsePrice(&amount, text.c_str());
    return amount;
}

// -1, 0 or 1 for the column's keys of a and b.
int CompareKeys(const CImportItem& a, const CImportItem& b, int column) {
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
        case IMPCOL_ITEM:
            // strcmp's result is reduced to -1, 0 or 1 by comparing it with 0.
            return sign(std::strcmp(a.itemNumber, b.itemNumber), 0);
        case IMPCOL_DESCRIPTION:
            return sign(a.label, b.label);
        case IMPCOL_BIDS:
            return sign(a.bidCount, b.bidCount);
        case IMPCOL_PRICE:
            // Prices are compared as numbers, so 9.50 sorts below 10.00 even though its text sorts
            // higher.
            return sign(Amount(a.price), Amount(b.price));
        case IMPCOL_BUY_IT_NOW:
            return sign(Amount(a.secondPrice), Amount(b.secondPrice));
        case IMPCOL_PAYPAL:
            return sign(a.payPal, b.payPal);
        case IMPCOL_FLAG:
            return sign(a.flagMark, b.flagMark);
        default:
            return 0;
    }
}

}  // namespace

std::string FormatImportStatus(const CImportItems& job) {
    const auto ticked =
        std::count_if(job.items.begin(), job.items.end(), [](const auto& i) { return i->selected; });
    std::string text = std::to_string(job.found) + " found, for import " + std::to_string(ticked) + " of " +
                       std::to_string(job.items.size());
    if (job.oldLoadedAuctions != 0) {
        text += ", " + std::to_string(job.oldLoadedAuctions) + " already imported";
        if (job.deletedCount != 0)
            text += " (" + std::to_string(job.deletedCount) + " deleted)";
    }
    if (job.dublicateAuctions != 0)
        text += ", " + std::to_string(job.dublicateAuctions) + " duplicates";
    return text;
}

void CleanImportItemTexts(CImportItem& item) {
    item.SetPrice(WithGbp(item.price));
    item.SetSecondPrice(WithGbp(item.secondPrice));
    // This runs before DecodeHtmlText, so a title containing &amp;quot; reaches it as &quot;,
    // which it then decodes within kTitleMax.
    ReplaceAll(item.label, "&amp;", "&");
    DecodeHtmlText(item.label, kTitleMax);
}

std::string ImportCellText(const CImportItem& item, int column) {
    switch (column) {
        case IMPCOL_ITEM:
            return item.itemNumber;
        case IMPCOL_DESCRIPTION:
            return item.label;
        case IMPCOL_BIDS:
            if (item.bidCount < 0)
                return {};
            return item.bidCount == 0 ? "--" : std::to_string(item.bidCount);
        case IMPCOL_PRICE:
            return item.price;
        case IMPCOL_BUY_IT_NOW:
            if (item.secondPrice.empty() && item.buyItNow)
                return "Buy It Now";
            return item.secondPrice;
        default:
            return {};
    }
}

void SetAllImportFlags(ImportItemList& items, bool on) {
    for (auto& i : items) i->selected = on ? 1 : 0;
}

void ApplyNoFixedPrice(ImportItemList& items, bool ticked) {
    // Clearing the box ticks every item rather than restoring the earlier ticks. Ticking it
    // unticks the buy-it-now items and ticks all the others.
    for (auto& i : items) i->selected = ticked ? (i->buyItNow ? 0 : 1) : 1;
}

void SetAllFlagMarks(ImportItemList& items, bool ticked) {
    for (auto& i : items) i->flagMark = ticked ? 1 : 0;
}

// Any value other than 0, such as 2, becomes 0.
void ToggleFlagMark(CImportItem& item) {
    item.flagMark = item.flagMark == 0 ? 1 : 0;
}

void ImportSortState::Click(int clicked) {
    if (clicked == column) {
        ascending = !ascending;
    } else {
        column = clicked;
        ascending = false;
    }
}

void SortImportItems(ImportItemList& items, const ImportSortState& state) {
    if (state.column < 0)
        return;
    // Ties fall back to the item number, and that tie-break always runs ascending. So when sorting
    // by price descending, two items at 5.00 still keep item 100 before item 200.
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
        const int c = CompareKeys(*a, *b, state.column);
        if (c != 0)
            return state.ascending ? c < 0 : c > 0;
        return std::strcmp(a->itemNumber, b->itemNumber) < 0;
    });
}

// An empty base gives an empty address rather than a relative one.
std::string ImportItemPageAddress(const std::string& base, const std::string& number) {
    if (base.empty() || !IsValidItemNumber(number))
        return {};
    return base + "?ViewItem&item=" + number;
}
