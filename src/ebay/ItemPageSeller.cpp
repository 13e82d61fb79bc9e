/*
 * Reads an item page's seller, feedback, location, shipping, picture, payment, reserve and watcher
 * details into its auction record, each from the first layout that yields it. Each parser with a
 * ux overload has a short form that decides IsUxLayout once and passes it on. On today's layouts,
 * OlderMarker and FindDataMarker accept markers only inside eBay's own attributes and data, so a
 * seller's words cannot supply a value. Profile and picture host addresses are shared by the whole
 * process: SetPageHosts replaces them under a mutex, and GetPageHosts gives each thread a fresh
 * copy. ParseSellerInfo sets the seller before reading the feedback score, because that score's
 * markers are built from the seller id.
 */
#include "ebay/ItemPageSeller.h"

#include <mutex>

#include "core/AuctionItem.h"
#include "core/ResultCodes.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/ItemPageUxLayout.h"
#include "ebay/ParserText.h"

namespace {

using ebay::kFound;
using ebay::text::Contains;
using ebay::text::ContainsAny;

// ParseReserveNotMet passes this to UpdateDisplayFlags whenever the page shows no reserve-not-met
// marker.
constexpr int kClearReserveNotMet = -2;

// Guards g_hosts; both accessors lock it, so a SetPageHosts on one thread never tears a copy being
// taken on another.
std::mutex g_hostsMutex;
PageHostSettings g_hosts;

// Clears text first, so a missing element leaves it empty. True means only that the element was
// found; its text may still be empty, which is why callers also test text.empty(). start is the
// offset where the element search begins.
bool ElementText(std::string_view source, const char* begin, const char* end, std::string& text,
                 int start = 0) {
    std::string element;
    text.clear();
    if (ebay::text::PageElement(source, element, begin, end, nullptr, start, true) != kFound) return false;
    HtmlElementText(element, text);
    return true;
}

// Seller id from one of the profile-link forms; empty when none.
std::string SellerIdText(std::string_view text) {
    // Copied by value because the reference GetPageHosts returns is overwritten by the next call
    // on this thread.
    const PageHostSettings hosts = GetPageHosts();
    std::string element, inner, out;
    const std::string linkMarker = "href=\"" + hosts.profileLinkPrefix;
    if (ebay::text::PageElement(text, element, linkMarker.c_str(), "</a>", nullptr, 0, true) == kFound) {
        if (ebay::text::PageElement(element, inner, "class=\"mbg", "</span>", nullptr, 0, true) == kFound) element = inner;
        HtmlElementText(element, out);
        if (!out.empty()) return out;
    }
    // Only the first profile address present on the page is tried: because of the break, a page
    // whose US profile address yields no id never has its UK address read.
    for (const std::string& profile : {hosts.usProfileAddress, hosts.ukProfileAddress}) {
        if (ebay::text::PageTextBetween(text, inner, profile.c_str(), "\">") != kFound) continue;
        // The id is the path text after the first "/" up to "?", or else the title attribute.
        if (ebay::text::PageTextBetween(inner, out, "/", "?") == kFound || ebay::text::PageTextBetween(inner, out, "title=\"", "\"") == kFound) {
            if (!out.empty()) return out;
        }
        break;
    }
    if (ElementText(text, "class=\"mbg-nw\"", "</span>", out) && !out.empty()) return out;
    // The three "Seller:" forms take the userid query value up to the escaped ampersand, each
    // bounded by a different closing marker.
    if (ebay::text::PageTextBetween(text, inner, "Seller:", "</a><img src") == kFound &&
        ebay::text::PageTextBetween(inner, out, "userid=", "&amp;") == kFound && !out.empty())
        return out;
    if (ebay::text::PageTextBetween(text, inner, "Seller:", ":feedback:") == kFound &&
        ebay::text::PageTextBetween(inner, out, "userid=", "&amp;") == kFound && !out.empty())
        return out;
    if (ebay::text::PageTextBetween(text, inner, "Seller information:", "</a><img src") == kFound &&
        ebay::text::PageTextBetween(inner, out, "userid=", "&amp;") == kFound && !out.empty())
        return out;
    return {};
}

// Works on its own copy, so the caller's text stays unchanged.
std::string UrlDecoded(std::string text) {
    UrlDecodeInPlace(text);
    return text;
}

// Returns 0 unless the whole trimmed text is a number: "98.7" gives 98.7, while "98.7 pct" gives
// 0.
double NumberOrZero(std::string text) {
    ebay::text::Trim(text);
    return ebay::text::IsNumberText(text) ? ebay::text::LeadingNumber(text) : 0;
}

// A negative DigitsValue result is reported as 0, so callers treat it like a missing score.
int DigitsOrZero(std::string_view text) {
    const int v = ebay::text::DigitsValue(text);
    return v < 0 ? 0 : v;
}

// The first place of a marker of the older layouts. On today's layouts (ux)
// only where eBay writes it: a marker `name="value...` inside that attribute
// of a tag, never the same characters in a seller's text (an item specific
// prints quotes and ">" as they are); a text or a script's variable, which a
// seller's words can hold anywhere, not at all. npos when not found so.
size_t OlderMarker(std::string_view page, std::string_view marker, bool ux) {
    if (!ux) return ebay::text::Find(page, marker);
    const size_t equals = marker.find("=\"");
    if (equals == std::string_view::npos) return std::string_view::npos;
    return FindInAttribute(page, marker, equals + 2, marker.substr(0, equals));
}

// First non-empty element text, in a window taken within 128 bytes of a
// label; on today's layouts (ux) a label only where OlderMarker finds it.
bool TextNearLabel(std::string_view page, std::initializer_list<const char*> labels, bool tryDiv,
                   std::string& text, bool ux = false) {
    // Only the first label present on the page is used: if its window holds no non-empty cell, the
    // function returns false without trying later labels.
    for (const char* label : labels) {
        const size_t at = OlderMarker(page, label, ux);
        if (at == std::string_view::npos) continue;
        std::string_view window = ebay::text::Window(page, static_cast<long long>(at), 128);
        if (ElementText(window, "<td", "</td>", text) && !text.empty()) return true;
        if (tryDiv && ElementText(window, "<div", "</div>", text) && !text.empty()) return true;
        return false;
    }
    return false;
}

}  // namespace

// The lock makes each copy whole. The thread_local target keeps the returned reference valid after
// the lock is released, until the same thread calls again.
const PageHostSettings& GetPageHosts() {
    static thread_local PageHostSettings copy;
    std::lock_guard<std::mutex> lock(g_hostsMutex);
    copy = g_hosts;
    return copy;
}

void SetPageHosts(const PageHostSettings& hosts) {
    std::lock_guard<std::mutex> lock(g_hostsMutex);
    g_hosts = hosts;
}

// Accepts 1 to 64 characters drawn from ASCII letters, digits, '.', '_', '-' and '*':
// "some.user_1" passes, while "some user" or an empty text fails.
bool IsEbayUserId(std::string_view text) {
    constexpr size_t kMaxUserId = 64;
    if (text.empty() || text.size() > kMaxUserId) return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-' || c == '*';
        if (!ok) return false;
    }
    return true;
}

// The id is URL-decoded before the check, so "a%2Eb" is stored as "a.b". An id that fails
// IsEbayUserId leaves auction.seller untouched and reports the marker missing.
int ParseSellerId(std::string_view text, CAuctionItem& auction) {
    std::string id = SellerIdText(text);
    if (id.empty()) return RC_MARKER_MISSING;
    UrlDecodeInPlace(id);
    if (!IsEbayUserId(id)) return RC_MARKER_MISSING;
    CopyFieldText(auction.seller, kLongTextSize, id.c_str());
    return 0;
}

// Tries three forms in order and returns the first non-zero number, else 0. For example, "99.8%"
// in the first form becomes 99.8 once the percent sign and non-breaking spaces are removed.
double ParsePositiveFeedback(std::string_view text) {
    using namespace ebay::text;
    std::string value, element, inner;
    if (ebay::text::PageTextBetween(text, value, "Positive feedback:", "<span><a") == kFound) {
        RemoveAll(value, "&#160;");
        RemoveAll(value, "%");
        if (double v = NumberOrZero(value); v != 0) return v;
    }
    if (ebay::text::PageElement(text, element, "class=\"s-details\">", "</div>", nullptr, 0, true) == kFound &&
        (ebay::text::PageElement(element, inner, "class=\"s-gray\"", "</span>", nullptr, 0, true) == kFound ||
         ebay::text::PageElement(element, inner, "class=\"s-gray\"", "</div>", nullptr, 0, true) == kFound)) {
        HtmlElementText(inner, value);
        for (std::string_view junk : {"&#160;", "%", "Positive feedback"}) RemoveAll(value, junk);
        if (double v = LeadingNumber(value); v != 0) return v;
    }
    // Only the first marker variant present is considered. Its 120-character window starts 80
    // characters before the marker, and a marker within 120 characters of the end is not read.
    for (std::string_view marker :
         {"&#160;Positive feedback", "&nbsp;Positive feedback", "&#160;Positive Feedback", "&nbsp;Positive Feedback"}) {
        const size_t at = ebay::text::Find(text, marker);
        if (at == std::string_view::npos) continue;
        if (at + 120 >= text.size()) break;
        std::string_view window = Window(text, static_cast<long long>(at) - 80, 120);
        if (ebay::text::PageElement(window, inner, "class=\"s-gray", "</span>", nullptr, 0, true) == kFound ||
            ebay::text::PageElement(window, inner, "class=\"s-gray", "</div>", nullptr, 0, true) == kFound ||
            ebay::text::PageElement(window, inner, "class=\"si-fb", "</div>", nullptr, 0, true) == kFound ||
            ebay::text::PageElement(window, inner, "<div ", "</div>", nullptr, 0, true) == kFound) {
            HtmlElementText(inner, value);
            LowerInPlace(value);
            for (std::string_view junk : {"&#160;", "&nbsp;", "%", "positive feedback"}) RemoveAll(value, junk);
            if (double v = LeadingNumber(value); v != 0) return v;
        }
        break;
    }
    return 0;
}

// Depends on auction.seller already being set, because the feedback links sought are the ones
// carrying this seller's userid.
int ParseSellerFeedbackScore(std::string_view text, const CAuctionItem& auction) {
    using namespace ebay::text;
    const std::string seller = auction.seller.str();
    std::string element, value;
    int start = 0;
    // Tries up to three links, each search starting two characters past the previous link's end;
    // the first non-zero score wins. The escaped "&amp;" form is looked for before the raw "&"
    // form.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int end = 0;
        std::string marker = "eBayISAPI.dll?ViewFeedback&amp;userid=" + seller;
        if (ebay::text::PageFindMatchingElement(text, element, marker.c_str(), "</a>", &end, start, true) != kFound) {
            marker = "eBayISAPI.dll?ViewFeedback&userid=" + seller;
            if (ebay::text::PageFindMatchingElement(text, element, marker.c_str(), "</a>", &end, start, true) != kFound) break;
        }
        start = end + 2;
        int score = 0;
        if (ebay::text::PageTextBetween(element, value, "eedback Score Of</b> ", "</a>") == kFound && IsDigitsOnly(value)) {
            score = DigitsValue(value);
        } else {
            HtmlElementText(element, value);
            score = DigitsOrZero(value);
        }
        if (score != 0) return score;
    }
    // These fallbacks run only when the link loop gave no non-zero score. The title-attribute form
    // returns its digits with blanks removed, or 0.
    if (ElementText(text, "/fdbk/feedback_profile/", "</a>", value) && IsDigitsOnly(value)) return DigitsValue(value);
    if (ebay::text::PageTextBetween(text, value, ">Feedback Score Of</b> ", "</a>") == kFound && IsDigitsOnly(value))
        return DigitsValue(value);
    if (ebay::text::PageTextBetween(text, value, ">Feedback score of</b> ", "</a>") == kFound && IsDigitsOnly(value))
        return DigitsValue(value);
    if (ElementText(text, "title=\"Feedback Score:", "</a>", value) ||
        ElementText(text, "title=\"feedback score:", "</a>", value)) {
        for (std::string_view junk : {"&#160;", "&nbsp;", " "}) RemoveAll(value, junk);
        return DigitsOrZero(value);
    }
    return 0;
}

// Walks payment-status links in order and stores the transid of the first link whose itemId
// matches the item number, ignoring case; nothing changes when none matches.
void ParseTransactionId(std::string_view page, CAuctionItem& auction) {
    std::string element, itemId, transId;
    int start = 0;
    for (int end = 0;
         ebay::text::PageElement(page, element, "eBayISAPI.dll?ViewPaymentStatus", "</a>", &end, start, true) == kFound;
         start = end) {
        itemId.clear();
        transId.clear();
        if (QueryParamValue(element, "itemId", itemId) > 0 &&
            ebay::text::EqualsNoCase(itemId, auction.itemNumber) &&
            QueryParamValue(element, "transid", transId) > 0) {
            auction.SetTransactionId(transId.c_str());
            return;
        }
        // Stops when the search end does not move forward, which would otherwise repeat the same
        // link forever.
        if (end <= start) break;
    }
}

int ParseSellerInfo(std::string_view page, CAuctionItem& auction) {
    return ParseSellerInfo(page, auction, IsUxLayout(page));
}

// Top-rated status is cleared when ReadUxSeller succeeds; the transaction id is read whatever the
// result.
int ParseSellerInfo(std::string_view page, CAuctionItem& auction, bool ux) {
    // Today's seller section or card gives the seller and the feedback score;
    // the older layouts' profile links and "Seller:" texts may be the seller's
    // words there (a title, another listing's card, a feedback line).
    if (ux) {
        const int result = ReadUxSeller(page, auction);
        if (result == RC_OK) auction.topRatedSeller = 0;
        ParseTransactionId(page, auction);
        return result;
    }
    std::string element;
    std::string_view source;
    bool found = false;
    int start = 0;
    // Tries each si-content block in turn, starting the next search 20 characters past the last
    // block's end. The first block that yields a valid id becomes the source for the feedback and
    // top-rated reads below.
    for (int end = 0; ebay::text::PageElement(page, element, "class=\"si-content", "</div>", &end, start, true) == kFound;
         start = end + 20) {
        if (ParseSellerId(element, auction) == 0) {
            found = true;
            break;
        }
    }
    if (found) {
        source = element;
    } else {
        source = page;
        if (ParseSellerId(page, auction) == 0) {
            found = true;
        } else {
            std::string seller;
            // The seller query parameter of a script string is the last text form tried before
            // falling back to today's seller section.
            if (ebay::text::PageTextBetween(page, seller, "&seller=", "\",") == kFound &&
                IsEbayUserId(UrlDecoded(seller))) {
                CopyFieldText(auction.seller, kLongTextSize, seller.c_str());
                found = true;
            } else if (ReadUxSeller(page, auction) == 0) {
                // Today's seller section or card gave the seller and the feedback score.
                auction.topRatedSeller = 0;
                ParseTransactionId(page, auction);
                return 0;
            }
        }
    }
    // Read only after the seller is set, and from the chosen block when one gave the id, so
    // another seller's feedback elsewhere on the page is not taken. A zero score, or a positive
    // rate that rounds to 0, leaves the stored value unchanged; topRatedSeller is always
    // overwritten.
    const double positive = ParsePositiveFeedback(source);
    auction.topRatedSeller = Contains(source, "topratedsellers/index.html\">") ? 1 : 0;
    if (int score = ParseSellerFeedbackScore(source, auction); score != 0) auction.sellerFeedback = score;
    if (RoundAmount(positive) != 0) auction.SetSellerPositiveFeedback(positive);
    ParseTransactionId(page, auction);
    // When no seller was found, the feedback values are still read from the whole page, but the
    // result reports the marker missing.
    return found ? 0 : RC_MARKER_MISSING;
}

// The high bidder is stored before the feedback link is looked for, so a missing link returns
// RC_MARKER_MISSING with the bidder already set.
int ParseHighBidderHistory(std::string_view page, CAuctionItem& auction) {
    std::string history, text;
    if (ebay::text::PageElement(page, history, "<div id=\"listingHistory\"", "</div>", nullptr, 0, true) != kFound)
        return RC_MARKER_MISSING;
    if (!ElementText(history, "<span class=\"mbg-nw\"", "</span>", text)) return RC_MARKER_MISSING;
    auction.SetHighBidder(text.c_str(), 0);
    if (!ElementText(history, "dll?ViewFeedback", "</a>", text)) return RC_MARKER_MISSING;
    // Feedback text that is not all digits keeps the previous highBidderFeedback.
    if (ebay::text::IsDigitsOnly(text)) auction.highBidderFeedback = ebay::text::DigitsValue(text);
    return 0;
}

int ParseItemLocation(std::string_view page, CAuctionItem& auction) {
    using namespace ebay::text;
    std::string location, content;
    // Sources in order: a labelled table cell or div; then the delivery-detail text, first as
    // element text and then as raw text between the markers; then the sh-loc block with its label
    // stripped.
    if (!TextNearLabel(page,
                       {"class=\"titlePurchase\">Item location:", "\">Item location:", "\">Item Location:",
                        "Item location:</div>", "Item Location:</div>"},
                       true, location)) {
        location.clear();
        if (ebay::text::PageElement(page, content, "class=\"sh-DlvryDtl\">Item location: ", "</div>", nullptr, 0, false) ==
            kFound)
            HtmlElementText(content, location);
        if (location.empty())
            ebay::text::PageTextBetween(page, location, "class=\"sh-DlvryDtl\">Item location: ", "</div>");
        if (location.empty()) {
            if (ebay::text::PageElement(page, content, "class=\"sh-loc\"", "</div>", nullptr, 0, true) != kFound)
                return RC_MARKER_MISSING;
            // The label is removed from the markup and again from the extracted text, since either
            // form may hold it.
            RemoveAll(content, "<span>Item location:</span>");
            HtmlElementText(content, location);
            for (std::string_view junk : {"<span>Item location:</span>", "Item location: ", "Item Location: "})
                RemoveAll(location, junk);
            TrimLeft(location);
            if (location.empty()) return RC_MARKER_MISSING;
        }
    }
    // Only the last branch trimmed leading blanks; trailing blanks are trimmed here for every
    // branch.
    TrimRight(location);
    CopyFieldText(auction.location, kLongTextSize, location.c_str());
    return 0;
}

int ParseShipsTo(std::string_view page, CAuctionItem& auction) {
    return ParseShipsTo(page, auction, IsUxLayout(page));
}

int ParseShipsTo(std::string_view page, CAuctionItem& auction, bool ux) {
    using namespace ebay::text;
    std::string value, element;
    // The text after a marker, from its first place where OlderMarker finds it.
    const auto textAfter = [&](std::string& out, const char* begin, const char* end) {
        const size_t at = OlderMarker(page, begin, ux);
        return at != std::string_view::npos &&
               ebay::text::PageTextBetween(page, out, begin, end, nullptr, static_cast<int>(at)) == kFound;
    };
    bool found = TextNearLabel(page,
                               {"class=\"titlePurchase\">Ships to:", "class=\"titlePurchase\">Post to:",
                                "class=\"titlePurchase\">Posts to:", "\">Ships to:", "\">Posts to:"},
                               false, value, ux);
    if (!found) found = textAfter(value, ">Shipping to: ", "</div>") && !value.empty();
    // Empty spans are dropped first; when the element yields no text, its raw content is kept
    // instead.
    if (!found && textAfter(element, "class=\"sh-DlvryDtl\">Post to: ", "</div>")) {
        RemoveAll(element, "<span></span>");
        HtmlElementText(element, value);
        if (value.empty()) value = element;
        found = !value.empty();
    }
    if (!found) {
        const size_t at = OlderMarker(page, "vi-shp-pdg-rt\"", ux);
        found = at != std::string_view::npos &&
                ElementText(page, "vi-shp-pdg-rt\"", "</div>", value, static_cast<int>(at)) && !value.empty();
    }
    if (!found) return RC_MARKER_MISSING;
    // Removes line breaks and tabs inside the cell before trimming, so the field holds a single
    // line.
    RemoveBytes(value, "\n\r\t");
    Trim(value);
    CopyFieldText(auction.shipsTo, kLongTextSize, value.c_str());
    return 0;
}

int ParsePictureAddress(std::string_view page, CAuctionItem& auction) {
    return ParsePictureAddress(page, auction, IsUxLayout(page));
}

int ParsePictureAddress(std::string_view page, CAuctionItem& auction, bool ux) {
    std::string element, address;
    // The element from a marker's first place where OlderMarker finds it: on
    // today's layouts eBay's picture box or og:image meta, never a seller's
    // text that names them (and an address of its own choosing).
    const auto srcOf = [&](const char* begin, const char* end, bool include) {
        const size_t at = OlderMarker(page, begin, ux);
        return at != std::string_view::npos &&
               ebay::text::PageElement(page, element, begin, end, nullptr, static_cast<int>(at), include) == kFound;
    };
    // Sources in order: the picture box or icImg src; then og:image content ending at a quote, a
    // "?" or "\">"; then the script variable (older layouts only); then the preview box; and last
    // the imgData value from the listing's data.
    if (srcOf("class=\"ic-m", "</div>", false) || srcOf("class=\"ic-w300 ic-m", "</div>", false) ||
        srcOf("id=\"icImg\"", "/>", false))
        ebay::text::PageTextBetween(element, address, "src=\"", "\"");
    if (address.empty() && srcOf("property=\"og:image\"", "\">", true)) {
        if (ebay::text::PageTextBetween(element, address, " content=\"", "\"") != kFound &&
            ebay::text::PageTextBetween(element, address, " content=\"", "?") != kFound)
            ebay::text::PageTextBetween(element, address, " content=\"", "\">");
    }
    // A script's variable: a seller's words in the script data can say it too.
    if (address.empty() && !ux) ebay::text::PageTextBetween(page, address, "var selfHostedIMAGEURL = '", "';var");
    if (address.empty() && srcOf("ItemPreviewBox_img", "</div>", true)) ebay::text::PageTextBetween(element, address, "src=\"", "\"");
    if (const size_t data = FindDataMarker(page, "imgData\":{\"src\":\"", ux);
        address.empty() && data != std::string_view::npos)
        ebay::text::PageTextBetween(page, address, "imgData\":{\"src\":\"", "\",\"", nullptr, static_cast<int>(data));
    if (address.empty()) return RC_MARKER_MISSING;
    // Escaped ampersands are turned back before storing, so the address's query string keeps its
    // separators.
    ebay::text::ReplaceAll(address, "&amp;", "&");
    CopyFieldText(auction.pictureUrl, kLongTextSize, address.c_str());
    return 0;
}

void ParsePayPalAccepted(std::string_view page, CAuctionItem& auction) {
    ParsePayPalAccepted(page, auction, IsUxLayout(page));
}

void ParsePayPalAccepted(std::string_view page, CAuctionItem& auction, bool ux) {
    const PageHostSettings hosts = GetPageHosts();
    // On today's layouts the logo counts only inside an src attribute, so a seller's text that
    // names the logo address does not set PayPal.
    if (ux) {
        // Today's layouts: PayPal's logo as a picture of eBay's, or the listing's data.
        auction.SetPayPal(ContainsInAttribute(page, hosts.staticPictureHost + "/aw/pics/paypal/", "src") ||
                          ContainsInAttribute(page, hosts.staticPictureHost + "/aw/pics/logos/logoPayPal", "src") ||
                          ContainsInAttribute(page, hosts.staticPictureDomain + "/pictures/aw/pics/logos/logoPayPal",
                                              "src") ||
                          FindDataMarker(page, "\"isPaypalAccepted\":true", true) != std::string_view::npos);
        return;
    }
    // Older layouts test the logo addresses, then the payment block's PayPal entry, then phrases
    // and the data flag. SetPayPal is always called, so a page with none of these records PayPal
    // as not accepted.
    bool accepted = Contains(page, hosts.staticPictureHost + "/aw/pics/paypal/") ||
                    Contains(page, hosts.staticPictureHost + "/aw/pics/logos/logoPayPal");
    std::string element;
    if (!accepted && ebay::text::PageElement(page, element, "class=\"on_pay\">", "</div>", nullptr, 0, true) == kFound)
        accepted = Contains(element, ">PayPal<");
    if (!accepted)
        accepted = Contains(page, "PayPal account required") ||
                   Contains(page, hosts.staticPictureDomain + "/pictures/aw/pics/logos/logoPayPal") ||
                   Contains(page, "\"isPaypalAccepted\":true");
    auction.SetPayPal(accepted);
}

void ParseImmediatePayment(std::string_view page, CAuctionItem& auction) {
    ParseImmediatePayment(page, auction, IsUxLayout(page));
}

// Always records false on today's layouts, replacing any earlier value.
void ParseImmediatePayment(std::string_view page, CAuctionItem& auction, bool ux) {
    // Today's layouts have no marker of their own for it: not read there.
    auction.SetImmediatePayment(!ux && ContainsAny(page, {"immediatepayment-buyer.html\">immediate payment required</a>",
                                                   "Immediate payment required for this item"}));
}

void ParseReserveNotMet(std::string_view page, CAuctionItem& auction) {
    ParseReserveNotMet(page, auction, IsUxLayout(page));
}

// Each call either adds IF_RESERVE_NOT_MET or passes kClearReserveNotMet to UpdateDisplayFlags, so
// every page read decides the reserve state.
void ParseReserveNotMet(std::string_view page, CAuctionItem& auction, bool ux) {
    // Today's layouts: only the listing's data. Their texts have no marker of
    // eBay's own there: a seller's item specific "Reserve not met" is printed
    // as ">Reserve not met<".
    if (ux ? FindDataMarker(page, "\"reserveNotMet\":true,", true) != std::string_view::npos
           : ContainsAny(page, {">Reserve not met<", ">reserve not met<",
                                ">Reserve <b class=\"g-hdn\">price</b>not met<",
                                ">Reserve <b class=\"g-hdn\">price</b> not met<", "\"reserveNotMet\":true,"}))
        auction.AddItemFlags(IF_RESERVE_NOT_MET);
    else
        auction.UpdateDisplayFlags(kClearReserveNotMet);
}

void ParseWatchers(std::string_view page, CAuctionItem& auction) {
    using namespace ebay::text;
    std::string text;
    // A non-empty watch count ends the search even when it is not all digits, so the later boxes
    // are not read in that case.
    if (ElementText(page, "class=\"vi-buybox-watchcount\">", "</span>", text) && !text.empty()) {
        if (IsDigitsOnly(text)) auction.SetWatchers(DigitsValue(text));
        return;
    }
    // Only a BasicStyle text of exactly five digits is taken; for example, "00012" gives 12.
    if (ElementText(page, "class=\"BasicStyle\">", "</span>", text) && text.size() == 5 && IsDigitsOnly(text))
        auction.SetWatchers(DigitsValue(text));
    std::string why;
    if (ebay::text::PageElement(page, why, "id=\"why2buy\"", "</div>", nullptr, 0, true) != kFound) return;
    // Lowercased so that "Watchers" and "watchers" both match the test below.
    LowerInPlace(why);
    // Only the box that speaks of watchers gives their number; the other boxes
    // of the block count sales or views.
    std::string element;
    int start = 0;
    // Every box is checked, and each matching box overwrites the count, so the last watcher box in
    // the block wins. The next search starts 5 characters past the previous end.
    for (int end = 0; ebay::text::PageElement(why, element, "w2b-brdr", "</div>", &end, start, true) == kFound;
         start = end + 5) {
        if (Contains(element, "watcher") && ElementText(element, "\"w2b-head\"", "</span>", text) &&
            IsDigitsOnly(text))
            auction.SetWatchers(DigitsValue(text));
    }
}
