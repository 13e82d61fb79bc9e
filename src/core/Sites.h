#pragma once
// eBay's sites, the user's eBay accounts, the sellers list, the flag marks and
// the table of countries with eBay's country codes.
#include <memory>
#include <string>
#include <vector>

#include "core/Object.h"
#include "core/Time.h"

class CAuctionItem;

class CPreferredSite : public CObject {
public:
    std::string language;        // "en-us", sent as the preferred language
    std::string name;            // "eBay US"
    std::string requestAddress;  // https://<request host>/ws/eBayISAPI.dll
    std::string domain;          // the site's eBay domain
    int gmtOffset = 0;           // hours, standard time
    int daylightFlag = 0;        // 1 when the site's zone has daylight saving
    int currencyId = 0;
    CTime daylightStart;  // one season's period, kept for display
    CTime daylightEnd;
    int countryCode = 0;
    int domainFlag = 0;    // 1 for the UK and European sites
    std::string timeZone;  // the zone whose rules decide daylight saving

    // Whether the site's zone keeps daylight-saving time at t (by the zone's
    // real rules, in every year). With flag: 1 when t is in daylight-saving
    // time while the computer's now is not, else 0.
    bool IsInDaylightSaving(CTime t, int* flag) const;
    void SetDaylightSavingDates(int sy, int sm, int sd, int sh, int smin, int ey, int em, int ed, int eh,
                                int emin);
    void SetDomain(const std::string& domain, int domainFlag);
    std::string HomeHost() const { return "www." + domain; }
    std::string RequestHost() const { return "offer." + domain; }
    std::string HomeAddress() const { return "https://" + HomeHost() + "/"; }
};

constexpr int kSiteCount = 19;
constexpr const char* kRequestPath = "/ws/eBayISAPI.dll";

// The 19 sites in table order; a domain may be changed by the setting
// "SiteDomain<index>" of "Options\Internet".
std::vector<std::unique_ptr<CPreferredSite>> BuildSiteTable();

class CUsers : public CObject {
public:
    static constexpr size_t kNameSize = 512;
    static constexpr size_t kZipSize = 10;
    std::string userName;
    std::string password;  // in memory in the clear; stored enciphered
    int ownShipping = 0;
    int siteIndex = 0;
    int country = 0;
    std::string zip;
    int isDefault = 0;
    int signIn = 0;

    void CopyFrom(const CUsers& other);
};

class CSellers : public CObject {
public:
    std::string name;
    int feedbackScore = 0;
    int positivePercent = 0;  // percent x 100
    int field42 = 0;
};

class CMark : public CObject {
public:
    CMark(int id, std::string name, int image) : id(id), name(std::move(name)), image(image) {}
    int id;
    std::string name;
    int image;
};

std::vector<std::unique_ptr<CMark>> BuildMarkList();

// The country's name; empty for a code not in the table.
std::string GetCountryName(int code);
struct Country {
    int code;
    const char* name;
};
const std::vector<Country>& GetCountryTable();

// "US", "UK", "X", "M" by the auction's site code, else empty.
std::string GetItemUserCode(const CAuctionItem* auction);
std::string GetItemUserCodeText(int siteCode);
