#pragma once
// The options that steer the auction manager's refreshes, bid rules and purges,
// with the program's defaults.

struct AuctionOptions {
    int autoRefresh = 1800;            // "AutoRefresh", seconds
    bool randomizeRefreshTime = true;  // "RandomizeRefreshTime"; off: no automatic refresh
    bool refreshFixedLess = true;      // "RefreshFixedLess"
    int refreshBeforeBid = 60;         // "RefreshBeforeBid", 15 to 60 s
    int onUnknownStatus = -1;          // "OnUnknownStatus": -1 cancel, 0 a win, 1 a loss
    bool closeOutOfStock = false;      // "CloseOutOfStock"
    int spineTime = 15;                // "SpineTime": default snipe lead seconds
    bool importPicture = true;         // "ImportPicture"
    int autoDeleteDays = 60;           // "AutoDeleteDays"
    int autoDeleteType = 0;            // "AutoDeleteType"
    int deletedItemsDays = 30;         // "DeletedItemsDays"
    int recentAuctionDays = 30;        // "RecentAuctionDays"
};

// Seconds before the bid moment from which the prepare-bid request is due.
constexpr int kPrepareWindowSeconds = 45;
// Seconds to the next bid when no snipe is pending.
constexpr long long kNoBidSeconds = 21600000;
