#pragma once
// The decisions of the import sheet's pages without a display: the My eBay
// list mask and when "Import" may be pressed, the typed fields as a job
// keeps them, the seller-listing address, blocked-seller names, favourite
// names and addresses.
#include <string>

// The My eBay check boxes.
struct MyEbayChoice {
    bool bids = false, watching = false, activeOnly = false, purchases = false, saved = false;
    bool selling = false, sold = false, unsold = false;
};
int MyEbayMask(const MyEbayChoice& choice);
// The password is needed (and its field enabled) for these lists.
bool MyEbayNeedsPassword(int mask);
// Whether "Import" is enabled for the mask and the typed account.
bool MyEbayImportEnabled(int mask, const std::string& user, const std::string& password);
// The limit a My eBay job gets: 0 for saved searches alone.
int MyEbayJobLimit(int mask, int typedLimit);

// A typed field as a job keeps it: at most 256 characters, trailing blanks removed.
std::string JobField(const std::string& text);
// The seller text with trailing blanks removed, at most 255 characters.
std::string SellerField(const std::string& text);

// The address of a seller's listings on the preferred site: the seller id
// URL-encoded into the template; empty when the seller is empty or the
// result is not an http(s) address.
std::string SellerListingsAddress(const std::string& seller);

// A blocked seller's name: lower case, no blanks at the ends, no TABs.
std::string NormalizeBlockedSeller(const std::string& typed);

// Longest favourite name kept.
constexpr size_t kFavouriteNameMax = 250;
// A favourite's name on one line (TABs and line breaks become blanks),
// trimmed and cut to kFavouriteNameMax characters; *changed tells whether
// it differs from what was typed.
std::string NormalizeFavouriteName(const std::string& typed, bool* changed);
// True for an http or https address (what a favourite may open and import).
bool IsWebAddress(const std::string& address);

// The scheduled tasks' texts and rule.
std::string ScheduleTypeText(int type);
// "", "1h 30m", "2h", "45m".
std::string ScheduleTimeText(int hours, int minutes);
// False when the interval is set (hours or minutes not 0) but below 3 minutes.
bool ScheduleIntervalAllowed(long long hours, long long minutes);
// The name a task gets when it has none.
std::string DefaultScheduleName(int type, const std::string& url, const std::string& favouriteLabel,
                                const std::string& user);
// "Schedule - ..." by the task's type.
std::string ScheduleCaption(int type);
