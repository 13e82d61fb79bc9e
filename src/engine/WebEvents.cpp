// The auction manager's record of the web snipes the program changed since
// the last synchronisation.
#include <algorithm>
#include <cstring>

#include "engine/ManagerAuctions.h"

void CManagerAuctions::RecordWebEvent(const char* number, int kind) {
    // Null or empty item numbers are ignored.
    if (!number || !number[0])
        return;
    {
        std::lock_guard<std::mutex> lock(webEventsMutex_);
        auto same = [&](const CWebEvent& e) { return std::strcmp(e.itemNumber.c_str(), number) == 0; };
        auto it = std::find_if(webEvents_.begin(), webEvents_.end(), same);
        // There is one entry per item number: a repeated record updates that entry's kind and time
        // instead of adding another.
        if (it == webEvents_.end())
            it = webEvents_.insert(webEvents_.end(), CWebEvent{});
        it->itemNumber = number;
        it->kind = kind;
        it->time = CTime::GetCurrentTime();
    }
    // Both markers are set after the lock is released, on every accepted record.
    webSyncMarker_ = 1;
    ++webChangeMark_;
}

bool CManagerAuctions::FindWebEvent(const char* number, CWebEvent* out) const {
    std::lock_guard<std::mutex> lock(webEventsMutex_);
    for (const CWebEvent& e : webEvents_)
        if (number && std::strcmp(e.itemNumber.c_str(), number) == 0) {
            if (out)
                *out = e;
            return true;
        }
    return false;
}

std::vector<CWebEvent> CManagerAuctions::WebEvents() const {
    std::lock_guard<std::mutex> lock(webEventsMutex_);
    return webEvents_;
}

void CManagerAuctions::OnWebItemState(const char* number, int) {
    if (!number)
        return;
    std::lock_guard<std::mutex> lock(webEventsMutex_);
    // Drops every entry for the item. The second argument is not used.
    std::erase_if(webEvents_, [&](const CWebEvent& e) { return std::strcmp(e.itemNumber.c_str(), number) == 0; });
}
