// The sellers of the auction list, or the blocked sellers.
#include <unordered_map>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "core/Syncronize.h"
#include "engine/ManagerAuctions.h"

int CManagerAuctions::CollectSellers(std::vector<std::unique_ptr<CSellers>>& out, int mode) const {
    out.clear();
    if (mode == 1) {
        if (CGlobals* globals = GetGlobalsPtr()) {
            auto lock = globals->LockSellers();
            for (const auto& blocked : globals->Sellers())
                out.push_back(std::make_unique<CSellers>(*blocked));
        }
        return static_cast<int>(out.size());
    }
    // One entry per seller name, with the marks of that seller's auction of
    // the highest feedback.
    std::unordered_map<std::string, CSellers*> byName;
    ScopedGlobalLock lock(LOCK_ITEMS);
    if (!lock)
        return 0;
    for (CObject* o : *this) {
        auto* a = static_cast<CAuctionItem*>(o);
        const std::string name = a->seller.str();
        if (name.empty())
            continue;
        auto [it, fresh] = byName.emplace(name, nullptr);
        if (fresh) {
            out.push_back(std::make_unique<CSellers>());
            it->second = out.back().get();
            it->second->name = name;
            it->second->feedbackScore = -1;
        }
        CSellers* seller = it->second;
        if (a->sellerFeedback > seller->feedbackScore) {
            seller->feedbackScore = a->sellerFeedback;
            seller->positivePercent = a->sellerPositiveFeedback;
            seller->field42 = a->topRatedSeller;
        }
    }
    return static_cast<int>(out.size());
}
