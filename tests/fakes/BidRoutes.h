#pragma once
// The fake eBay's bid flow and Buy It Now, added to a FakeEbay as routes:
//   GET  /itm/-/<n>            item page with the place-bid link and, once
//                              the bid was taken, the high-bidder box; after
//                              the end, the won or lost box
//   GET  /bfl/placebid/<n>     the review page: confirm button with its
//                              fallback address and post data, and a fresh
//                              token; or an error box asking for a higher bid
//   POST /bfl/confirm          the bid: recorded with its token header; the
//                              answer is the page of the item's outcome
//   GET  /ws/eBayISAPI.dll     Buy It Now review (MfcISAPICommand=BinConfirm),
//                              else the official time page
//   POST /ws/eBayISAPI.dll     Buy It Now commit, or the older MakeBid form
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/FakeEbay.h"

namespace fakes {

enum class BidOutcome {
    HighBidder,      // "You're the high bidder"
    Outbid,          // "You've just been outbid"
    ReserveNotMet,   // high bidder, reserve not met
    SignedOut,       // the answer is a sign-in page
    AttentionBuyer,  // "Attention Buyer"
    HigherBidAsked,  // the review page asks for a higher bid
};

struct BidItem {
    std::string number;
    int64_t endMs = 0;  // on the fake's clock
    int priceCents = 1000;
    BidOutcome outcome = BidOutcome::HighBidder;
    bool ukEndTime = false;  // the page gives the end in British time, as the UK site does
    bool bidTaken = false;   // the user's bid was taken before (placed from elsewhere)
};

// One bid post as the fake saw it.
struct BidPost {
    std::string item;
    std::string token;  // the "srt" header
    std::string body;
    int64_t arrivalMs = 0;
    bool tokenValid = false;
};

// The place-bid address on an item page these routes serve; 0 when found, 205 when not.
int FakePlaceBidAddress(std::string_view page, std::string& address);

class BidRoutes {
public:
    // Adds the routes to the site; the object must outlive the site's serving.
    explicit BidRoutes(FakeEbay& site);

    void AddItem(const BidItem& item);
    void SetOutcome(const std::string& number, BidOutcome outcome);
    std::vector<BidPost> BidPosts() const;
    std::vector<BidPost> BidPostsFor(const std::string& number) const;
    int ReviewCount(const std::string& number) const;
    int BuyItNowCommits(const std::string& number) const;
    // Each answer of these routes waits a random time in [lowMs, highMs] first.
    void SetDelayRangeMs(int lowMs, int highMs);

private:
    struct State {
        BidItem item;
        std::string token;
        int reviews = 0;
        bool bidTaken = false;
        int commits = 0;
    };
    std::string ItemPageFor(const State& s) const;
    std::string ReviewPage(State& s);
    std::string OutcomePage(State& s, bool tokenValid);
    void Delay();

    FakeEbay& site_;
    mutable std::mutex mutex_;
    std::map<std::string, State> items_;
    std::vector<BidPost> posts_;
    int tokenSerial_ = 0;
    int delayLowMs_ = 0;
    int delayHighMs_ = 0;
    unsigned delaySeed_ = 1;
};

}  // namespace fakes
