#pragma once
// Searches on the fake eBay whose later pages can be held back (as a
// stalled eBay would) until the test releases them or a minute has passed.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "fakes/FakeEbay.h"
#include "fakes/ListRoutes.h"

// A found auction as the import tests list it: "Lens <number>" with its bids.
inline fakes::ListItem Listing(const std::string& number, int bids) {
    fakes::ListItem item;
    item.number = number;
    item.bids = bids;
    item.title = "Lens " + number;
    return item;
}

class HeldSearch {
public:
    explicit HeldSearch(fakes::FakeEbay& site) {
        site.AddRoute("GET", "/sch/i\\.html", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string keywords = req.get_param_value("_nkw");
            fakes::ListResult result;
            {
                std::lock_guard lock(mutex_);
                auto found = results_.find(keywords);
                if (found == results_.end()) {
                    res.status = 404;
                    return;
                }
                result = found->second;
            }
            const std::string pgn = req.get_param_value("_pgn");
            const int page = pgn.empty() ? 1 : std::atoi(pgn.c_str());
            if (page >= 2) {
                std::unique_lock lock(mutex_);
                secondRequested_.insert(keywords);
                changed_.notify_all();
                changed_.wait_for(lock, std::chrono::seconds(60), [this] { return !hold_; });
            }
            res.set_content(fakes::ListRoutes::ResultPage(result, page, req.target),
                            "text/html; charset=utf-8");
        });
    }
    ~HeldSearch() { Release(); }

    void Add(const std::string& keywords, fakes::ListResult result) {
        std::lock_guard lock(mutex_);
        results_[keywords] = std::move(result);
    }
    void Hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }
    // Whether a later page of this search was asked for: its first page has
    // been read by then. Each search answers for itself, so an earlier import
    // of another search that went past its first page does not count.
    bool SecondRequested(const std::string& keywords) {
        std::lock_guard lock(mutex_);
        return secondRequested_.count(keywords) != 0;
    }
    static std::string Address(const std::string& keywords) {
        return "https://www.ebay.com/sch/i.html?_nkw=" + keywords;
    }

private:
    std::map<std::string, fakes::ListResult> results_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    std::set<std::string> secondRequested_;
};
