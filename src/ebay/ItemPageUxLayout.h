#pragma once
// The item page layouts eBay has served since about 2022 (the "x-" and
// "ux-" modules, attributes often without quotes): price box, bid count,
// timer, seller section and seller card, shipping line, availability and
// status message. On a page of these layouts (IsUxLayout) the item page
// reader takes the seller, the quantities, the status box and the payment
// flags only from here: the older layouts' phrase readers are not run there.
// Elsewhere the readers of the older layouts are tried first; these fill
// what they leave unread.
//
// Everything here is looked for only in the page's own markup and its own
// script data: never inside the seller's description (DescriptionRange, made
// blank by BlankSellerDescription before any reader runs), HTML comments, or
// other items' data.
#include <string>
#include <string_view>

class CAuctionItem;

// True when the page is of today's layouts: it has the timer's data, the
// price box or the title heading. A seller's text printed in such a page
// (its title in the heading, the page's title, alt texts and script data)
// never counts as eBay's markup or as the end time.
bool IsUxLayout(std::string_view page);

// True when the position lies inside the value of the named attribute of a
// tag (not in the page's text nor in another attribute's value).
bool InTagAttribute(std::string_view page, size_t at, std::string_view attribute);

// Whether the page holds a marker of the older layouts where eBay writes it:
// a marker written `id="...` or `class="...` only inside that attribute of a
// tag; on today's layouts (ux) a JSON marker ("...) only in the page's
// script data and any other marker (an address) only in a link's href.
bool HasPageMarker(std::string_view page, std::string_view marker, bool ux);
// True when text occurs with its first byte inside a value of the named
// attribute of a tag (an address in a picture's "src").
bool ContainsInAttribute(std::string_view page, std::string_view text, std::string_view attribute);
// The first occurrence of marker whose bytes from `offset` on lie inside a
// value of the named attribute of a tag (`class="ic-m` with offset 7: the
// class of a tag, never the same characters in the page's text); npos when none.
size_t FindInAttribute(std::string_view page, std::string_view marker, size_t offset, std::string_view attribute);
// The first occurrence of a JSON marker of the older layouts at or after
// from; on today's layouts (ux) only one in the page's script data counts.
size_t FindDataMarker(std::string_view page, std::string_view marker, bool ux, size_t from = 0);

// What the price box (or the buy-box data) says the listing is.
enum class PriceBoxKind { kUnknown, kAuction, kFixedPrice };
PriceBoxKind ReadPriceBoxKind(std::string_view page);

// The bytes of the seller's description inside the page, [begin, end); begin
// == end when the page has none. The description is the seller's HTML: it
// can hold any marker of eBay's.
struct TextRange {
    size_t begin = 0;
    size_t end = 0;
};
TextRange DescriptionRange(std::string_view page);
// Overwrites the description's content with blanks (the page keeps its length).
void BlankSellerDescription(std::string& page);

// True when the price box has a Buy It Now price, or offers a best offer.
bool HasUxBuyItNowPrice(std::string_view page);
bool HasUxBestOffer(std::string_view page);

// The title heading of the x- layout, its text without the separators that
// stand alone in it; false when there is none.
bool ReadUxTitle(std::string_view page, std::string& title);

// Current and Buy It Now price from the price box, in the site's number
// format; 0 when a current price with a currency was read, else 205.
int ReadUxPrices(std::string_view page, CAuctionItem& auction);

// Bid count from the price box or the buy-box data; true when read.
bool ReadUxBidCount(std::string_view page, CAuctionItem& auction);

// Quantity available and sold from the availability line (the d- or, from
// 2026, the x- box, a text per span), else from the listing's own quantity
// module of the script data; true when one was read.
bool ReadUxAvailability(std::string_view page, CAuctionItem& auction, bool& quantityRead, bool& soldRead);

// The end time of the page's timer (an ISO time in UTC), else the end in the
// listing's own data ("endDate"); 0 when stored, 205 when the page gives
// neither, 204 when not a valid time or more than 90 days after eBay's now.
int ReadUxEndTime(std::string_view page, CAuctionItem& auction);

// Seller and feedback from the seller section or the seller card; 0 when a
// seller id was stored, else 205.
int ReadUxSeller(std::string_view page, CAuctionItem& auction);

// Shipping cost (or the free / calculated codes) from the shipping line, an
// amount only in the listing's currency; 0 when read.
int ReadUxShipping(std::string_view page, CAuctionItem& auction);

// True when the page's status message says the listing has ended or sold.
bool UxEndedNotice(std::string_view page);

// What the status box says to the signed-in user (the codes of ItemStatus.h):
// the text of the first element whose class or id is a status box's name
// (msgTextAlign, v4-1-msg, vi-container, vi-tm-pbt10) that states a known
// status; kStatusNone when none does. The same names and texts anywhere else
// (a title, an item specific) are no status box.
int ReadUxStatusMessage(std::string_view page);

// All text of an element or window, tags and comments dropped, blanks
// collapsed and "&nbsp;" as a blank; a text cut off by the window's end is dropped.
std::string VisibleText(std::string_view html);
