#pragma once
// Page texts the fake eBay site serves, built from the markers the program's
// page readers look for. Each builder is a plain function so tests can also
// use the texts directly, without a server.
#include <cstdint>
#include <string>

#include "fakes/FakeEbay.h"

namespace fakes {

// The official eBay time page for a moment (ms since 1970) in Pacific time,
// in the "The official eBay Time is now:" layout, e.g.
// "Monday, January 05, 2026 10:00:00 PST".
std::string OfficialTimePage(int64_t nowMs);
// The official time text alone, as above.
std::string OfficialTimeText(int64_t nowMs);

// An item end time as the item page writes it, e.g. "Dec 20, 2026 18:30:00 PST".
std::string ItemEndTimeText(int64_t endMs);
// The same as the UK site writes it, in British time: "20 Dec, 2026 20:00:00 GMT".
std::string UkItemEndTimeText(int64_t endMs);

// A sign-in page with the "SignInForm" form posting to https://signin.ebay.com/signin/s.
std::string SignInPage();

// An item page with title, price, bid count and the end time in Pacific time.
std::string ItemPage(const FakeItem& item);

}  // namespace fakes
