/*
 * Converts a group's stored win limit, refresh interval and colour to and from what the group main
 * page shows, and cleans up group names. It also deletes a group with or without its auctions.
 * DeleteGroup collects the group's members and asks the auction manager to confirm conditional
 * bids. When chosen, it cancels and deletes the auctions, clears the group id from auctions that
 * stay, and frees the group record last, after beforeFree.
 */
#include "dialogs/GroupLogic.h"

#include <algorithm>

#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/QVArray.h"
#include "core/Syncronize.h"
#include "engine/ManagerAuctions.h"

namespace {
// Cancellations and deletions asked for by the user.
constexpr int kUserSource = 128;
}  // namespace

GroupPageValues GroupPageFromGroup(int winLimit, int refreshInterval, int colour) {
    GroupPageValues page;
    // Out-of-range limits go to the nearest entry: 15 shows index 10 ("10"), and -3 shows "All".
    page.winLimitIndex = std::clamp(winLimit, 0, kWinLimitEntries - 1);
    // A positive interval under a minute shows as one minute; for example, 30 seconds gives "1".
    if (refreshInterval > 0 && refreshInterval < 60)
        refreshInterval = 60;
    page.customTiming = refreshInterval != 0;
    // Whole minutes, rounded down: 150 gives "2". -1 leaves the edit empty, and 0 gives "0" with
    // customTiming false.
    if (refreshInterval != -1)
        page.minutes = std::to_string(std::max(0, refreshInterval) / 60);
    page.customColour = colour != -1;
    page.colour = colour;
    return page;
}

GroupPageResult GroupPageToGroup(const GroupPageValues& page) {
    GroupPageResult result;
    result.colour = page.customColour ? page.colour : -1;
    if (page.customTiming) {
        long minutes = 0;
        // Only 1 to 5 plain digits are read, so stol cannot throw; the largest, 99999, gives
        // 5,999,940 seconds.
        if (!page.minutes.empty() && page.minutes.size() <= static_cast<size_t>(kRefreshMinuteDigits) &&
            std::all_of(page.minutes.begin(), page.minutes.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            minutes = std::stol(page.minutes);
        // Zero, empty or rejected text stores -1 (custom timing without minutes); without custom
        // timing, the interval stays 0.
        result.refreshInterval = minutes > 0 ? static_cast<int>(minutes * 60) : -1;
    }
    result.winLimit = std::clamp(page.winLimitIndex, 0, kWinLimitEntries - 1);
    return result;
}

std::string NormalizeGroupName(const std::string& name, bool* changed) {
    std::string out = name;
    // Control bytes become blanks before trimming, so a tab or line end at either end is trimmed
    // away.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    const size_t first = out.find_first_not_of(' ');
    out =
        first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(' ') - first + 1);
    if (out.size() > kGroupNameMax) {
        size_t cut = kGroupNameMax;
        // Steps back over continuation bytes so the cut lands at a character's start; a 2-byte
        // character at bytes 254 and 255 is dropped whole, leaving 254 bytes.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a UTF-8 sequence
        out.resize(cut);
    }
    if (changed)
        *changed = out != name;
    return out;
}

DeleteGroupOutcome DeleteGroup(CGroupManager& groups, CManagerAuctions& auctions, int groupId,
                               DeleteGroupChoice choice, const std::function<void(int groupId)>& beforeFree) {
    DeleteGroupOutcome outcome;
    CQVArray members(false);
    // members receives the group's auctions; an unknown id returns a default outcome with nothing
    // changed.
    CGroupItem* group = groups.GetGroupSummary(groupId, nullptr, 0, false, &members, nullptr);
    if (!group)
        return outcome;
    // DELETE_GROUP_AND_AUCTIONS sets both flags.
    const bool deleteAuctions = choice != DELETE_GROUP_ONLY;
    const bool deleteGroup = choice != DELETE_AUCTIONS_ONLY;
    bool keepMembers = !deleteAuctions;
    if (deleteAuctions) {
        int asked = 0;
        // Declining keeps every auction, but the group itself may still be deleted below.
        if (!auctions.ConfirmDeleteConditional(members, &asked))
            keepMembers = true;  // declined: every auction stays
        outcome.conditionalAsked = asked != 0;
        if (!keepMembers && !members.IsEmpty()) {
            // Pending bids are cancelled first, then the items deleted, both tagged with the user
            // source 128.
            auctions.CancelPendingBids(kUserSource, members, true, 0, true, true, nullptr);
            auctions.DeleteItems(kUserSource, members, 0, 0, false, true);
            outcome.auctionsDeleted = members.GetSize();
            // Conditional bids are reevaluated only when the confirmation asked about them.
            if (asked)
                auctions.ReevaluateConditionalBids(kUserSource);
        }
    }
    // Auctions that stay while their group goes must not keep its id.
    // The engine reads every auction's group under the items lock.
    if (keepMembers && deleteGroup) {
        // One lock over the whole loop, so the engine never reads a group id while only part of
        // the members have moved.
        ScopedGlobalLock items(LOCK_ITEMS);
        for (CObject* o : members) static_cast<CAuctionItem*>(o)->SetBidGroup(0, 1);
        if (!members.IsEmpty())
            auctions.PendingSave().NoteChange();
    }
    if (deleteGroup) {
        // beforeFree runs before LOCK_LISTS is taken, so the callback runs without that lock.
        if (beforeFree)
            beforeFree(groupId);
        ScopedGlobalLock lists(LOCK_LISTS);
        // Reports what CGroupManager::DeleteGroup returned, not just the choice.
        outcome.groupDeleted = groups.DeleteGroup(group);
    }
    return outcome;
}
