// The import sheet's decisions as tables: the My eBay mask and "Import"
// enabling, job fields, the seller-listing address, blocked-seller and
// favourite names, and the scheduled tasks' texts and interval rule.
#include <gtest/gtest.h>

#include "../core/TempHome.h"
#include "core/ImportRecords.h"
#include "dialogs/ImportPageLogic.h"

namespace {

// Saved searches, watching and purchases need the password. Bids need only the user. Active-only
// alone, or nothing ticked, leaves Import disabled.
TEST(ImportPageLogic, MyEbayEnablingByMaskUserAndPassword) {
    struct Case {
        const char* name;
        MyEbayChoice choice;
        const char* user;
        const char* password;
        bool enabled;
        bool needsPassword;
    } cases[] = {
        {"active only alone", {.activeOnly = true}, "bob", "pw", false, false},
        {"saved searches without password", {.saved = true}, "bob", "", false, true},
        {"saved searches with both", {.saved = true}, "bob", "pw", true, true},
        {"saved searches without user", {.saved = true}, "", "pw", false, true},
        {"bids with user and no password", {.bids = true}, "bob", "", true, false},
        {"bids without user", {.bids = true}, "", "", false, false},
        {"watching needs the password", {.bids = true, .watching = true}, "bob", "", false, true},
        {"watching with both", {.watching = true, .activeOnly = true}, "bob", "pw", true, true},
        {"purchase history", {.purchases = true}, "bob", "pw", true, true},
        {"nothing ticked", {}, "bob", "pw", false, false},
    };
    for (const Case& c : cases) {
        const int mask = MyEbayMask(c.choice);
        EXPECT_EQ(MyEbayImportEnabled(mask, c.user, c.password), c.enabled) << c.name;
        EXPECT_EQ(MyEbayNeedsPassword(mask), c.needsPassword) << c.name;
    }
    // Bids + watching + active-only give mask 0x8300, the value the scheduled-task texts use
    // below.
    EXPECT_EQ(MyEbayMask({.bids = true, .watching = true, .activeOnly = true}), 0x8300);
    // Mask 0x4000 alone yields limit 0. With 0x200 added (0x4200), the requested 100 is kept.
    EXPECT_EQ(MyEbayJobLimit(0x4000, 100), 0) << "saved searches alone import with limit 0";
    EXPECT_EQ(MyEbayJobLimit(0x4200, 100), 100);
}

TEST(ImportPageLogic, FieldsNamesAndAddresses) {
    // JobField drops trailing spaces and caps at 256 bytes. SellerField gives 255 for 300
    // characters plus a space, and an empty string for blanks.
    EXPECT_EQ(JobField("bob   "), "bob");
    EXPECT_EQ(JobField(std::string(300, 'a')).size(), 256u);
    EXPECT_EQ(SellerField(std::string(300, 'b') + " ").size(), 255u);
    EXPECT_EQ(SellerField("   "), "");

    struct Blocked {
        const char* typed;
        const char* want;
    } blocked[] = {{" Bob\tSmith ", "bobsmith"}, {"ALICE", "alice"}, {" \t ", ""}, {"a b", "a b"}};
    // Lowercases and removes surrounding blanks and the inner tab. An inner space, as in "a b", is
    // kept.
    for (const Blocked& b : blocked) EXPECT_EQ(NormalizeBlockedSeller(b.typed), b.want) << b.typed;

    bool changed = true;
    EXPECT_EQ(NormalizeFavouriteName("Lenses", &changed), "Lenses");
    EXPECT_FALSE(changed);
    // Tab, CR and LF each become a space, so "\r\n" turns into two spaces. changed reports whether
    // anything was altered.
    EXPECT_EQ(NormalizeFavouriteName("Old\tlenses\r\nand more", &changed), "Old lenses  and more");
    EXPECT_TRUE(changed);
    // A 251-byte name ending in a two-byte character comes back as 249 bytes: the whole character
    // is dropped rather than split.
    EXPECT_EQ(NormalizeFavouriteName(std::string(10000, 'n'), &changed).size(), kFavouriteNameMax);
    EXPECT_EQ(NormalizeFavouriteName(std::string(249, 'n') + "\xC3\xA9", &changed).size(), 249u)
        << "never cut inside a character";

    // Accepts http and https in any case when followed by a host. Other schemes, a bare host,
    // spaces and a trailing newline are refused.
    for (const char* good : {"http://www.ebay.com/sch/i.html?_nkw=a", "HTTPS://www.ebay.co.uk/x"})
        EXPECT_TRUE(IsWebAddress(good)) << good;
    for (const char* bad : {"", "https://", "file:///etc/passwd", "javascript:alert(1)", "ftp://x",
                            "https://a b", "www.ebay.com", "https://x\n"})
        EXPECT_FALSE(IsWebAddress(bad)) << bad;
}

TEST(ImportPageLogic, SellerListingAddressEncodesTheSeller) {
    TempHome home;
    const std::string plain = SellerListingsAddress("bob");
    EXPECT_EQ(plain.rfind("https://www.ebay.com/sch/bob/m.html?", 0), 0u) << plain;
    const std::string odd = SellerListingsAddress("%s%n");
    // Percent signs in the seller become %25, so "%s%n" reaches the address only as literal text.
    EXPECT_NE(odd.find("/sch/%25s%25n/m.html"), std::string::npos) << odd;
    const std::string spaced = SellerListingsAddress("a b/../c?x=1 ");
    EXPECT_EQ(spaced.find(' '), std::string::npos) << spaced;
    EXPECT_EQ(spaced.find("/../"), std::string::npos) << spaced;
    // A seller of only blanks gives no address.
    EXPECT_EQ(SellerListingsAddress("   "), "");
}

TEST(ImportPageLogic, ScheduledTaskTexts) {
    struct Time {
        int h, m;
        const char* want;
    } times[] = {{0, 0, ""},        {1, 30, "1h 30m"},   {2, 0, "2h"},     {0, 45, "45m"},
                 {26, 5, "26h 5m"}, {24, 30, "24h 30m"}, {0, 90, "1h 30m"}};
    // 0:00 gives "", whole hours omit minutes, and 0:90 is carried to "1h 30m".
    for (const Time& t : times) EXPECT_EQ(ScheduleTimeText(t.h, t.m), t.want) << t.h << ":" << t.m;

    struct Interval {
        long long h, m;
        bool ok;
    } intervals[] = {{0, 0, true},  {0, 2, false}, {0, 3, true},
                     {0, 1, false}, {1, 0, true},  {99999, 0, true}};
    // Zero is allowed. One or two minutes are refused, three minutes and whole hours are allowed,
    // even 99999 hours.
    for (const Interval& i : intervals)
        EXPECT_EQ(ScheduleIntervalAllowed(i.h, i.m), i.ok) << i.h << ":" << i.m;

    struct Type {
        int type;
        const char* text;
        const char* caption;
    } types[] = {
        {3, "Import seller", "Schedule - Import from seller"},
        {4, "Import search", "Schedule - Import from search"},
        {0x100, "Import from My eBay - buying", "Schedule - Import auctions user has bid on"},
        {0x200, "Import from My eBay - watched", "Schedule - Import auctions user is watching"},
        {0x800, "Import from My eBay - won", "Schedule - Import auctions user is selling"},
        {0x4000, "Import from My eBay - Saved search", "Schedule - Import auctions user is saved search"},
        {0x8000, "Import from My eBay", "Schedule - Import auctions user is watching active"},
        {0x8300, "Import from My eBay", "Schedule - Import auctions from myebay"},
        {7, "", "Schedule - Import auctions from myebay"},
    };
    // Type 7 has no text and falls back to the generic My eBay caption.
    for (const Type& t : types) {
        EXPECT_EQ(ScheduleTypeText(t.type), t.text) << t.type;
        EXPECT_EQ(ScheduleCaption(t.type), t.caption) << t.type;
    }

    // The My eBay parts are listed in a fixed order inside the parentheses, after the user name.
    EXPECT_EQ(DefaultScheduleName(0x8300, "", "", "bob"),
              "Import from My eBay - bob ( watched active buying )");
    EXPECT_EQ(DefaultScheduleName(0x7A00, "", "", "amy"),
              "Import from My eBay - amy ( watched won Sold Unsold Saved search )");
    EXPECT_EQ(DefaultScheduleName(3, "tom", "", ""), "Import from seller - tom");
    EXPECT_EQ(DefaultScheduleName(4, "https://x", "", ""), "Import from search");
    EXPECT_EQ(DefaultScheduleName(4, "https://x", "Lenses", ""), "Import from search - Lenses");
    // A 300-character seller makes a name capped at 127 bytes.
    EXPECT_EQ(DefaultScheduleName(3, std::string(300, 's'), "", "").size(), 127u);
}

}  // namespace
