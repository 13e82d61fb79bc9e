#pragma once
// The engine cycle's context handed to the auction scan every second.
#include <cstdint>

#include "core/QVArray.h"
#include "core/Time.h"
#include "platform/MessageTarget.h"

// Ending-soon alert kinds the scan raises, in the order they are tried.
constexpr int kEndingSoonKinds[4] = {6, 12, 8, 7};

struct AuctionTickState {
    // Empties the work lists and the per-scan counts; the rest stays.
    void Reset() {
        secondsToNextBid = 0;
        source = 0;
        activeSnipes = 0;
        conditionChecks.RemoveAll();
        routineRefresh.RemoveAll();
        beforeBid.RemoveAll();
        endingWithinHour.RemoveAll();
        ended.RemoveAll();
        prepareBid.RemoveAll();
        bid.RemoveAll();
    }

    int64_t secondsToNextBid = 0;  // to the nearest bid moment; 21600000 when none
    int source = 0;
    int cycleCount = 0;
    int activeSnipes = 0;
    int rescan = 0;
    CTime ebayNow;
    CTime localNow;
    qv::MessageTarget* mainWnd = nullptr;
    qv::MessageTarget* gridWnd = nullptr;
    CQVArray conditionChecks;
    CQVArray routineRefresh;
    CQVArray beforeBid;
    CQVArray endingWithinHour;
    CQVArray ended;
    CQVArray prepareBid;
    CQVArray bid;
    // Ending-soon minutes of the kinds in kEndingSoonKinds order; 0 switches a kind off.
    int endingSoonMinutes[4] = {10, 10, 10, 10};
};
