/*
 * Turns one auction record into the grid's cell contents, tooltips, sort keys and find matches, so
 * nothing is stored per row. Status colours come from a fixed table of state rows whose text and
 * background colours can be overridden from the settings. FillAuctionCell picks a colour row by
 * state, or the new-item row, and then fills in the column's text, second line, image, overlay and
 * status frame. SortAuctions builds one key per auction under that auction's read lock, then
 * stable-sorts an index array and rebuilds the list from it. SplitFindWords upper-cases and splits
 * the find text, and AuctionMatchesFind tests the auction's fields against those words.
 */
#include "mainwindow/AuctionGridCells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "core/AuctionItem.h"
#include "core/AuctionTexts.h"
#include "core/Currency.h"
#include "core/DisplayFormats.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/SettingsStore.h"
#include "core/Values.h"
#include "mainwindow/GridColumns.h"

namespace {

constexpr const char* kSection = "Views\\Grid";
// Size of the scratch buffer that the format helpers write into for one cell or tooltip.
constexpr int kTextSize = 1024;

QString Text(const char* s) {
    return QString::fromUtf8(s);
}

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// The format must take exactly one int; output longer than the 64-byte buffer is cut off by
// snprintf.
QString Printf(const char* format, int value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return QString::fromLatin1(buf);
}

// FormatItemMoney chooses which amount of the auction to print from the column number.
QString Money(int column, const CAuctionItem& a) {
    char buf[128];
    return Text(FormatItemMoney(column, &a, buf, sizeof buf, false));
}

// Sets the image number and the mask bit together, so the cell is marked as carrying an image.
void SetImage(CGridItem& cell, int image) {
    cell.mask |= GIF_IMAGE;
    cell.image = image;
}

// Gives an empty string when the currency is unknown or has no prefix, so the amount then prints
// without one.
std::string CurrencyPrefix(int currencyId) {
    const CurrencyEntry* c = FindCurrency(currencyId);
    return c && c->prefix ? c->prefix : "";
}

// The amount is in cents and prints with two decimals after the prefix. For example, prefix "$",
// 1250 cents and "%s%.2f" give "$12.50". The format must take a string and then a double.
std::string PrefixedAmount(const char* format, int currencyId, int cents) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, CurrencyPrefix(currencyId).c_str(), cents / 100.0);
    return buf;
}

// Money columns: with price sort mode 1, MakeSortKey groups their keys by currency before
// comparing amounts.
bool IsMoneySortColumn(int column) {
    switch (column) {
        case COL_MY_BID:
        case COL_HIGH_BID:
        case COL_SHIPPING:
        case COL_ITEM_COST:
        case COL_EBAY_FEES:
        case COL_SOLD:
        case COL_START_PRICE:
        case COL_TOTAL:
        case COL_PROFIT:
            return true;
        default:
            return false;
    }
}

// Upper-cases ASCII a–z only; all other bytes, including UTF-8 sequences, stay as they are, so
// find ignores case only for Latin letters.
void UpperAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

}  // namespace

// Holds a scope on the auction for as long as this object lives; SortAuctions takes one per
// auction while it reads that auction's key fields.
AuctionReadLock::AuctionReadLock(const CAuctionItem* auction) : scope_(auction, 1) {}
AuctionReadLock::~AuctionReadLock() = default;

// ---------------------------------------------------------------- status colours

AuctionStatusColors::AuctionStatusColors()
    : rows_{
          {0x1, "Open Item", 0x000000, 0xFCF2F2},
          {0x5, "Open Item Outbid", 0x000000, 0x043CFB},
          {0x9, "Open Item High Bidder", 0x000000, 0x1EE145},
          {0x21, "Open Item Pending bid", 0x000000, 0x00FFFF},
          {0x1000, "Closed Item", 0x444444, 0xCACACA},
          {0x1010, "Won auctions", 0x454545, 0x8CFDA3},
          {0x1020, "Lost auctions", 0x454545, 0x688AFD},
          {0x81, "Open selling", 0x000000, 0xFFFFCC},
          {0x1080, "Closed selling", 0x000000, 0xCACAA1},
          {0x400, "Added item", 0x000000, 0xCAEEF8},
      },
      gridBackground_(0x454545) {}

// Re-reads each row's colours under keys built from the state in decimal: state 0x21 reads
// "TextColor#33" and "BgColor#33". Values are masked to their low 24 bits, and a missing key keeps
// the row's current colour.
void AuctionStatusColors::Load() {
    auto read = [](const std::string& key, GridColor def) {
        return static_cast<GridColor>(
            static_cast<uint32_t>(ReadSettingIntText(kSection, key, static_cast<int>(def))) & 0xFFFFFFu);
    };
    for (ItemStatusColors& row : rows_) {
        row.text = read("TextColor#" + std::to_string(row.state), row.text);
        row.background = read("BgColor#" + std::to_string(row.state), row.background);
    }
    // Unlike the rows, the grid background falls back to the fixed default rather than to its
    // current value.
    gridBackground_ = read("GridBgColor", 0x454545);
}

// Clears the deleted and removed bits first, so a deleted auction takes the colour of its base
// state; returns null when no row has exactly that state.
const ItemStatusColors* AuctionStatusColors::FindItemStatus(int status) const {
    const int state = status & ~STATE_BITS_DELETED_OR_REMOVED;
    for (const ItemStatusColors& row : rows_)
        if (row.state == state)
            return &row;
    return nullptr;
}

// ---------------------------------------------------------------- cells

int StatusMessageColumn(int code) {
    // The column whose cell is framed for an auction's status message; codes not listed give -1,
    // so no cell matches and none is framed.
    switch (code) {
        case 1:
        case 2:
        case 3:
        case 6:
        case 7:
        case 8:
        case 12:
            return COL_DESCRIPTION;
        case 4:
        case 5:
        case 10:
        case 13:
            return COL_HIGH_BID;
        case 9:
            return COL_AVAILABLE;
        default:
            return -1;
    }
}

std::string AuctionPictureFile(const CAuctionItem& a) {
    // The path names a file the picture check may delete: never from anything but digits.
    if (!IsValidItemNumber(a.itemNumber.c_str()))
        return {};
    // The picture path stays empty unless the item number passes IsValidItemNumber.
    return GetItemDataFile(&a);
}

bool FillAuctionCell(const CAuctionItem& a, int column, CGridItem& cell, const AuctionCellOptions& options) {
    // An unknown column returns false and leaves the cell untouched.
    const GridColumn* def = FindGridColumn(column);
    if (!def)
        return false;
    // Text and tooltip are flagged for every column, even when a case below leaves the text empty,
    // so cells without a value show blank.
    cell.Reset(false);
    cell.mask |= GIF_TEXT | GIF_TOOLTIP;
    // Maps the column's align to the cell format: align 1 gives 2, align 2 gives 1, and anything
    // else gives 0.
    cell.format = def->align == 1 ? 2 : def->align == 2 ? 1 : 0;
    if (options.colors) {
        // An auction flagged RF_NEW uses the 0x400 row whatever its state. A state without a row
        // falls back to the STATE_OPEN row, and if that is missing too, no colours are set.
        const ItemStatusColors* row =
            options.colors->FindItemStatus((a.runtimeFlags & RF_NEW) ? 0x400 : a.state);
        if (!row)
            row = options.colors->FindItemStatus(STATE_OPEN);
        if (row) {
            cell.mask |= GIF_TEXTCOLOR | GIF_BKCOLOR;
            cell.textColor = row->text;
            cell.bkColor = row->background;
        }
    }
    // One scratch buffer shared by the cases below.
    char buf[kTextSize];
    switch (column) {
        case COL_PICTURE:
            cell.mask |= GIF_PICTURE;
            cell.text = Text(AuctionPictureFile(a));
            break;
        case COL_ITEM_NUMBER:
            cell.text = Text(a.itemNumber.c_str());
            SetImage(cell, GetStateIcon(&a, 0, true));
            if (a.itemFlags & IF_WEB_SNIPE) {
                cell.mask |= GIF_OVERLAY;
                cell.overlay = IMG_WEB_SNIPE_OVERLAY;
            }
            // Only for states 0x21 and 0x09 does an unsynced web snipe replace the state icon; the
            // web-snipe overlay stays.
            if ((a.itemFlags & IF_WEB_SNIPE_UNSYNCED) && (a.state == 0x21 || a.state == 0x09))
                cell.image = IMG_UNSYNCED;
            break;
        case COL_FLAG:
            // A zero or unknown mark leaves the flag cell empty; otherwise its text is the mark
            // number.
            if (a.flagMark != 0)
                if (const CMark* mark = TheGlobals().FindMark(a.flagMark)) {
                    SetImage(cell, mark->image);
                    cell.text = QString::number(a.flagMark);
                }
            break;
        case COL_DESCRIPTION:
            cell.text = Text(a.title.c_str());
            // The second line shows the subtitle when there is one, otherwise the notes.
            cell.text2 = Text(a.Extras().subtitle[0] ? a.Extras().subtitle.c_str() : a.Extras().notes.c_str());
            cell.format |= GIF_WRAP;
            if (options.showIconWithNotes && a.Extras().notes[0])
                SetImage(cell, IMG_NOTES);
            break;
        case COL_MY_BID:
            if (a.maxBid != 0)
                cell.text = Money(column, a);
            if (a.itemFlags & IF_WEB_SNIPE)
                SetImage(cell, IMG_WEB_BID);
            break;
        case COL_HIGH_BID:
            if (a.currentPrice != 0)
                cell.text = Money(column, a);
            if (a.itemFlags & IF_RESERVE_NOT_MET)
                SetImage(cell, IMG_RESERVE_NOT_MET);
            else if (a.itemFlags & IF_HIGH_BIDDER_HIDDEN)
                SetImage(cell, IMG_UNKNOWN_BIDDER);
            break;
        case COL_SHIPPING:
            cell.text = Text(FormatShippingText(&a, buf, sizeof buf, 0, false, 0));
            break;
        case COL_BIDS:
            cell.text = Printf("%d", a.bidCount);
            break;
        case COL_AVAILABLE:
            // When more are sold than the quantity, the difference is negative and the cell stays
            // blank.
            if (a.quantity - a.quantitySold >= 0)
                cell.text = Printf("%d", a.quantity - a.quantitySold);
            break;
        case COL_BUY_IT_NOW:
            if (a.buyItNowPrice != 0)
                cell.text = Money(column, a);
            break;
        case COL_PAYPAL:
            if (a.AcceptsPayPal())
                SetImage(cell, IMG_PAYPAL);
            break;
        case COL_TIME_REMAINING:
            cell.text = Text(FormatTimeLeftText(&a, buf, sizeof buf));
            break;
        case COL_TIME_TO_BID: {
            const CTime bidTime = a.GetBidTime();
            // Only snipes with a bid time set show a countdown here.
            if (a.bidType == BIDTYPE_SNIPE && bidTime != AuctionNullTime())
                cell.text = Text(TheEbayTime().FormatTimeLeft(buf, sizeof buf, bidTime, false, 1));
            break;
        }
        case COL_END_DATE:
            cell.text = Text(FormatEndDateText(&a, buf, sizeof buf));
            break;
        case COL_SELLER: {
            // Seller "bob" with feedback 12 gives "bob (12)". Positive feedback is kept in
            // hundredths, so 9875 shows as "Feedback: 98.75". The low-feedback icon compares
            // against the options threshold in the same units.
            std::snprintf(buf, sizeof buf, "%s (%d)", a.seller.c_str(), a.sellerFeedback);
            cell.text = Text(buf);
            std::snprintf(buf, sizeof buf, "Feedback: %.2f", a.sellerPositiveFeedback / 100.0);
            cell.text2 = Text(buf);
            cell.format |= GIF_WRAP;
            if (a.sellerPositiveFeedback < options.warmSellerFeedback)
                SetImage(cell, IMG_LOW_FEEDBACK);
            break;
        }
        case COL_HIGH_BIDDER:
            cell.text = Text(a.highBidder.c_str());
            if (a.highBidderFeedback != -1)
                cell.text += Printf(" (%d)", a.highBidderFeedback);
            break;
        case COL_BID_GROUP:
            if (const CGroupItem* group = GetGroupManager().FindById(a.bidGroup)) {
                cell.text = Text(group->name);
                // A group colour of -1 keeps the status background; any other value replaces it
                // with its low 24 bits.
                if (group->colour != -1) {
                    cell.mask |= GIF_BKCOLOR;
                    cell.bkColor = static_cast<GridColor>(static_cast<uint32_t>(group->colour) & 0xFFFFFFu);
                }
            }
            break;
        case COL_NOTES:
            cell.text = Text(a.Extras().notes.c_str());
            break;
        case COL_TOTAL:
            cell.text = Money(column, a);
            break;
        case COL_LOCATION:
            cell.text = Text(a.location.c_str());
            break;
        case COL_SHIPS_TO:
            cell.text = Text(a.shipsTo.c_str());
            break;
        case COL_ITEM_COST:
            if (a.itemCost > 0)
                cell.text = Money(column, a);
            break;
        case COL_EBAY_FEES:
            if (a.ebayFees > 0)
                cell.text = Money(column, a);
            break;
        case COL_PROFIT:
            if (a.GetProfit() != 0)
                cell.text = Money(column, a);
            break;
        case COL_SNIPE_ID:
            cell.text = Text(a.snipeAccount.c_str());
            break;
        case COL_TIME_ADDED:
            cell.text =
                Text(FormatDateTimeText(&a.timeAdded, true, buf, sizeof buf, GetDatePattern().c_str()));
            break;
        case COL_SOLD:
            if (a.quantitySold != 0)
                cell.text = Printf("%d", a.quantitySold);
            break;
        case COL_START_PRICE:
            if (a.startPrice != 0)
                cell.text = Text(PrefixedAmount("%s%.2f", a.currencyId, a.startPrice));
            break;
        case COL_WATCHERS:
            if (a.watchers != -1)
                cell.text = Printf("%d", a.watchers);
            break;
        case COL_TOTAL_QTY:
            // For example, quantity 5 with more available shows "5+".
            if (a.quantity != 0)
                cell.text = Printf("%d", a.quantity) + (a.moreAvailable ? QStringLiteral("+") : QString());
            break;
        default:
            break;
    }
    // Frames only the cell that StatusMessageColumn picks for the status code, and only when there
    // is status text.
    if (!a.Extras().statusText.empty() && StatusMessageColumn(a.statusCode) == column) {
        cell.mask |= GIF_STATE;
        cell.state |= GIS_FRAMED;
    }
    return true;
}

// ---------------------------------------------------------------- tooltips

std::string AuctionCellToolTip(const CAuctionItem& a, int column, bool onImage, bool leftmost) {
    char buf[kTextSize];
    // Uses the same test FillAuctionCell uses for the frame, so the framed cell's tooltip is the
    // status text.
    const bool statusHere = !a.Extras().statusText.empty() && StatusMessageColumn(a.statusCode) == column;
    // The default text for columns that add to it, or that return it when their own field is
    // empty, such as location and ships-to.
    std::string tip = "Place a bid";
    switch (column) {
        case COL_PICTURE:
        case COL_ITEM_NUMBER:
            // Away from the image and off the leftmost column, the item-number and picture cells
            // only offer opening the page.
            if (!onImage && !leftmost)
                return "Open auction page";
            tip = FormatStateText(&a, buf, sizeof buf, true);
            if (a.itemFlags & IF_IMMEDIATE_PAYMENT)
                tip += "\nImmediate payment required";
            if (a.itemFlags & IF_WEB_SNIPE) {
                tip += "\nWeb snipe";
                if (a.itemFlags & IF_WEB_SNIPE_UNSYNCED)
                    tip += "\nAuction needs to be synchronized!!!";
            }
            // The group manager receives the tip string and the buffer size for the bid group's
            // summary.
            GetGroupManager().GetGroupSummary(a.bidGroup, &tip, kTextSize, false, nullptr, nullptr);
            return tip;
        case COL_FLAG: {
            const CMark* mark = a.flagMark ? TheGlobals().FindMark(a.flagMark) : nullptr;
            return mark ? mark->name : "Flag item";
        }
        case COL_DESCRIPTION:
            if (statusHere)
                return a.Extras().statusText;
            if (onImage && a.Extras().notes[0])
                return a.Extras().notes.str();
            // The description tooltip is the default text, then the title and the subtitle, each
            // on a new line.
            tip += "\r\n" + a.title.str();
            if (a.Extras().subtitle[0])
                tip += "\r\n" + a.Extras().subtitle.str();
            return tip;
        case COL_MY_BID:
        case COL_HIGH_BID: {
            if (column == COL_HIGH_BID && statusHere)
                return a.Extras().statusText;
            if (onImage && column == COL_MY_BID)
                return "Web bid";
            if (onImage && column == COL_HIGH_BID) {
                if (a.itemFlags & IF_RESERVE_NOT_MET)
                    return "\nReserve not met";
                if (a.itemFlags & IF_HIGH_BIDDER_HIDDEN)
                    return "\nUknown high bidder";
            }
            // My Bid uses the maximum bid and High Bid the current price. The converted amount
            // replaces the default text only when the conversion succeeds.
            const int amount = column == COL_MY_BID ? a.maxBid : a.currentPrice;
            std::string converted;
            if (TheGlobals().FormatConverted(converted, amount, FindCurrency(a.currencyId), nullptr))
                tip = "Approx: " + converted;
            const std::string total = FormatTotalText(&a, buf, sizeof buf, amount, false);
            if (!total.empty())
                tip += "\r\n" + total;
            // The starting bid is added only when it is set and differs from the current price.
            if (column == COL_HIGH_BID && a.startPrice != 0 && a.startPrice != a.currentPrice)
                tip += PrefixedAmount("\r\nStarting bid: %s%.2f", a.currencyId, a.startPrice);
            return tip;
        }
        case COL_SHIPPING: {
            std::string user = FormatUserText(&a, buf, sizeof buf);
            if (!user.empty())
                user += "\r\n";
            return user + "Custom shipping";
        }
        case COL_AVAILABLE:
            // Status code 9 belongs to this column in StatusMessageColumn, so its message shows
            // here.
            if (a.statusCode == 9 && !a.Extras().statusText.empty())
                return a.Extras().statusText;
            return "View Bid History";
        case COL_BIDS:
        case COL_SOLD:
            return "View Bid History";
        case COL_BUY_IT_NOW:
            if (a.firstBuyItNow != 0 && a.firstBuyItNow != a.buyItNowPrice)
                return PrefixedAmount("Starting BuyItNow: %s%.2f", a.currencyId, a.firstBuyItNow);
            return "Place Bid";
        case COL_SELLER:
            if (onImage) {
                // Feedback 9875 gives "Positive feedback: 98.75%".
                std::snprintf(buf, sizeof buf, "Positive feedback: %.02f%%",
                              a.sellerPositiveFeedback / 100.0);
                return buf;
            }
            tip = "View seller's other items";
            if (a.seller[0] && a.sellerFeedback != -1)
                tip += std::string("\r\n") + FormatFeedbackText(&a, buf, sizeof buf);
            return tip;
        case COL_BID_GROUP:
            return "Bid group properites";
        case COL_NOTES:
            return a.Extras().notes[0] ? a.Extras().notes.str() : "Write a note";
        case COL_LOCATION:
            return a.location[0] ? a.location.str() : tip;
        case COL_SHIPS_TO:
            return a.shipsTo[0] ? a.shipsTo.str() : tip;
        case COL_ITEM_COST:
            return "Item Cost";
        case COL_EBAY_FEES:
            return "open eBay Fees";
        default:
            return "Place Bid";
    }
}

std::string AuctionNotesText(const CAuctionItem* a) {
    // Notes come first, then the subtitle, and otherwise a fixed prompt; a null auction also gets
    // the prompt.
    if (a && a->Extras().notes[0])
        return a->Extras().notes.str();
    if (a && a->Extras().subtitle[0])
        return a->Extras().subtitle.str();
    return "Acution Notes or Subtitle";
}

// ---------------------------------------------------------------- sorting

int CompareIntValues(int a, int b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

int CompareTextValues(const char* a, const char* b) {
    // Null counts as empty; the comparison is bytewise, so it is case-sensitive, and the result is
    // reduced to -1, 0 or 1.
    const int r = std::strcmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

bool IsTextSortColumn(int column, int sellerSortMode) {
    switch (column) {
        case COL_ITEM_NUMBER:
        case COL_DESCRIPTION:
        case COL_HIGH_BIDDER:
        case COL_NOTES:
        case COL_LOCATION:
        case COL_SHIPS_TO:
        case COL_BID_GROUP:
            return true;
        case COL_SELLER:
            // The seller column sorts as text unless mode 1 or 2 chooses a numeric feedback key.
            return sellerSortMode != 1 && sellerSortMode != 2;
        default:
            return false;
    }
}

AuctionSortKey MakeSortKey(const CAuctionItem& a, int column, int sellerSortMode, int priceSortMode) {
    AuctionSortKey key;
    // The currency group is set only for money columns in price mode 1; otherwise it keeps the
    // key's default for every auction, so only the number decides.
    if (IsMoneySortColumn(column) && priceSortMode == 1)
        key.group = a.currencyId;
    switch (column) {
        case COL_ITEM_NUMBER:
            key.text = a.itemNumber.str();
            break;
        case COL_DESCRIPTION:
            key.text = a.title.str();
            break;
        case COL_HIGH_BIDDER:
            key.text = a.highBidder.str();
            break;
        case COL_NOTES:
            key.text = a.Extras().notes.str();
            break;
        case COL_LOCATION:
            key.text = a.location.str();
            break;
        case COL_SHIPS_TO:
            key.text = a.shipsTo.str();
            break;
        case COL_BID_GROUP:
            if (const CGroupItem* group = GetGroupManager().FindById(a.bidGroup))
                key.text = group->name;
            break;
        case COL_SELLER:
            if (sellerSortMode == 1)
                key.number = a.sellerFeedback;
            else if (sellerSortMode == 2)
                key.number = a.sellerPositiveFeedback;
            else
                key.text = a.seller.str();
            break;
        case COL_FLAG:
            key.number = a.flagMark;
            break;
        case COL_BIDS:
            key.number = a.bidCount;
            break;
        case COL_AVAILABLE:
            key.number = a.quantity - a.quantitySold;
            break;
        case COL_BUY_IT_NOW:
            key.number = a.buyItNowPrice;
            break;
        case COL_PAYPAL:
            key.number = a.AcceptsPayPal() ? 1 : 0;
            break;
        case COL_WATCHERS:
            key.number = a.watchers;
            break;
        case COL_TOTAL_QTY:
            key.number = a.quantity;
            break;
        case COL_MY_BID:
            key.number = a.maxBid;
            break;
        case COL_HIGH_BID:
            key.number = a.currentPrice;
            break;
        case COL_SHIPPING:
            key.number = a.shippingCost;
            break;
        case COL_ITEM_COST:
            key.number = a.itemCost;
            break;
        case COL_EBAY_FEES:
            key.number = a.ebayFees;
            break;
        case COL_SOLD:
            key.number = a.quantitySold;
            break;
        case COL_START_PRICE:
            key.number = a.startPrice;
            break;
        case COL_TOTAL:
            // A negative shipping cost counts as 0, and the sum is 64-bit; a price of 1000 with
            // shipping -1 gives 1000.
            key.number = static_cast<int64_t>(a.currentPrice) + (a.shippingCost >= 0 ? a.shippingCost : 0);
            break;
        case COL_PROFIT:
            key.number = a.GetProfit();
            break;
        case COL_TIME_TO_BID:
            key.number = a.GetBidTime().GetTime();
            break;
        case COL_TIME_ADDED:
            key.number = a.timeAdded.GetTime();
            break;
        default:
            // Any other column, including time remaining and end date, sorts by end time.
            key.number = a.endTime.GetTime();
            break;
    }
    return key;
}

int CompareSortKeys(const AuctionSortKey& a, const AuctionSortKey& b, bool text) {
    // Text keys compare their text only. Number keys compare the currency group first, so
    // different currencies never interleave, and then the number.
    if (text)
        return CompareTextValues(a.text.c_str(), b.text.c_str());
    if (a.group != b.group)
        return a.group < b.group ? -1 : 1;
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

void SortAuctions(std::vector<CAuctionItem*>& list, int column, bool ascending, int sellerSortMode,
                  int priceSortMode) {
    // Keys are built once, each under its auction's lock, so the comparator reads no auction and
    // no lock is held during the sort.
    std::vector<AuctionSortKey> keys;
    keys.reserve(list.size());
    for (CAuctionItem* a : list) {
        AuctionReadLock lock(a);
        keys.push_back(MakeSortKey(*a, column, sellerSortMode, priceSortMode));
    }
    const bool text = IsTextSortColumn(column, sellerSortMode);
    std::vector<uint32_t> order(list.size());
    std::iota(order.begin(), order.end(), 0u);
    // The stable sort keeps equal keys in their previous order in both directions. For example,
    // bid counts 2, 0, 2 sorted ascending give the original positions 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        const int r = CompareSortKeys(keys[x], keys[y], text);
        return ascending ? r < 0 : r > 0;
    });
    // The list is rebuilt in index order and swapped into the caller's vector.
    std::vector<CAuctionItem*> sorted;
    sorted.reserve(list.size());
    for (uint32_t i : order) sorted.push_back(list[i]);
    list.swap(sorted);
}

// ---------------------------------------------------------------- find

std::vector<std::string> SplitFindWords(const std::string& text) {
    std::string t = text;
    // Only trailing blanks are trimmed; leading ones stay and produce an empty first word.
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.pop_back();
    UpperAscii(t);
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        const size_t blank = t.find(' ', start);
        // Splits on single spaces, so "ab  cd " gives "AB", "" and "CD". Empty text gives one
        // empty word, and AuctionMatchesFind skips empty words, so every auction matches.
        words.push_back(t.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return words;
}

bool AuctionMatchesFind(const CAuctionItem& a, const std::vector<std::string>& words) {
    // An auction matches when one field holds every word. "RED LAMP" matches the title "Red lamp",
    // but not the title "Red" with the seller "lamp".
    const std::string_view fields[] = {a.title,      a.itemNumber, a.seller, a.Extras().notes,
                                       a.highBidder, a.location,   a.shipsTo};
    std::string upper;
    for (std::string_view field : fields) {
        // Each field is upper-cased the same ASCII way as the words, so a–z match without regard
        // to case.
        upper.assign(field);
        UpperAscii(upper);
        bool all = true;
        for (const std::string& word : words)
            if (!word.empty() && upper.find(word) == std::string::npos) {
                all = false;
                break;
            }
        if (all)
            return true;
    }
    return false;
}
