#include "fakes/FakePages.h"

#include <cstdio>
#include <ctime>

namespace fakes {

namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Day of month of the n-th Sunday of a month (UTC calendar arithmetic).
int NthSunday(int year, int month, int n) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month;
    t.tm_mday = 1;
    time_t first = timegm(&t);
    struct tm f;
    gmtime_r(&first, &f);
    int firstSunday = 1 + (7 - f.tm_wday) % 7;
    return firstSunday + 7 * (n - 1);
}

// US Pacific time of a UTC moment (the rules in force since 2007), and whether
// daylight time applies.
struct tm PacificTime(int64_t utcSeconds, bool* daylight) {
    time_t standard = static_cast<time_t>(utcSeconds - 8 * 3600);
    struct tm s;
    gmtime_r(&standard, &s);
    int year = s.tm_year + 1900;
    struct tm start = {}, end = {};
    start.tm_year = end.tm_year = year - 1900;
    start.tm_mon = 2;
    start.tm_mday = NthSunday(year, 2, 2);
    start.tm_hour = 2;
    end.tm_mon = 10;
    end.tm_mday = NthSunday(year, 10, 1);
    end.tm_hour = 1;  // 2:00 daylight time is 1:00 standard time
    time_t dstStart = timegm(&start), dstEnd = timegm(&end);
    *daylight = standard >= dstStart && standard < dstEnd;
    time_t local = standard + (*daylight ? 3600 : 0);
    struct tm out;
    gmtime_r(&local, &out);
    return out;
}

// 01:00 UTC on the last Sunday of a month of 31 days (month 0-11), when
// British clocks change.
time_t BritishChange(int year, int month) {
    int day = NthSunday(year, month, 4);
    if (day + 7 <= 31) day += 7;
    struct tm change = {};
    change.tm_year = year - 1900;
    change.tm_mon = month;
    change.tm_mday = day;
    change.tm_hour = 1;
    return timegm(&change);
}

// British time of a UTC moment (summer time from the last Sunday of March to
// the last Sunday of October), and whether summer time applies.
struct tm BritishTime(int64_t utcSeconds, bool* summer) {
    const time_t t = static_cast<time_t>(utcSeconds);
    struct tm u;
    gmtime_r(&t, &u);
    *summer = t >= BritishChange(u.tm_year + 1900, 2) && t < BritishChange(u.tm_year + 1900, 9);
    const time_t local = t + (*summer ? 3600 : 0);
    struct tm out;
    gmtime_r(&local, &out);
    return out;
}

}  // namespace

std::string UkItemEndTimeText(int64_t endMs) {
    bool summer = false;
    struct tm t = BritishTime(endMs / 1000, &summer);
    char end[64];
    snprintf(end, sizeof end, "%02d %.3s, %04d %02d:%02d:%02d %s", t.tm_mday, kMonths[t.tm_mon], t.tm_year + 1900,
             t.tm_hour, t.tm_min, t.tm_sec, summer ? "BST" : "GMT");
    return end;
}

std::string OfficialTimeText(int64_t nowMs) {
    bool daylight = false;
    struct tm t = PacificTime(nowMs / 1000, &daylight);
    char text[128];
    snprintf(text, sizeof text, "%s, %s %02d, %04d %02d:%02d:%02d %s", kDays[t.tm_wday], kMonths[t.tm_mon], t.tm_mday,
             t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, daylight ? "PDT" : "PST");
    return text;
}

std::string OfficialTimePage(int64_t nowMs) {
    return "<html><head><title>eBay Official Time</title></head><body>\r\n"
           "<div class=\"pagecontainer\"><h1>eBay Official Time</h1>\r\n"
           "<p>The official eBay Time is now:</p><p class=\"currTime\"><b>" +
           OfficialTimeText(nowMs) +
           "</b></p>\r\n"
           "</div></body></html>\r\n";
}

std::string SignInPage() {
    return "<html><head><title>Sign in or Register | eBay</title></head><body>\r\n"
           "<div class=\"signin-view-container\">\r\n"
           "<form id=\"SignInForm\" name=\"SignInForm\" method=\"post\" "
           "action=\"https://signin.ebay.com/signin/s?ru=https%3A%2F%2Fwww.ebay.com%2F&amp;sgfl=sh\">\r\n"
           "<input type=\"hidden\" name=\"srt\" value=\"01000b00\" >\r\n"
           "<input type=\"text\" id=\"userid\" name=\"userid\" placeholder=\"Email or username\" value=\"\" >\r\n"
           "<input type=\"password\" id=\"pass\" name=\"pass\" value=\"\" >\r\n"
           "<input type=\"hidden\" name=\"keepMeSignInOption\" value=\"0\" >\r\n"
           "<input type=\"hidden\" name=\"javascriptenabled\" value=\"1\" >\r\n"
           "</form></div></body></html>\r\n";
}

std::string ItemEndTimeText(int64_t endMs) {
    bool daylight = false;
    struct tm t = PacificTime(endMs / 1000, &daylight);
    char end[64];
    snprintf(end, sizeof end, "%.3s %02d, %04d %02d:%02d:%02d %s", kMonths[t.tm_mon], t.tm_mday, t.tm_year + 1900,
             t.tm_hour, t.tm_min, t.tm_sec, daylight ? "PDT" : "PST");
    return end;
}

std::string ItemPage(const FakeItem& item) {
    const std::string end = ItemEndTimeText(item.endMs);
    return "<html><head><title>" + item.title + " | eBay</title></head><body>\r\n" +
           "<script>var d={\"bidPrice\":\"" + item.price + "\",\"totalBids\":" + std::to_string(item.bids) +
           ",\"itemId\":\"" + item.number + "\"};</script>\r\n" + "<span class=\"vi-VR-enddate-sec\">" + end +
           "</span>\r\n" + "<a id=\"bidBtn_btn\" href=\"#\">Place bid</a>\r\n" + "</body></html>\r\n";
}

}  // namespace fakes
