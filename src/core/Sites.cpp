/*
 * Turns fixed tables into the program's working objects and answers lookups on them.
 * BuildSiteTable makes one CPreferredSite per row of kSites, taking its domain from a setting when
 * one is stored, and BuildMarkList makes the flag marks. The country table and the item user-code
 * texts are read-only lookups that scan or switch on a code. The only shared state is the constant
 * tables, built before use and never changed. CPreferredSite keeps requestAddress in step with its
 * domain only when the domain is changed through SetDomain.
 */
#include "core/Sites.h"

#include "core/AuctionItem.h"
#include "core/SettingsStore.h"
#include "core/TimeZones.h"

namespace {

// One site as compiled in. BuildSiteTable copies these fields onto the site object. dst becomes
// daylightFlag, and dstKind picks which fixed season dates are stored. zone is the zone name later
// handed to the daylight-saving check.
struct SiteRow {
    const char* name;
    const char* language;
    const char* domain;
    int gmt;
    int dst;
    int currency;
    int country;
    int domainFlag;
    const char* zone;
    int dstKind;  // 0 none, 1 US/Canada, 2 Europe, 3 Australia
};

// Row order is part of the contract: a row's index is the <index> of its "SiteDomain<index>"
// setting, so inserting or moving a row makes stored domain overrides apply to a different site.
// The array is sized by kSiteCount, so a row beyond that count does not compile.
const SiteRow kSites[kSiteCount] = {
    {"eBay US", "en-us", "ebay.com", -8, 1, 1, 1, 0, "America/Los_Angeles", 1},
    {"eBay UK", "en-gb", "ebay.co.uk", 0, 1, 2, 3, 1, "Europe/London", 2},
    {"eBay Canada", "en-ca", "ebay.ca", -5, 1, 6, 2, 0, "America/Toronto", 1},
    {"eBay Australia", "en-au", "ebay.com.au", 10, 1, 3, 15, 0, "Australia/Sydney", 3},
    {"eBay Germany", "de", "ebay.de", 1, 1, 4, 77, 1, "Europe/Berlin", 2},
    {"eBay Italy", "it", "ebay.it", 1, 1, 4, 101, 1, "Europe/Rome", 2},
    {"eBay Austria", "de-at", "ebay.at", 1, 1, 4, 16, 1, "Europe/Vienna", 2},
    {"eBay France", "fr", "ebay.fr", 1, 1, 4, 71, 1, "Europe/Paris", 2},
    {"eBay Belgium Dutch", "fr-be", "benl.ebay.be", 1, 1, 4, 23, 1, "Europe/Brussels", 2},
    {"eBay Belgiun French", "fr-be", "befr.ebay.be", 1, 1, 4, 23, 1, "Europe/Brussels", 2},
    {"eBay Netherlands", "nl", "ebay.nl", 1, 1, 4, 146, 1, "Europe/Amsterdam", 2},
    {"eBay Spain", "es", "es.ebay.com", 1, 1, 4, 186, 1, "Europe/Madrid", 2},
    {"eBay Switzerland", "de-ch", "ebay.ch", 1, 1, 5, 193, 1, "Europe/Zurich", 2},
    {"eBay Ireland", "en-ie", "ebay.ie", 0, 1, 4, 99, 1, "Europe/Dublin", 2},
    {"eBay Poland", "pl", "ebay.pl", 1, 1, 8, 163, 1, "Europe/Warsaw", 2},
    {"eBay Singapore", "zh-sg", "ebay.com.sg", 8, 0, 17, 180, 0, "Asia/Singapore", 0},
    {"eBay China", "zh-cn", "ebay.cn", 8, 0, 10, 45, 0, "Asia/Shanghai", 0},
    {"eBay Hong Kong", "zh-hk", "ebay.com.hk", 8, 0, 12, 92, 0, "Asia/Hong_Kong", 0},
    {"eBay India", "hi", "ebay.in", 5, 0, 7, 95, 0, "Asia/Kolkata", 0},
};

// Sorted by name, not by code, so codes jump around (Canada 2 sits between 39 and 40) and some
// codes are absent. GetCountryName scans it linearly and never assumes an order.
const std::vector<Country> kCountries = {
    {4, "Afghanistan"},
    {5, "Albania"},
    {6, "Algeria"},
    {7, "American Samoa"},
    {8, "Andorra"},
    {9, "Angola"},
    {10, "Anguilla"},
    {11, "Antigua and Barbuda"},
    {12, "Argentina"},
    {13, "Armenia"},
    {14, "Aruba"},
    {15, "Australia"},
    {16, "Austria"},
    {17, "Azerbaijan Republic"},
    {18, "Bahamas"},
    {19, "Bahrain"},
    {20, "Bangladesh"},
    {21, "Barbados"},
    {22, "Belarus"},
    {23, "Belgium"},
    {24, "Belize"},
    {25, "Benin"},
    {26, "Bermuda"},
    {27, "Bhutan"},
    {28, "Bolivia"},
    {29, "Bosnia and Herzegovina"},
    {30, "Botswana"},
    {31, "Brazil"},
    {32, "British Virgin Islands"},
    {33, "Brunei Darussalam"},
    {34, "Bulgaria"},
    {35, "Burkina Faso"},
    {37, "Burundi"},
    {38, "Cambodia"},
    {39, "Cameroon"},
    {2, "Canada"},
    {40, "Cape Verde Islands"},
    {41, "Cayman Islands"},
    {42, "Central African Republic"},
    {43, "Chad"},
    {44, "Chile"},
    {45, "China"},
    {46, "Colombia"},
    {47, "Comoros"},
    {48, "Congo, Democratic Republic of the"},
    {49, "Congo, Republic of the"},
    {50, "Cook Islands"},
    {51, "Costa Rica"},
    {52, "Cote d Ivoire (Ivory Coast)"},
    {53, "Croatia, Republic of"},
    {55, "Cyprus"},
    {56, "Czech Republic"},
    {57, "Denmark"},
    {58, "Djibouti"},
    {59, "Dominica"},
    {60, "Dominican Republic"},
    {61, "Ecuador"},
    {62, "Egypt"},
    {63, "El Salvador"},
    {64, "Equatorial Guinea"},
    {65, "Eritrea"},
    {66, "Estonia"},
    {67, "Ethiopia"},
    {68, "Falkland Islands (Islas Malvinas)"},
    {69, "Fiji"},
    {70, "Finland"},
    {71, "France"},
    {72, "French Guiana"},
    {73, "French Polynesia"},
    {74, "Gabon Republic"},
    {75, "Gambia"},
    {76, "Georgia"},
    {77, "Germany"},
    {78, "Ghana"},
    {79, "Gibraltar"},
    {80, "Greece"},
    {81, "Greenland"},
    {82, "Grenada"},
    {83, "Guadeloupe"},
    {84, "Guam"},
    {85, "Guatemala"},
    {86, "Guernsey"},
    {87, "Guinea"},
    {88, "Guinea-Bissau"},
    {89, "Guyana"},
    {90, "Haiti"},
    {91, "Honduras"},
    {92, "Hong Kong"},
    {93, "Hungary"},
    {94, "Iceland"},
    {95, "India"},
    {96, "Indonesia"},
    {98, "Iraq"},
    {99, "Ireland"},
    {100, "Israel"},
    {101, "Italy"},
    {102, "Jamaica"},
    {104, "Japan"},
    {105, "Jersey"},
    {106, "Jordan"},
    {107, "Kazakhstan"},
    {108, "Kenya"},
    {109, "Kiribati"},
    {111, "Korea, South"},
    {112, "Kuwait"},
    {113, "Kyrgyzstan"},
    {114, "Laos"},
    {115, "Latvia"},
    {116, "Lebanon"},
    {117, "Lesotho"},
    {118, "Liberia"},
    {119, "Libya"},
    {120, "Liechtenstein"},
    {121, "Lithuania"},
    {122, "Luxembourg"},
    {123, "Macau"},
    {124, "Macedonia"},
    {125, "Madagascar"},
    {126, "Malawi"},
    {127, "Malaysia"},
    {128, "Maldives"},
    {129, "Mali"},
    {130, "Malta"},
    {131, "Marshall Islands"},
    {132, "Martinique"},
    {133, "Mauritania"},
    {134, "Mauritius"},
    {135, "Mayotte"},
    {136, "Mexico"},
    {226, "Micronesia"},
    {137, "Moldova"},
    {138, "Monaco"},
    {139, "Mongolia"},
    {228, "Montenegro"},
    {140, "Montserrat"},
    {141, "Morocco"},
    {142, "Mozambique"},
    {143, "Namibia"},
    {144, "Nauru"},
    {145, "Nepal"},
    {146, "Netherlands"},
    {147, "Netherlands Antilles"},
    {148, "New Caledonia"},
    {149, "New Zealand"},
    {150, "Nicaragua"},
    {151, "Niger"},
    {152, "Nigeria"},
    {153, "Niue"},
    {154, "Norway"},
    {155, "Oman"},
    {156, "Pakistan"},
    {157, "Palau"},
    {158, "Panama"},
    {159, "Papua New Guinea"},
    {160, "Paraguay"},
    {161, "Peru"},
    {162, "Philippines"},
    {163, "Poland"},
    {164, "Portugal"},
    {165, "Puerto Rico"},
    {166, "Qatar"},
    {227, "Reunion"},
    {167, "Romania"},
    {168, "Russian Federation"},
    {169, "Rwanda"},
    {170, "Saint Helena"},
    {171, "Saint Kitts-Nevis"},
    {172, "Saint Lucia"},
    {173, "Saint Pierre and Miquelon"},
    {174, "Saint Vincent and the Grenadines"},
    {175, "San Marino"},
    {176, "Saudi Arabia"},
    {177, "Senegal"},
    {229, "Serbia"},
    {178, "Seychelles"},
    {179, "Sierra Leone"},
    {180, "Singapore"},
    {181, "Slovakia"},
    {182, "Slovenia"},
    {183, "Solomon Islands"},
    {184, "Somalia"},
    {185, "South Africa"},
    {186, "Spain"},
    {187, "Sri Lanka"},
    {189, "Suriname"},
    {191, "Swaziland"},
    {192, "Sweden"},
    {193, "Switzerland"},
    {196, "Taiwan"},
    {197, "Tajikistan"},
    {198, "Tanzania"},
    {199, "Thailand"},
    {200, "Togo"},
    {201, "Tonga"},
    {202, "Trinidad and Tobago"},
    {203, "Tunisia"},
    {204, "Turkey"},
    {205, "Turkmenistan"},
    {206, "Turks and Caicos Islands"},
    {207, "Tuvalu"},
    {208, "Uganda"},
    {209, "Ukraine"},
    {210, "United Arab Emirates"},
    {3, "United Kingdom"},
    {1, "United States"},
    {211, "Uruguay"},
    {212, "Uzbekistan"},
    {213, "Vanuatu"},
    {214, "Vatican City State"},
    {215, "Venezuela"},
    {216, "Vietnam"},
    {217, "Virgin Islands (U.S.)"},
    {218, "Wallis and Futuna"},
    {219, "Western Sahara"},
    {220, "Western Samoa"},
    {221, "Yemen"},
    {223, "Zambia"},
    {224, "Zimbabwe"},
};

}  // namespace

// Returns false without writing *flag when the site has no daylight saving or no zone, so a caller
// must set its flag before the call. Otherwise the zone's rules decide, and
// daylightStart/daylightEnd play no part. Example: a t in July for a northern zone, checked in
// January, returns true with *flag 1. The same t checked in July gives *flag 0.
bool CPreferredSite::IsInDaylightSaving(CTime t, int* flag) const {
    if (!daylightFlag || timeZone.empty())
        return false;
    bool result = qv::ZoneIsDaylightTime(timeZone, t.GetTime());
    if (flag) {
        *flag = 0;
        if (result && !qv::ZoneIsDaylightTime(timeZone, CTime::GetCurrentTime().GetTime()))
            *flag = 1;
    }
    return result;
}

// Stores only the one season passed in, with seconds 0. Nothing in this file reads these values
// back to decide daylight saving.
void CPreferredSite::SetDaylightSavingDates(int sy, int sm, int sd, int sh, int smin, int ey, int em, int ed,
                                            int eh, int emin) {
    daylightStart = CTime(sy, sm, sd, sh, smin, 0);
    daylightEnd = CTime(ey, em, ed, eh, emin, 0);
}

void CPreferredSite::SetDomain(const std::string& newDomain, int newDomainFlag) {
    domain = newDomain;
    domainFlag = newDomainFlag;
    requestAddress = "https://" + RequestHost() + kRequestPath;
}

// Each site reads its own "SiteDomain<i>" key, and the store reads the file on each call. Building
// the table therefore rereads Options.ini once per row unless a write batch is active on the
// thread.
std::vector<std::unique_ptr<CPreferredSite>> BuildSiteTable() {
    std::vector<std::unique_ptr<CPreferredSite>> sites;
    for (int i = 0; i < kSiteCount; ++i) {
        const SiteRow& r = kSites[i];
        auto site = std::make_unique<CPreferredSite>();
        site->name = r.name;
        site->language = r.language;
        site->gmtOffset = r.gmt;
        site->daylightFlag = r.dst;
        site->currencyId = r.currency;
        site->countryCode = r.country;
        site->timeZone = r.zone;
        std::string domain;
        // The compiled-in domain is the default, so a missing key keeps the table's domain.
        ReadSettingStringN(domain, "Options\\Internet", "SiteDomain", i, r.domain);
        // Goes through SetDomain so requestAddress matches the stored or overridden domain.
        site->SetDomain(domain, r.domainFlag);
        switch (r.dstKind) {
            case 1:
                site->SetDaylightSavingDates(2021, 3, 14, 2, 0, 2021, 11, 7, 2, 0);
                break;
            case 2:
                site->SetDaylightSavingDates(2021, 3, 28, 1, 0, 2021, 10, 31, 1, 0);
                break;
            case 3:
                // The southern-hemisphere season starts in one year and ends in the next, so its
                // start year is one less than its end year.
                site->SetDaylightSavingDates(2020, 10, 4, 2, 0, 2021, 4, 4, 3, 0);
                break;
            // Rows with dstKind 0 keep default-constructed daylightStart and daylightEnd.
            default:
                break;
        }
        sites.push_back(std::move(site));
    }
    return sites;
}

// Copies every field but caps the strings by byte count: names and passwords at kNameSize - 1 =
// 511 bytes, and the zip at kZipSize - 1 = 9. Example: a 12-character zip "123456789012" becomes
// "123456789".
void CUsers::CopyFrom(const CUsers& other) {
    userName = other.userName.substr(0, kNameSize - 1);
    password = other.password.substr(0, kNameSize - 1);
    isDefault = other.isDefault;
    signIn = other.signIn;
    ownShipping = other.ownShipping;
    country = other.country;
    siteIndex = other.siteIndex;
    zip = other.zip.substr(0, kZipSize - 1);
}

// Each mark's id equals its position in the returned list, 0 to 16, so a stored id can be used as
// an index. Image -1 marks the one entry without a picture.
std::vector<std::unique_ptr<CMark>> BuildMarkList() {
    static const struct {
        int id;
        const char* name;
        int image;
    } kMarks[] = {{0, "No flag", -1},   {1, "Flag", 64},           {2, "Checkout", 51},
                  {3, "Paid", 52},      {4, "Shipped", 53},        {5, "Emailed", 54},
                  {6, "Replied", 55},   {7, "Check", 58},          {8, "Idea", 59},
                  {9, "Important", 60}, {10, "Look into", 63},     {11, "Post", 61},
                  {12, "Not", 62},      {13, "Feedback left", 56}, {14, "Feedback received", 57},
                  {15, "Warning", 43},  {16, "Question", 80}};
    std::vector<std::unique_ptr<CMark>> marks;
    for (const auto& m : kMarks) marks.push_back(std::make_unique<CMark>(m.id, m.name, m.image));
    return marks;
}

// The reference is to a namespace-scope vector and stays valid for the life of the program.
const std::vector<Country>& GetCountryTable() {
    return kCountries;
}

// The first entry with the code wins. A code not in the table, such as 36, gives an empty string.
std::string GetCountryName(int code) {
    for (const Country& c : kCountries)
        if (c.code == code)
            return c.name;
    return {};
}

// Only four codes have a text. Example: 16 gives "M", while 3 or any unlisted code gives an empty
// string.
std::string GetItemUserCodeText(int siteCode) {
    switch (siteCode) {
        case 0:
            return "US";
        case 1:
            return "UK";
        case 2:
            return "X";
        case 16:
            return "M";
        default:
            return {};
    }
}

// A null auction gives an empty string, just like an unlisted site code.
std::string GetItemUserCode(const CAuctionItem* auction) {
    return auction ? GetItemUserCodeText(auction->siteCode) : std::string();
}
