/*
 * Passes the engine cycle's counters and windows into the reused tick state, runs the manager's
 * scan, and copies the next-bid seconds and active snipe count back. It also runs the deletion
 * sweeps and the last check of a queued bid request.
 */
#include "engine/AuctionEngineBridge.h"

#include "core/AuctionItem.h"
#include "engine/EngineEnvironment.h"
#include "engine/ManagerAuctions.h"
#include "engine/Request.h"

int RunAuctionScan(CManagerAuctions& manager, AuctionTickState& tick, EngineCycleState& state) {
    tick.cycleCount = state.cycleCount;
    tick.rescan = state.rescan;
    tick.mainWnd = state.mainWnd;
    tick.gridWnd = state.grid;
    const int minutes = manager.OnCycle(&tick);
    state.secondsToNextBid = tick.secondsToNextBid;
    state.activeSnipes = tick.activeSnipes;
    return minutes;
}

void RunDeletionSweeps(CManagerAuctions& manager, bool sweepDeleted, bool deleteOld) {
    if (sweepDeleted)
        manager.SweepDeletedLists();
    if (deleteOld)
        manager.DeleteOldAuction(true);
}

bool IsBidRequestWanted(const CManagerAuctions& manager, const CRequest& request) {
    // Only bid, Buy It Now and prepare-bid requests are checked with the manager; every other type
    // is always wanted.
    if (request.type != BID_ITEM && request.type != BUY_IT_NOW_ITEM && request.type != PRE_BID)
        return true;
    return manager.IsBidStillWanted(static_cast<const CAuctionItem*>(request.object),
                                    static_cast<uint32_t>(request.argument2));
}
