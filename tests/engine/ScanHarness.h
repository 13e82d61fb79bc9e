#pragma once
// A stand-in request queue and executor for the auction manager's decisions,
// driven second by second on a fake clock.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/AuctionItem.h"
#include "core/AuctionServices.h"
#include "core/GroupItem.h"
#include "engine/ManagerAuctions.h"
#include "platform/Clock.h"

struct QueuedRequest {
    int type = 0;
    CAuctionItem* auction = nullptr;
    int priority = 0;
    int message = 0;
    int argument1 = 0;
    uint32_t serial = 0;
    std::vector<RequestLink> chain;
    CTime added;
    CTime bidMoment;  // the auction's bid moment when added
    uint64_t releaseTick = 0;
    bool taken = false;
    bool dropped = false;
};

// Waiting and running requests, the recent-bid memory and a record of everything added.
class StubQueue : public IAuctionRequestQueue {
public:
    bool AddRequest(int, int type, CAuctionItem* auction, qv::MessageTarget*, int priority, int message,
                    int argument1, int, int argument2, const std::vector<RequestLink>& chain, uint64_t releaseTick) override {
        for (auto& r : requests)
            if (!r->taken && !r->dropped && !r->done && r->type == type && r->auction == auction)
                return false;
        auto r = std::make_shared<Entry>();
        r->type = type;
        r->auction = auction;
        r->priority = priority;
        r->message = message;
        r->argument1 = argument1;
        r->serial = static_cast<uint32_t>(argument2);
        r->chain = chain;
        r->added = CTime::GetCurrentTime();
        r->bidMoment = auction ? auction->GetBidTime() : CTime();
        r->releaseTick = releaseTick;
        requests.push_back(r);
        if (type == BID_ITEM || type == PRE_BID)
            recent.push_back(r);
        return true;
    }
    bool IsBidQueued(CAuctionItem* auction, int type) override {
        const CTime now = CTime::GetCurrentTime();
        for (auto& r : recent)
            if (r->type == type && r->auction == auction && now - r->added < 180 &&
                r->bidMoment == auction->GetBidTime())
                return true;
        return false;
    }
    int CountGroupBidRequests(int group, CAuctionItem* leaveOut) override {
        int n = 0;
        for (auto& r : requests) {
            if (r->dropped || r->done || r->auction == leaveOut)
                continue;
            if (!IsBidType(r->type))
                continue;
            if (group == 0 || r->auction->bidGroup == group)
                ++n;
        }
        return n;
    }
    int DropBidRequests(CAuctionItem* auction) override {
        int n = 0;
        for (auto& r : requests)
            if (r->auction == auction && !r->taken && !r->done && !r->dropped && IsBidType(r->type)) {
                r->dropped = true;
                ++n;
            }
        return n;
    }
    static bool IsBidType(int t) { return t == BID_ITEM || t == BUY_IT_NOW_ITEM || t == PRE_BID; }

    struct Entry : QueuedRequest {
        bool done = false;
    };
    std::vector<std::shared_ptr<Entry>> requests;
    std::vector<std::shared_ptr<Entry>> recent;

    // Requests added for an auction, of one type.
    std::vector<std::shared_ptr<Entry>> Of(const CAuctionItem* a, int type) const {
        std::vector<std::shared_ptr<Entry>> out;
        for (auto& r : requests)
            if (r->auction == a && r->type == type)
                out.push_back(r);
        return out;
    }
};

// Fake clock, eBay time equal to it, and a clean group manager for each test.
class ScanClock {
public:
    ScanClock() : scoped_(clock) {
        ResetAuctionServices();
        GetAuctionServices().getEbayNow = [](CTime* now) {
            if (now)
                *now = CTime::GetCurrentTime();
            return true;
        };
        GetGroupManager().DeleteAllObjects();
    }
    ~ScanClock() {
        GetGroupManager().DeleteAllObjects();
        ResetAuctionServices();
    }
    CTime Now() const { return CTime::GetCurrentTime(); }

    qv::FakeClock clock{1'800'000'000'000};

private:
    qv::ScopedClock scoped_;
};

// An open auction ending at end, added to the manager's main list.
inline CAuctionItem* AddAuction(CManagerAuctions& m, const char* number, CTime end, int price = 1000) {
    auto* a = new CAuctionItem();
    a->SetItemNumber(number);
    a->state = STATE_OPEN;
    a->endTime = end;
    a->currentPrice = price;
    a->bidCount = 1;
    a->nextUpdate = end + 100000;  // no routine refresh unless a test asks for one
    m.Add(a);
    return a;
}
