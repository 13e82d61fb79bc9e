#include "fakes/BidRoutes.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "fakes/FakePages.h"

namespace fakes {

namespace {

std::string Price(int cents) {
    char text[32];
    std::snprintf(text, sizeof text, "US $%d.%02d", cents / 100, cents % 100);
    return text;
}

std::string Page(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body>\r\n" + body + "\r\n</body></html>\r\n";
}

// The item number at the end of a path (the site matches routes itself).
std::string LastPathPart(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

int FakePlaceBidAddress(std::string_view page, std::string& address) {
    const std::string_view marker = "data-cta=\"placebid\" data-url=\"";
    size_t p = page.find(marker);
    if (p == std::string_view::npos)
        return 205;
    size_t e = page.find('"', p + marker.size());
    address = std::string(page.substr(p + marker.size(), e - p - marker.size()));
    return 0;
}

BidRoutes::BidRoutes(FakeEbay& site) : site_(site) {
    site_.AddRoute("GET", "/itm/-/([0-9]+)", [this](const httplib::Request& req, httplib::Response& res) {
        Delay();
        std::string number = LastPathPart(req.path);
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = items_.find(number);
        if (found == items_.end()) {
            res.status = 404;
            res.set_content(Page("Error", "<div>The item you're looking for is no longer available.</div>"),
                            "text/html");
            return;
        }
        res.set_content(ItemPageFor(found->second), "text/html; charset=utf-8");
    });
    site_.AddRoute("GET", "/bfl/placebid/([0-9]+)",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       Delay();
                       std::string number = LastPathPart(req.path);
                       std::lock_guard<std::mutex> lock(mutex_);
                       auto found = items_.find(number);
                       if (found == items_.end()) {
                           res.status = 404;
                           return;
                       }
                       res.set_content(ReviewPage(found->second), "text/html; charset=utf-8");
                   });
    site_.AddRoute("POST", "/bfl/confirm", [this](const httplib::Request& req, httplib::Response& res) {
        const int64_t arrivalMs = site_.NowMs();
        Delay();
        std::string number = req.get_param_value("item");
        BidPost post;
        post.item = number;
        post.token = req.get_header_value("srt");
        post.body = req.body;
        post.arrivalMs = arrivalMs;
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = items_.find(number);
        if (found == items_.end()) {
            res.status = 404;
            return;
        }
        State& s = found->second;
        post.tokenValid = !s.token.empty() && post.token == s.token;
        posts_.push_back(post);
        res.set_content(OutcomePage(s, post.tokenValid), "text/html; charset=utf-8");
    });
    site_.AddRoute("GET", "/ws/eBayISAPI.dll", [this](const httplib::Request& req, httplib::Response& res) {
        Delay();
        if (req.get_param_value("MfcISAPICommand") != "BinConfirm") {
            res.set_content(OfficialTimePage(site_.NowMs()), "text/html; charset=utf-8");
            return;
        }
        std::string number = req.get_param_value("item");
        std::lock_guard<std::mutex> lock(mutex_);
        if (!items_.count(number)) {
            res.set_content(Page("Error", "<div>- Invalid Item</div>"), "text/html");
            return;
        }
        res.set_content(Page("Review and Commit to Buy",
                             "<h1>Review and Commit to Buy</h1>"
                             "<form name=\"reviewbin\" method=\"post\" action=\"https://offer.ebay.com/ws/"
                             "eBayISAPI.dll\">"
                             "<input type=\"hidden\" name=\"uiid\" value=\"UIID-" +
                                 number +
                                 "\">"
                                 "<input type=\"hidden\" name=\"item\" value=\"" +
                                 number + "\"><input type=\"submit\" value=\"Commit to Buy\"></form>"),
                        "text/html; charset=utf-8");
    });
    site_.AddRoute("POST", "/ws/eBayISAPI.dll", [this](const httplib::Request& req, httplib::Response& res) {
        Delay();
        std::string number = req.get_param_value("item");
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = items_.find(number);
        if (found != items_.end() && req.get_param_value("MfcISAPICommand") == "MakeBid") {
            // The older bid form: no token, the outcome as for the confirm button.
            BidPost post;
            post.item = number;
            post.body = req.body;
            post.arrivalMs = site_.NowMs();
            posts_.push_back(post);
            res.set_content(OutcomePage(found->second, true), "text/html; charset=utf-8");
            return;
        }
        if (found != items_.end() && found->second.commits > 0) {
            res.set_content(Page("Purchase", "<div>You have previously purchased this item</div>"),
                            "text/html");
            return;
        }
        if (found == items_.end() || req.get_param_value("uiid") != "UIID-" + number) {
            res.set_content(Page("Error", "<div>Sorry, we are experiencing a technical problem</div>"),
                            "text/html");
            return;
        }
        ++found->second.commits;
        res.set_content(Page("Purchase", "<h1>You bought this item</h1>"), "text/html");
    });
}

void BidRoutes::SetDelayRangeMs(int lowMs, int highMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    delayLowMs_ = lowMs;
    delayHighMs_ = highMs;
}

void BidRoutes::Delay() {
    int ms = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (delayHighMs_ <= 0)
            return;
        delaySeed_ = delaySeed_ * 1103515245u + 12345u;
        ms = delayLowMs_ +
             static_cast<int>((delaySeed_ >> 16) % static_cast<unsigned>(delayHighMs_ - delayLowMs_ + 1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void BidRoutes::AddItem(const BidItem& item) {
    std::lock_guard<std::mutex> lock(mutex_);
    State& s = items_[item.number];
    s.item = item;
    s.bidTaken = s.bidTaken || item.bidTaken;
}

void BidRoutes::SetOutcome(const std::string& number, BidOutcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_[number].item.outcome = outcome;
}

std::vector<BidPost> BidRoutes::BidPosts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return posts_;
}

std::vector<BidPost> BidRoutes::BidPostsFor(const std::string& number) const {
    std::vector<BidPost> out;
    for (const BidPost& p : BidPosts())
        if (p.item == number)
            out.push_back(p);
    return out;
}

int BidRoutes::ReviewCount(const std::string& number) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = items_.find(number);
    return found == items_.end() ? 0 : found->second.reviews;
}

int BidRoutes::BuyItNowCommits(const std::string& number) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = items_.find(number);
    return found == items_.end() ? 0 : found->second.commits;
}

std::string BidRoutes::ItemPageFor(const State& s) const {
    // The layout of a current item page: title, the price and bid count in the
    // page's script data, the end time in Pacific time, the status box above
    // the item, and the place-bid button while bidding is open.
    bool ended = site_.NowMs() >= s.item.endMs;
    std::string status;
    if (s.bidTaken && s.item.outcome == BidOutcome::HighBidder)
        status = ended ? "You won this auction." : "You're the high bidder on this item.";
    else if (s.bidTaken && s.item.outcome == BidOutcome::Outbid)
        status = ended ? "You didn't win this auction." : "You've been outbid.";
    if (ended)
        status += status.empty() ? "Bidding has ended on this item." : " Bidding has ended on this item.";
    std::string body = "<h1 class=\"x-item-title\">Fake item " + s.item.number + "</h1>\r\n" +
                       "<script>var d={\"bidPrice\":\"" + Price(s.item.priceCents) +
                       "\",\"totalBids\":" + std::to_string(s.bidTaken ? 1 : 0) + ",\"itemId\":\"" +
                       s.item.number + "\",\"endMs\":" + std::to_string(s.item.endMs) + "};</script>\r\n" +
                       "<div class=\"vi-end\"><span class=\"vi-VR-enddate-sec\">" +
                       (s.item.ukEndTime ? UkItemEndTimeText(s.item.endMs) : ItemEndTimeText(s.item.endMs)) +
                       "</span></div>\r\n";
    if (!status.empty())
        body += "<div class=\"msgPad\"><span class=\"msgTextAlign\">" + status + "</span></div>\r\n";
    if (!ended)
        body += "<a id=\"bidBtn_btn\" data-cta=\"placebid\" data-url=\"https://offer.ebay.com/bfl/placebid/" +
                s.item.number + "?module=1\">Place bid</a>\r\n";
    return Page("Fake item " + s.item.number + " | eBay", body);
}

std::string BidRoutes::ReviewPage(State& s) {
    ++s.reviews;
    if (s.item.outcome == BidOutcome::HigherBidAsked)
        return Page("Place bid", "<div id=STATUS_MSG><div id=statusmsg><span>You must bid at least " +
                                     Price(s.item.priceCents + 100) + ".</span></div></div>");
    s.token = "TOKEN-" + s.item.number + "-" + std::to_string(++tokenSerial_);
    std::string fallback = "https://offer.ebay.com/bfl/confirm?item=" + s.item.number;
    return Page("Review your bid",
                "<script>var cfg={\\\"csrfToken\\\":\\\"" + s.token +
                    "\\\"};\r\nvar html=\"<button id=confirm_button class=btn data-fallback=\\\"" + fallback +
                    "\\\" data-postdata='{\\\"item\\\":\\\"" + s.item.number +
                    "\\\",\\\"decimalPrecision\\\":2}'>Confirm bid</button>\";</script>");
}

std::string BidRoutes::OutcomePage(State& s, bool tokenValid) {
    if (!tokenValid)
        return Page("Error", "<div>Sorry, we are experiencing a technical problem</div>");
    switch (s.item.outcome) {
        case BidOutcome::HighBidder:
            s.bidTaken = true;
            return Page("Bid confirmation", "<div class=\"msg\">You're the high bidder on this item.</div>");
        case BidOutcome::Outbid:
            s.bidTaken = true;
            return Page("Bid confirmation",
                        "<div class=\"msg\">You've just been outbid by an earlier bid.</div>");
        case BidOutcome::ReserveNotMet:
            s.bidTaken = true;
            return Page(
                "Bid confirmation",
                "<div class=\"msg\">You're currently the high bidder, but the reserve hasn't been met."
                "</div>");
        case BidOutcome::SignedOut:
            return SignInPage();
        case BidOutcome::AttentionBuyer:
            return Page("Attention", "<h2>Attention Buyer</h2><p>Please review this purchase.</p>");
        case BidOutcome::HigherBidAsked:
            return Page("Bid", "<div>Problem with bid amount</div>");
    }
    return {};
}

}  // namespace fakes
