#pragma once
// The records of the list import: a favourite (a saved search, seller or My
// eBay list with its account and bid group), a scheduled import (a favourite
// with a repeat interval and run options), an import job (a scheduled import
// plus what one run needs and produces) and an imported item (one auction or
// saved search read from a list page).
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ItemRecords.h"
#include "core/Time.h"

namespace qv {
class MessageTarget;
}
class CUsers;
class ExecDump;

// Import types (the Type of a favourite or job).
constexpr int IMPORT_SELLER = 3;
constexpr int IMPORT_SEARCH = 4;
constexpr int IMPORT_BIDS = 0x100;  // bids, didn't win and offers
constexpr int IMPORT_WATCH = 0x200;
constexpr int IMPORT_SELLING = 0x400;
constexpr int IMPORT_PURCHASES = 0x800;
constexpr int IMPORT_SOLD = 0x1000;
constexpr int IMPORT_UNSOLD = 0x2000;
constexpr int IMPORT_SAVED_SEARCHES = 0x4000;
constexpr int IMPORT_FILTERED_WATCH = 0x8000;
constexpr int IMPORT_MYEBAY_MASK = 0x7F00;
// Source flags a run ORs into the job's Source.
constexpr int IMPORT_SOURCE_SCHEDULED = 0x4000000;
constexpr int IMPORT_SOURCE_MANUAL = 0x8000000;
// The kind of an imported saved search.
constexpr int IMPORT_KIND_SAVED_SEARCH = 0x4000;
// Longest user, password and group name a record keeps.
constexpr size_t kImportFieldMax = 255;

// One entry of the favourites tree. The base's name is the display name and
// its value is the entry's ID (what a child's Parent names).
class CFavourite : public CItemData {
public:
    CFavourite() = default;
    ~CFavourite() override = default;

    int ID() const { return value; }
    void SetID(int id) { value = id; }

    // Reads or writes the entry under "<key><index>" in the section.
    virtual void Load(std::string_view section, int index);
    virtual void Save(std::string_view section, int index, bool withPassword) const;

    int type = 0;
    int folder = 0;
    int parent = 0;
    std::string url;
    std::string favouriteText;  // shown as "Favorite" in the run report; not stored
    int limit = 0;
    int currentPageOnly = 0;  // not stored, not copied
    int login = 0;            // copied, not stored
    std::string user;         // at most 255 characters
    std::string pass;         // at most 255 characters; stored enciphered
    int groupId = 0;
    std::string groupName;  // at most 255 characters
    int source = 0;
};

class CBaseScheduleImport : public CFavourite {
public:
    CBaseScheduleImport();
    ~CBaseScheduleImport() override = default;

    void Load(std::string_view section, int index) override;
    void Save(std::string_view section, int index, bool withPassword) const override;
    // Copies the stored and copied fields; CurrentPageOnly and run state stay.
    virtual void CopyFrom(const CBaseScheduleImport& other);

    int timeHour = 12;
    int timeMinute = 0;
    int importOnStart = 0;
    int importNoFixed = 0;
    int alertOnNewItems = 0;
    int blockSeller = 1;
    int message = 0;
    int sheduled = 0;
    CTime lastRun;    // when the entry last ran
    CTime startTime;  // when the last run of this record started
};

// One auction (or saved search) read from a list page.
class CImportItem : public CAddItem {
public:
    explicit CImportItem(int position = 0) : position(position) {}
    ~CImportItem() override = default;

    // Copies at most 31 bytes (never inside a UTF-8 character).
    void SetPrice(std::string_view text);
    void SetSecondPrice(std::string_view text);

    std::string secondText;  // saved search: its address; search pages: the shipping text
    int bidCount = -1;       // -1: no bid count on the page (fixed price)
    int payPal = 0;
    int buyItNow = 0;
    int selected = 1;
    std::string price;
    std::string secondPrice;
    int newMark = 1;
    int position = 0;  // where the item's block ends in its page
};

using ImportItemList = std::vector<std::unique_ptr<CImportItem>>;

// Where a run reports its progress and learns that the user cancelled. It
// touches no window: a dialog forwards the texts to its own thread.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    virtual void SetText(const std::string& text) {}
    virtual bool Cancelled() { return false; }
    // The stop flag of the transfer now running (null when none), so a cancel
    // also ends a transfer under way.
    virtual void WatchTransfer(std::atomic<int>* stop) {}
};

// What the page loops ask the executor for.
struct ImportPageRequest {
    int requestFlag = 0;
    std::string page;
    int spare = 0;
    std::string address;
    CUsers* account = nullptr;
    std::string finalAddress;  // the address served after redirects (first page only)
    int mode = 0;              // cookie-save mode; 0 means 2
};

// One run of an import: a scheduled import plus the run's state.
class CImportItems : public CBaseScheduleImport {
public:
    static constexpr size_t kMaxKeptPages = 5;

    CImportItems() = default;
    ~CImportItems() override = default;

    void ResetCounters();
    // Appends the text and "\r\n" to the run's log when the run has one.
    void AppendLog(std::string_view text);
    // Keeps a copy of the page while fewer than five are kept; false when full.
    bool KeepPage(std::string_view page);
    // Clears the links to the log, the page request and the dump; with all
    // also the progress sink and the parent window, and empties the item list.
    void DetachRun(bool all);
    // The progress text, when the run has a sink.
    void SetProgressText(const std::string& text);
    // True when the user cancelled or the program is ending.
    bool StopRequested();

    std::string builtAddress;
    int allPage = 0;
    int lastPage = 0;
    int fixedAuctions = 0;
    int found = 0;
    int oldLoadedAuctions = 0;
    int deletedCount = 0;
    int dublicateAuctions = 0;
    int addedAuctions = 0;

    ImportProgress* progress = nullptr;
    qv::MessageTarget* parentWindow = nullptr;
    ImportItemList items;
    std::string* log = nullptr;
    ImportPageRequest* pageRequest = nullptr;
    std::vector<std::string> keptPages;
    ExecDump* dump = nullptr;
};

// Does nothing (the import dialogs' placeholder callback).
inline void ImportNoOp(void*) {}

// The user and password forms of a stored record: escaped, then enciphered.
std::string StoreImportCredential(std::string_view text);
std::string LoadImportCredential(std::string_view stored);
