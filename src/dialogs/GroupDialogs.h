#pragma once
// The group dialogs as the bid groups pane opens them.
#include <functional>
#include <vector>

#include "dialogs/GroupDialogsHost.h"

class CAuctionItem;

class CGroupDialogs : public IGroupDialogs {
public:
    int EditGroup(int groupId, QWidget* parent) override;
    bool DeleteGroup(int groupId, QWidget* parent, bool* groupDeleted) override;

    // A group is about to be freed (the pane and the grid drop it).
    std::function<void(int groupId)> groupAboutToBeFreed;
    // "Group Bid" placed bids on these auctions (the grid redraws them).
    std::function<void(const std::vector<CAuctionItem*>&)> bidsPlaced;
};
