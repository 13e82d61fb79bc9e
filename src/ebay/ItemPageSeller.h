#pragma once
// Descriptive values of an item page: seller and feedback, transaction id,
// high bidder, location, ships-to, picture, and the PayPal, immediate
// payment, reserve and watcher values.
#include <string>
#include <string_view>

class CAuctionItem;

// eBay host names the readers match literally. Real values by default; tests
// and the settings layer may replace them.
struct PageHostSettings {
    // Scheme and member-profile host up to and including "ebay." (every site).
    std::string profileLinkPrefix = "https://myworld.ebay.";
    // Scheme, member-profile host and path of a member's profile, US and UK sites.
    std::string usProfileAddress = "https://myworld.ebay.com";
    std::string ukProfileAddress = "https://myworld.ebay.co.uk";
    // Host and domain of eBay's static pictures.
    std::string staticPictureHost = "pics.ebaystatic.com";
    std::string staticPictureDomain = "ebaystatic.com";
    // Scheme and host of the feedback pages (bid histories link to them).
    std::string feedbackPageAddress = "https://feedback.ebay.com";
};
const PageHostSettings& GetPageHosts();
void SetPageHosts(const PageHostSettings& hosts);

// True for a text that can be an eBay user id: 1 to 64 letters, digits and
// ".", "_", "-", "*" (the stars of a masked bidder). Anything else read where
// a user id should be (markup, a script's leftovers) is not one.
bool IsEbayUserId(std::string_view text);

// The seller and what goes with it. A seller id is stored only when it is
// (URL-decoded) a valid user id; otherwise the stored one stays.
int ParseSellerInfo(std::string_view page, CAuctionItem& auction);
// The same, told whether the page is of today's layouts (IsUxLayout): there
// the seller comes only from today's seller section, card or listing data.
int ParseSellerInfo(std::string_view page, CAuctionItem& auction, bool ux);
int ParseSellerId(std::string_view text, CAuctionItem& auction);
double ParsePositiveFeedback(std::string_view text);
int ParseSellerFeedbackScore(std::string_view text, const CAuctionItem& auction);
void ParseTransactionId(std::string_view page, CAuctionItem& auction);
int ParseHighBidderHistory(std::string_view page, CAuctionItem& auction);
int ParseItemLocation(std::string_view page, CAuctionItem& auction);
int ParseShipsTo(std::string_view page, CAuctionItem& auction);
int ParsePictureAddress(std::string_view page, CAuctionItem& auction);
// The same, told whether the page is of today's layouts (IsUxLayout): there
// ships-to and the picture are read only from eBay's markup (a class, id or
// property of a tag) or the listing's script data, the reserve only from the
// listing's data; never from a seller's words that say the same.
int ParseShipsTo(std::string_view page, CAuctionItem& auction, bool ux);
int ParsePictureAddress(std::string_view page, CAuctionItem& auction, bool ux);
// The PayPal and immediate-payment flags; on today's layouts (ux) PayPal only
// from eBay's logo picture or the listing's data, immediate payment not at all.
void ParsePayPalAccepted(std::string_view page, CAuctionItem& auction);
void ParsePayPalAccepted(std::string_view page, CAuctionItem& auction, bool ux);
void ParseImmediatePayment(std::string_view page, CAuctionItem& auction);
void ParseImmediatePayment(std::string_view page, CAuctionItem& auction, bool ux);
void ParseReserveNotMet(std::string_view page, CAuctionItem& auction);
void ParseReserveNotMet(std::string_view page, CAuctionItem& auction, bool ux);
void ParseWatchers(std::string_view page, CAuctionItem& auction);
