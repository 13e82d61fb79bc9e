// The end time read off US and UK item pages is the same moment on a
// computer in any zone, around the clock changes of Pacific and British time.
#include <gtest/gtest.h>

#include <string>

#include "ItemPageTestSupport.h"
#include "ebay/ItemEndTime.h"

namespace {

using qvtest::Utc;

TEST(EndTimeZones, UsAndUkPagesGiveTheSameMomentOnEveryComputer) {
    const struct {
        const char* page;
        bool uk;
        int result;   // 0 when an end time is stored
        int64_t end;  // the stored end time; 0: the record keeps the one it had
    } cases[] = {
        {"<p>(item 256012345678 end time Dec-20-26 18:30:00 PST)</p>", false, 0, Utc(2026, 12, 21, 2, 30)},
        {"<span id=\"DetailsTimeLeft\"><b><nobr>Jul-05-26 10:00:00 PDT</nobr></b></span>", false, 0,
         Utc(2026, 7, 5, 17, 0)},
        // Pacific time goes back an hour at 02:00 on 1 November 2026: 01:30 comes twice.
        {"<span class=\"vi-VR-enddate-sec\">Nov 01, 2026 01:30:00 PDT</span>", false, 0,
         Utc(2026, 11, 1, 8, 30)},
        {"<span class=\"vi-VR-enddate-sec\">Nov 01, 2026 01:30:00 PST</span>", false, 0,
         Utc(2026, 11, 1, 9, 30)},
        // 20:00 GMT in winter is 12:00 Pacific time.
        {"<p>(end time  20-Dec-26 20:00:00 GMT)</p>", true, 0, Utc(2026, 12, 20, 20, 0)},
        {"<p>(end time  05-Jul-26 20:00:00 BST)</p>", true, 0, Utc(2026, 7, 5, 19, 0)},
        // A UK page may give the end in Pacific time.
        {"<span id=\"DetailsTimeLeft\"><b>(05-Jul-26 12:00:00 PDT)</b></span>", true, 0,
         Utc(2026, 7, 5, 19, 0)},
        // British time goes forward an hour at 01:00 GMT on 29 March 2026.
        {"<span class=\"vi-VR-enddate-sec\">29 Mar, 2026 00:30:00 GMT</span>", true, 0,
         Utc(2026, 3, 29, 0, 30)},
        {"<span class=\"vi-VR-enddate-sec\">29 Mar, 2026 02:30:00 BST</span>", true, 0,
         Utc(2026, 3, 29, 1, 30)},
        // Unreadable dates leave the record's end time alone.
        {"<p>(end time  32-Dec-26 20:00:00 GMT)</p>", true, -1, 0},
        {"<p>(item 256012345678 end time Dec-20-99 18:30:00 PST)</p>", false, -1, 0},
    };
    SetStartYear(2026);
    for (const char* zone : qvtest::kComputerZones) {
        qvtest::ScopedTimeZone tz(zone);
        ItemPageTestEnvironment env;
        for (const auto& c : cases) {
            CAuctionItem a = env.Auction("256012345678", c.uk ? 1 : 0);
            const CTime before = a.endTime;
            std::string page = c.page;
            const int r = c.uk ? ParseUkEndTime(page, a) : ParseUsEndTime(page, a);
            if (c.result == 0) {
                EXPECT_EQ(r, 0) << zone << " " << c.page;
                EXPECT_EQ(a.endTime.GetTime(), c.end) << zone << " " << c.page;
            } else {
                EXPECT_NE(r, 0) << zone << " " << c.page;
                EXPECT_EQ(a.endTime, before) << zone << " " << c.page;
            }
        }
    }
    SetStartYear(-1);
}

}  // namespace
