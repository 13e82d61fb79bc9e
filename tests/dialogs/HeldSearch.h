#pragma once
// A two-page search on the fake eBay whose second page can be held back (as
// a stalled eBay would) until the test releases it or a minute has passed.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "fakes/FakeEbay.h"
#include "fakes/ListRoutes.h"

class HeldSearch {
public:
    HeldSearch(fakes::FakeEbay& site, std::string keywords, fakes::ListResult result)
        : keywords_(std::move(keywords)), result_(std::move(result)) {
        site.AddRoute("GET", "/sch/i\\.html", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.get_param_value("_nkw") != keywords_) {
                res.status = 404;
                return;
            }
            const std::string pgn = req.get_param_value("_pgn");
            const int page = pgn.empty() ? 1 : std::atoi(pgn.c_str());
            if (page >= 2) {
                std::unique_lock lock(mutex_);
                secondRequested_ = true;
                changed_.notify_all();
                changed_.wait_for(lock, std::chrono::seconds(60), [this] { return !hold_; });
            }
            res.set_content(fakes::ListRoutes::ResultPage(result_, page, req.target),
                            "text/html; charset=utf-8");
        });
    }
    ~HeldSearch() { Release(); }

    void Hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }
    bool SecondRequested() {
        std::lock_guard lock(mutex_);
        return secondRequested_;
    }
    std::string Address() const { return "https://www.ebay.com/sch/i.html?_nkw=" + keywords_; }

private:
    std::string keywords_;
    fakes::ListResult result_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool secondRequested_ = false;
};
