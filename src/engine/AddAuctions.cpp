// The controller's add-auction entry points.
#include "engine/AddAuctions.h"

#include <algorithm>

#include "core/AuctionItem.h"
#include "core/ControlServices.h"
#include "core/Globals.h"
#include "core/ItemRecords.h"
#include "core/MainWindowServices.h"
#include "core/Values.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/TextUtil.h"
#include "engine/ManagerAuctions.h"
#include "engine/QVMain.h"

namespace {
constexpr int kNotifyValue = 18;
}

int AddAuctionsToList(int source, qv::MessageTarget* window, const CQVArray& list, const char* accountName,
                      bool reportDuplicate, bool selectDuplicate) {
    CManagerAuctions* manager = GetManagerAuctions();
    // Without the manager nothing is added, and 0 is returned.
    if (!manager)
        return 0;
    CQVArray added(false);
    manager->AddItems(source, list, added, accountName, false, 1);
    // The grid gets one UIK_ITEMS_ADDED message covering every record the manager really added.
    if (!added.IsEmpty()) {
        STR_MESSAGE message;
        SendStrMessage(&message, manager->GetGridWnd(), UIK_ITEMS_ADDED, &added, 0);
        return added.GetSize();
    }
    // Duplicates are reported or selected only for a list of exactly one record marked
    // alreadyLoaded; in a longer list they are passed over silently.
    if (list.GetSize() != 1)
        return 0;
    auto* add = static_cast<CAddItem*>(list.GetAt(0));
    if (!add->alreadyLoaded)
        return 0;
    // The auction may not be found; the notice then shows an empty title.
    CAuctionItem* auction = manager->FindItem(add->itemNumber);
    int shown = 0;
    if (selectDuplicate) {
        NotifyMainDialog(EN_REMEMBER_POPUP_POS, 0, auction, "%s", "");
        // The first selection try passes false; when it returns -1, it is tried again with true
        // after the notice below.
        shown = GetMainWindowServices().SelectItemInGrid(0, 0, add->itemNumber, source, false);
    }
    if (reportDuplicate) {
        // The user's alertImportDublicate option chooses a balloon or box over a tray notice.
        const int code = TheGlobals().alertImportDublicate ? EN_NOTIFY_BALLOON_OR_BOX : EN_NOTIFY_TRAY;
        NotifyMainDialog(code, kNotifyValue, auction, "Auction %s is already loaded\n%s", add->itemNumber,
                         auction ? auction->title.c_str() : "");
    }
    if (selectDuplicate && shown == -1)
        GetMainWindowServices().SelectItemInGrid(0, 0, add->itemNumber, source, true);
    return 0;
}

int AddAuctionFromTextToList(const std::string& text, int site, int group, qv::MessageTarget* window,
                             bool reportDuplicate, bool selectDuplicate) {
    // Blanks and line breaks are trimmed and the text is upper-cased, so pasted text with
    // surrounding whitespace or either case reads alike.
    std::string trimmed = text;
    const size_t first = trimmed.find_first_not_of(" \t\r\n");
    const size_t last = trimmed.find_last_not_of(" \t\r\n");
    trimmed = first == std::string::npos ? std::string() : trimmed.substr(first, last - first + 1);
    trimmed = ebay::AsciiUpper(trimmed);
    char number[32];
    int fromSite = site;
    // An address is tried first, and its site replaces the given one. Otherwise the whole text
    // must be a valid item number shorter than 32 characters, so that it fits number with its
    // terminator.
    if (ItemNumberFromUrl(trimmed, number, sizeof number, &fromSite) != ebay::kFound) {
        if (trimmed.size() >= sizeof number || !IsValidItemNumber(trimmed))
            return 0;
        trimmed.copy(number, trimmed.size());
        number[trimmed.size()] = '\0';
        // Reset, so a failed address read cannot leave another site behind.
        fromSite = site;
    }
    // The add record lives on this stack frame and is only lent to the list for this call.
    CAddItem add;
    add.SetItemNumber(number);
    if (group != -1)
        add.SetBidGroup(group);
    add.site = fromSite;
    CQVArray list(false);
    list.Add(&add);
    AddAuctionsToList(0, window, list, nullptr, reportDuplicate, selectDuplicate);
    // 1 means the text was an item number, whether it was added or was already loaded.
    return 1;
}

int AddImportedAuctionsToList(int source, qv::MessageTarget* window, CQVArray& list, const std::string& text,
                              int flags, CQVArray* out) {
    CManagerAuctions* manager = GetManagerAuctions();
    if (!manager)
        return 0;
    CQVArray own(false);
    // The added records go into out when the caller passes one, else into a local list.
    CQVArray& added = out ? *out : own;
    const bool single = list.GetSize() == 1;
    // The number is copied before the manager takes the records over, so it is still at hand for
    // the notices.
    std::string number = single ? static_cast<CAuctionItem*>(list.GetAt(0))->itemNumber.str() : std::string();
    manager->AddImportedItems(source, list, added, flags);
    if (!added.IsEmpty()) {
        STR_MESSAGE message;
        SendStrMessage(&message, manager->GetGridWnd(), UIK_ITEMS_ADDED, &added, 0);
    } else if (single) {
        STR_MESSAGE message;
        // A single record that was not added is looked up in the grid instead.
        SendStrMessage(&message, manager->GetGridWnd(), UIK_FIND_ITEM, number.data(), 0);
        // The "already loaded" balloon appears only when the visibility query returns 0.
        if (NotifyMainDialog(EN_IS_VISIBLE, 0, nullptr, "%s", "") == 0)
            NotifyMainDialog(EN_NOTIFY_BALLOON_OR_BOX, kNotifyValue, nullptr, "Auction %s is already loaded",
                             number.c_str());
    }
    return added.GetSize();
}

// The controller's methods forward unchanged to the free functions above.
int CQVMain::AddAuctions(int source, qv::MessageTarget* window, const CQVArray& list, const char* accountName,
                         bool reportDuplicate, bool selectDuplicate) {
    return AddAuctionsToList(source, window, list, accountName, reportDuplicate, selectDuplicate);
}

int CQVMain::AddAuctionFromText(const std::string& text, int site, int group, qv::MessageTarget* window,
                                bool reportDuplicate, bool selectDuplicate) {
    return AddAuctionFromTextToList(text, site, group, window, reportDuplicate, selectDuplicate);
}

int CQVMain::AddImportedAuctions(int source, qv::MessageTarget* window, CQVArray& list,
                                 const std::string& text, int flags, CQVArray* out) {
    return AddImportedAuctionsToList(source, window, list, text, flags, out);
}
