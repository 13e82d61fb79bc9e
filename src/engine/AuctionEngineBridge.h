#pragma once
// What the engine cycle and the workers call in the auction manager: the scan
// with the cycle's state, the deletion sweeps, and the last look at a bid
// request before it is posted.
#include "engine/AuctionTickState.h"

class CManagerAuctions;
class CRequest;
struct EngineCycleState;

// Runs the scan with the cycle's times and windows and hands back what it found.
// The tick state is the engine thread's own, reused every cycle.
int RunAuctionScan(CManagerAuctions& manager, AuctionTickState& tick, EngineCycleState& state);
// The purges of the deleted and removed lists, and the daily sweep of old auctions.
void RunDeletionSweeps(CManagerAuctions& manager, bool sweepDeleted, bool deleteOld);
// False for a bid, Buy It Now or prepare-bid request whose bid was cancelled,
// reset or deleted after it was queued: the worker drops it instead of posting.
bool IsBidRequestWanted(const CManagerAuctions& manager, const CRequest& request);
