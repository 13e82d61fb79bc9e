/*
 * Decides, words and delivers the alerts of auctions and of scheduled imports. BuildAlert picks a
 * kind's flags from the auction's own options, then its bid group's, then the defaults. It applies
 * the flag, price and quantity conditions and builds the texts from a snapshot taken under the
 * item lock. It writes the log, status, window, grid and tray itself, and passes sound and mail
 * jobs to the manager's own list under LOCK_ALERTS with one signal each. The thread that Start
 * creates takes sound jobs first and plays or mails them until Stop. Rows and defaults come from a
 * settings section.
 */
#include "engine/ManagerAlerts.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/AuctionItem.h"
#include "core/ControlServices.h"
#include "core/Currency.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "core/Utilities.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "engine/SmtpMail.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Sound.h"

// OptionsOf copies the raw block into one record, so the two sizes must match.
static_assert(sizeof(CAlertOptions) == kAlertBlockSize, "the auction's alert block holds one options record");

namespace {

// The manager that GetManagerAlerts hands out: the constructor sets it, and the destructor clears
// it only while it still points to that object.
std::atomic<CManagerAlerts*> g_alerts{nullptr};

struct AlertRowDefault {
    int kind;
    const char* name;
    const char* sound;
    uint8_t flags;
    bool minutes;
};

// A row's index here, not its kind, is the number in its AlertFile<i> and AlertEndTime<i> settings
// keys: index 3 is kind 5 and index 4 is kind 4. The rows with minutes are the ending-soon ones.
const AlertRowDefault kAlertTable[kAlertRowCount] = {
    {1, "Alert - auction won", "Won.wav", 0x13, false},
    {2, "Alert - auction lost", "Lost.wav", 0x13, false},
    {3, "Alert - outbid", "OutBid.wav", 0x13, false},
    {5, "Alert - price change", "ChangedWatch.wav", 0, false},
    {4, "Alert - price change (bidding)", "ChangedBid.wav", 0x03, false},
    {13, "Alert - price change (flagged)", "ChangedWatch.wav", 0, false},
    {10, "Alert - price change (condition)", "ChangedBid.wav", 0x02, false},
    {7, "Alert - ending soon", "EndSoonWatch.wav", 0, true},
    {6, "Alert - ending soon (bidding)", "EndSoon.wav", 0, true},
    {8, "Alert - ending soon (no bids)", "EndSoonNoBid.wav", 0, true},
    {12, "Alert - ending soon (flagged)", "EndSoonWatch.wav", 0, true},
    {15, "Alert - bids change", "ChangedBid.wav", 0, false},
    {17, "Alert - quantity change", "ChangedBid.wav", 0x02, false},
    {9, "Alert - quantity change (condition)", "ChangedBid.wav", 0x02, false},
    {16, "Alert - quantity available change (condition)", "ChangedBid.wav", 0x02, false},
    {14, "Alert - quantity sold change", "ChangedBid.wav", 0, false},
    {11, "Alert - Scheduled import", "EndSoon.wav", 0x03, false},
};

// The minutes of the ending rows before settings are read, and whenever no AlertEndTime<i> is
// stored.
constexpr int kDefaultMinutes = 10;
constexpr const char* kLostReason = "Bid unsuccessful: program/computer was offline, or auction ended early.";
constexpr const char* kMailSubject = "Quorvane alert message";
constexpr const char* kProductName = "Quorvane";

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf runs twice, first on a copy only to measure, since a va_list is used up once read; a
// negative count (a bad format) gives an empty string. The size+1 lets the terminating null land
// in the string's own terminator slot.
std::string Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

CAlertOptions OptionsOf(const CAuctionItem& item) {
    CAlertOptions options;
    std::memcpy(static_cast<void*>(&options), item.alertSettings.data(), sizeof options);
    return options;
}

// The kind's byte of one options record: decided (true) with the byte, or
// passed on to the next level (false).
bool Decide(const CAlertOptions& options, unsigned kind, int& flags) {
    // Example: inherit 0 makes this record decide even with a 0 byte (alert off); with inherit
    // set, a 0 byte defers to the group or the defaults.
    flags = options.flags[kind];
    return flags != 0 || options.inherit == 0;
}

// What BuildAlert reads of the auction, taken at one moment.
struct AuctionSnapshot {
    int flagMark, price, previousPrice, quantity, previousQuantity, sold, previousSold, bids, previousBids;
    int currencyId, bidAttempted, itemFlags;
    std::string number, title;
};

AuctionSnapshot Snapshot(CAuctionItem& item) {
    // All fields are read under one item lock, so the texts show a single consistent state of the
    // auction.
    ItemLockScope lock(&item, 1);
    return AuctionSnapshot{
        item.flagMark,         item.currentPrice, item.previousPrice,        item.quantity,
        item.previousQuantity, item.quantitySold, item.previousQuantitySold, item.bidCount,
        item.previousBidCount, item.currencyId,   item.bidAttempted,         item.itemFlags,
        item.itemNumber.str(), item.title.str()};
}

// Whether a condition of code on (previous, current, value) holds, the way
// the quantity condition reads it; the price condition is stricter at the
// previous end (the value must lie below the previous price).
bool ConditionHolds(int code, long previous, long current, long value, bool strictPrevious) {
    // Example: LESS_THAN with previous 500, current 400 and value 450 holds (400 <= 450 and 450 <
    // 500); with value 500 it holds only when not strict. MORE_THAN with previous 3, current 6 and
    // value 5 holds. Any other code gives false.
    switch (code) {
        case ALERT_COND_LESS_THAN:
            return current <= value && (strictPrevious ? value < previous : value <= previous);
        case ALERT_COND_MORE_THAN:
            return previous < value && value <= current;
        case ALERT_COND_DECREASED:
            return current < previous;
        default:
            return false;
    }
}

// Example: previous 3, current 5 and changed give "( 3 -> 5) "; equal counts, or changed false,
// give "( 5 ) ".
std::string CountDetail(int previous, int current, bool changed) {
    return changed && previous != current ? Printf("( %d -> %d) ", previous, current)
                                          : Printf("( %d ) ", current);
}

// Picks what the kind's text shows: the quantity for 9 and 17, the number sold for 14, the bids
// for 15, the available quantity for 16, and the price for every other kind.
std::string Detail(int kind, const AuctionSnapshot& s) {
    switch (kind) {
        case 9:
        case 17:
            return CountDetail(s.previousQuantity, s.quantity, true);
        case 14:
            return CountDetail(s.previousSold, s.sold, true);
        case 15:
            return CountDetail(s.previousBids, s.bids, true);
        case 16: {
            // Example: quantity 10 and sold 1 before, quantity 10 and sold 2 now: changed is true,
            // and the text is "( 9 -> 8) ".
            bool changed = s.quantity != s.previousQuantity || s.sold != s.previousSold;
            return CountDetail(s.previousQuantity - s.previousSold, s.quantity - s.sold, changed);
        }
        default: {
            CurrencyEntry* currency = FindCurrency(s.currencyId);
            const char* prefix = currency ? currency->shortPrefix : "";
            // Prices are in hundredths, so 1250 shows as 12.50 after the currency's short prefix;
            // a previous price of 0 shows the current price alone.
            if (s.previousPrice != 0 && s.previousPrice != s.price)
                return Printf("( %s%.2f -> %s%.2f ) ", prefix, s.previousPrice / 100.0, prefix,
                              s.price / 100.0);
            return Printf("( %s%.2f ) ", prefix, s.price / 100.0);
        }
    }
}

struct AlertTexts {
    std::string shortText, plain, html;
};

// The short text goes to the log, status, grid and tray, while the plain and html forms are mail
// bodies; only the html form uses the escaped number, title and item link.
AlertTexts BuildTexts(int kind, const AlertRow& row, const AuctionSnapshot& s) {
    const std::string name = row.name;
    const std::string detail = Detail(kind, s);
    const std::string link = EscapeHtmlText("https://" + GetExecHosts().itemHost + "/itm/-/" + s.number);
    const std::string number = EscapeHtmlText(s.number);
    const std::string title = EscapeHtmlText(s.title);
    const char* n = name.c_str();
    const char* d = detail.c_str();
    AlertTexts t;
    // Builds the texts of the ending kinds, with the row's minutes filling each %d.
    auto ending = [&](const char* shortForm, const char* words) {
        t.shortText = Printf(shortForm, row.minutes);
        t.plain = Printf("Auction ends in %d minutes%s\r\n%s %s", row.minutes, words, s.number.c_str(),
                         s.title.c_str());
        t.html = Printf("Auction ends in %d minutes%s<br>( <a href=\"%s\">%s</a> %s) ", row.minutes, words,
                        link.c_str(), number.c_str(), title.c_str());
    };
    switch (kind) {
        case 1:
            t.shortText = Printf("%s %s ", n, d);
            t.html = Printf("%s %s<br> ( <a href=\"%s\">%s</a> %s) ", n, d, link.c_str(), number.c_str(),
                            title.c_str());
            // Kind 1 uses its html text as the plain body too.
            t.plain = t.html;
            break;
        case 2: {
            // Without a bid attempt or the high-bid flag, the lost reason is added and the short
            // text stays empty, so BuildAlert skips the log, status and tray while sound and mail
            // jobs are still queued.
            const bool prepared = s.bidAttempted != 0 || (s.itemFlags & IF_MY_BID_HIGH) != 0;
            const char* reason = prepared ? "" : kLostReason;
            if (prepared)
                t.shortText = Printf("%s %s %s", n, d, reason);
            t.plain = Printf("%s %s\r\n%s %s %s", n, d, s.number.c_str(), s.title.c_str(), reason);
            t.html = Printf("%s %s<br>( <a href=\"%s\">%s</a> %s)<br>%s ", n, d, link.c_str(), number.c_str(),
                            title.c_str(), reason);
            break;
        }
        case 6:
            ending("Auction ends in %d minutes ", "");
            break;
        case 7:
            ending("Auction ends in %d minutes watched ", " watched");
            break;
        case 8:
            ending("Auction  ends in %d minutes no bid placed ", " no bid placed");
            break;
        case 12:
            ending("Auction  ends in %d minutes flagged ", " flagged");
            break;
        // Kind 11 leaves all three texts empty; the scheduled-import wording is built in
        // RaiseScheduledImportAlert.
        case 11:
            break;
        default:
            t.shortText = Printf("%s %s ", n, d);
            t.plain = Printf("%s %s\r\n%s %s", n, d, s.number.c_str(), s.title.c_str());
            t.html = Printf("%s %s<br>( <a href=\"%s\">%s</a> %s) ", n, d, link.c_str(), number.c_str(),
                            title.c_str());
    }
    return t;
}

// The folder of the running program, where the sounds that ship with it lie.
std::string SoundFolder() {
    // Uses the folder of the program path, or qv::ProgramFolder when that path is empty.
    const std::string program = ProgramValues::ProgramPath();
    if (!program.empty())
        return std::filesystem::path(program).parent_path().string();
    return qv::ProgramFolder().string();
}

std::string DefaultSoundPath(const char* file) {
    return SoundFolder() + "/" + file;
}

// A stored sound file that no longer exists and names one of the sounds that
// ship with the program (the program was moved or installed elsewhere): the
// running program's file of that name; otherwise the stored file.
std::string ShippedSoundOf(const std::string& stored) {
    // exists with an error code does not throw; an error counts as a missing file.
    std::error_code ec;
    if (stored.empty() || std::filesystem::exists(stored, ec))
        return stored;
    // Splits at either kind of slash, so a missing stored "C:\old\Won.wav" or "/old/Won.wav"
    // becomes Won.wav in the sound folder; a name that is not shipped is kept as stored.
    const size_t cut = stored.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
    for (const AlertRowDefault& d : kAlertTable)
        if (name == d.sound)
            return DefaultSoundPath(d.sound);
    return stored;
}

constexpr const char* kSoundNotPlayed = "Alert sound cannot be played: ";
constexpr const char* kSoundsMoved =
    "Alert sound files no longer found where they were stored are taken from the program folder: ";

std::string Cut(const std::string& text, size_t size) {
    // Keeps at most size-1 characters, leaving room for a terminator in the fixed field: with size
    // 4, "abcd" becomes "abc" and "abc" stays as it is.
    return text.size() < size ? text : text.substr(0, size - 1);
}

// An event-log entry of the alert thread about a job's auction, named by its number.
void LogForJob(const CAlertItem& job, int kind, int icon, const std::string& text) {
    // The entry gets no auction pointer, only the job's number, which snprintf cuts to fit the
    // entry's field.
    CLogItem entry;
    FillLogItem(&entry, kind, 0, nullptr, -1, icon, 0, "%s", text.c_str());
    std::snprintf(entry.itemNumber, sizeof entry.itemNumber, "%s", job.itemNumber.c_str());
    AddLogItem(&entry, true, false);
}

}  // namespace

// Null before any manager is built and after it is destroyed.
CManagerAlerts* GetManagerAlerts() {
    return g_alerts.load();
}

void TestAlertSound(const std::string& path) {
    // The callback holds its own copy of the path and logs when playing fails, whether the player
    // reports the failure later or PlayAsync refuses at once.
    auto ended = [path](bool played) {
        if (!played)
            WriteLog(LOG_SYSTEM, 0, nullptr, -1, 49, 0, "%s%s", kSoundNotPlayed, path.c_str());
    };
    if (!qv::GetSoundPlayer().PlayAsync(path, ended))
        ended(false);
}

CManagerAlerts::CManagerAlerts() {
    // Every row starts with its shipped sound in the program folder and the default minutes; the
    // defaults' byte of every kind is 0 until settings load.
    for (int i = 0; i < kAlertRowCount; ++i) {
        const AlertRowDefault& d = kAlertTable[i];
        rows_[i] =
            AlertRow{d.kind, d.name, d.sound, d.flags, d.minutes, DefaultSoundPath(d.sound), kDefaultMinutes};
        defaults_.flags[d.kind] = 0;
    }
    g_alerts.store(this);
}

CManagerAlerts::~CManagerAlerts() {
    Stop();
    // The alert thread uses this object to its end. The program's exit waits
    // for it with a bound first (WaitStopped) and keeps this object when it
    // does not end, so this wait is reached only once it ended.
    if (thread_.joinable())
        thread_.join();
    // compare_exchange leaves alone a manager that registered after this one.
    CManagerAlerts* self = this;
    g_alerts.compare_exchange_strong(self, nullptr);
}

void CManagerAlerts::Init(CWinApp* app, qv::MessageTarget* notifyWnd) {
    CBaseManager::Init(app, notifyWnd);
    LoadSettings();
}

void CManagerAlerts::SetAlertWindows(qv::MessageTarget* alertWindow, qv::MessageTarget* grid) {
    alertWindow_ = alertWindow;
    grid_ = grid;
}

AlertRow* CManagerAlerts::FindAlertRow(int kind) {
    // A linear pass over the rows; kinds outside the table, such as 0 or 18, give null.
    for (AlertRow& row : rows_)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

// ---- deciding ----

int CManagerAlerts::GetAlertSetting(unsigned kind, const CAuctionItem* item, const CAlertOptions** used) {
    // The record that *used points to lives per thread and is overwritten by the next call on that
    // thread, so a caller must copy it before asking again.
    thread_local CAlertOptions decided;
    // Kinds over 20, or without a row, give 0 and leave *used unset.
    if (kind > 20 || !FindAlertRow(static_cast<int>(kind)))
        return 0;
    int flags = 0;
    if (item) {
        decided = OptionsOf(*item);
        if (decided.enabled) {
            if (used)
                *used = &decided;
            if (Decide(decided, kind, flags))
                return flags;
        }
        // The group's options count only when the auction has a bid group, the group manager finds
        // that group and its options are enabled.
        if (item->bidGroup != 0) {
            if (GroupValues group;
                GetGroupManager().GetValues(item->bidGroup, &group) && group.alertOptions.enabled) {
                decided = group.alertOptions;
                if (used)
                    *used = &decided;
                if (Decide(decided, kind, flags))
                    return flags;
            }
        }
    }
    // The defaults decide last, even with a 0 byte.
    decided = defaults_;
    if (used)
        *used = &decided;
    return decided.flags[kind];
}

int CManagerAlerts::BuildAlert(unsigned kind, CAuctionItem* item) {
    if (!item)
        return 0;
    const CAlertOptions* usedPtr = nullptr;
    int flags = GetAlertSetting(kind, item, &usedPtr);
    // Copied at once, because the next GetAlertSetting call below overwrites the thread's record.
    std::optional<CAlertOptions> used;
    if (usedPtr)
        used = *usedPtr;
    const AuctionSnapshot s = Snapshot(*item);

    // A price change on a flagged auction becomes the flagged kind 13, and kind 13 on an unflagged
    // one becomes kind 5; the flags are then read again for the new kind.
    if ((kind == 4 || kind == 5) && s.flagMark != 0) {
        kind = 13;
        flags = GetAlertSetting(kind, item);
    } else if (kind == 13 && s.flagMark == 0) {
        kind = 5;
        flags = GetAlertSetting(kind, item);
    } else if (kind == 10) {
        // Kind 10 fires only when options were found, the price moved and the price condition
        // holds at the strict previous end: previous 500, current 400 and value 450 passes.
        if (!used || s.price == s.previousPrice ||
            !ConditionHolds(used->priceCondition, s.previousPrice, s.price, used->priceValue, true))
            flags = 0;
    } else if (kind == 9) {
        // Kind 9 is turned off only when the quantity moved, the condition code is at most
        // DECREASED and the value is not 0; otherwise the flags stand, an unchanged quantity
        // included.
        if (used && s.quantity != s.previousQuantity && used->quantityCondition <= ALERT_COND_DECREASED &&
            used->quantityValue != 0 &&
            !ConditionHolds(used->quantityCondition, s.previousQuantity, s.quantity, used->quantityValue,
                            false))
            flags = 0;
    } else if (kind == 16) {
        // The available quantity (quantity less the number sold), old and new.
        if (used && (s.quantity != s.previousQuantity || s.sold != s.previousSold) &&
            used->availableCondition <= ALERT_COND_DECREASED &&
            !ConditionHolds(used->availableCondition, s.previousQuantity - s.previousSold,
                            s.quantity - s.sold, used->availableValue, false))
            flags = 0;
    }

    if (flags == 0) {
        item->SetPendingAlert(0, 1);
        return 0;
    }
    AlertRow* row = FindAlertRow(static_cast<int>(kind));
    if (!row) {
        item->SetPendingAlert(0, 1);
        return 0;
    }
    CAlertItem* sound = nullptr;
    CAlertItem* mail = nullptr;
    // A sound job needs the sound flag, a sound file and sounds not muted; a mail job needs the
    // email flag and a recipient. Both pass to Enqueue, which takes ownership of them.
    if ((flags & ALERT_SOUND) && !row->soundFile.empty() && !SoundsMuted())
        sound = new CAlertItem();
    if ((flags & ALERT_EMAIL) && !Recipient().empty())
        mail = new CAlertItem();

    AlertTexts texts = BuildTexts(static_cast<int>(kind), *row, s);
    // The mail body is the plain or the html form, as the mail setting reads at this moment.
    QueueAlertItems(*row, sound, mail, texts.shortText, PlainTextMail() ? texts.plain : texts.html, item);

    // An empty short text (kind 11, or a lost auction without a bid attempt) writes no log,
    // status, window line, grid redraw or tray balloon.
    if (!texts.shortText.empty()) {
        CLogItem* entry = WriteLog(LOG_BID_CHANGES, 0, item, -1, 47, 0, "%s", texts.shortText.c_str());
        item->SetStatusMessage(static_cast<int>(kind), texts.shortText.c_str(), 1);
        if ((flags & ALERT_WINDOW) && alertWindow_ && entry) {
            // The window gets a copy: the log may drop its entry while the window works.
            CLogItem copy;
            copy.CopyFrom(*entry);
            STR_MESSAGE record;
            SendStrMessage(&record, alertWindow_, UIK_LOG_LINE, &copy, 0);
        }
        // Without a grid set by SetAlertWindows, the program's grid window is redrawn.
        qv::MessageTarget* grid = grid_ ? grid_ : ProgramValues::GridWnd();
        if (grid)
            grid->PostMessage(MSG_GRID_COMMAND, GC_REDRAW_ITEM, reinterpret_cast<qv::LPARAM>(item));
        if (flags & ALERT_TRAY) {
            std::string balloon = texts.shortText + "\n" + s.number + " " + s.title;
            NotifyMainDialog(EN_NOTIFY_TRAY, 18, item, "%s", balloon.c_str());
        }
    }
    item->SetPendingAlert(0, 1);
    return 1;
}

// The kind is read under the item lock; the result is 1 whenever a kind was pending, even if
// BuildAlert then sends nothing.
int CManagerAlerts::RaiseItemAlert(CAuctionItem* item) {
    if (!item)
        return 0;
    int kind;
    {
        ItemLockScope lock(item, 1);
        kind = item->pendingAlert;
    }
    if (kind == 0)
        return 0;
    BuildAlert(static_cast<unsigned>(kind), item);
    return 1;
}

int CManagerAlerts::RaiseScheduledImportAlert(const ScheduledImportResult& import, int logFlags) {
    // Example: 2 added and 3 already loaded give "Added auctions (2) , (3) Auctions are already
    // loaded"; 0 and 0 give "No auction to load".
    const bool found = import.added + import.alreadyLoaded > 0;
    const std::string text =
        found ? Printf("Scheduled import (%s). Added auctions (%ld) , (%ld) Auctions are already loaded",
                       import.name.c_str(), import.added, import.alreadyLoaded)
              : Printf("Scheduled import (%s). No auction to load", import.name.c_str());
    // Only the defaults' byte for kind 11 counts here. The jobs also need added auctions and the
    // entry's alert-on-new-items choice, and the log line is written either way.
    const int flags = defaults_.flags[11];
    AlertRow* row = FindAlertRow(11);
    if (found && import.alertOnNewItems && import.added > 0 && flags != 0 && row) {
        CAlertItem* sound = nullptr;
        CAlertItem* mail = nullptr;
        if ((flags & ALERT_SOUND) && !row->soundFile.empty() && !SoundsMuted()) {
            sound = new CAlertItem();
            sound->job = ALERT_JOB_SOUND;
            sound->target = Cut(row->soundFile, kAlertPathSize);
        }
        if ((flags & ALERT_EMAIL) && !Recipient().empty()) {
            mail = new CAlertItem();
            mail->job = ALERT_JOB_EMAIL;
            mail->shortText = text;
            mail->target = Cut(Recipient(), kAlertPathSize);
        }
        Enqueue(sound, mail);
    }
    WriteLog(LOG_SYSTEM, 0, nullptr, -1, 49, logFlags, "%s", text.c_str());
    return 1;
}

// ---- the job queue ----

void CManagerAlerts::QueueAlertItems(const AlertRow& row, CAlertItem* sound, CAlertItem* mail,
                                     const std::string& shortText, const std::string& body,
                                     CAuctionItem* item) {
    // The jobs carry the number as read under the item lock; a null item leaves the number empty.
    const std::string number = item ? Snapshot(*item).number : std::string();
    if (sound) {
        sound->job = ALERT_JOB_SOUND;
        sound->auction = item;
        sound->itemNumber = number;
        sound->target = Cut(row.soundFile, kAlertPathSize);
    }
    if (mail) {
        mail->job = ALERT_JOB_EMAIL;
        mail->auction = item;
        mail->itemNumber = number;
        mail->shortText = shortText;
        // Html bodies get the page wrapper here, since BuildTexts gives only the inner markup.
        mail->body = PlainTextMail() ? body : "<html><body>" + body + "</body></html>";
        mail->target = Cut(Recipient(), kAlertPathSize);
    }
    Enqueue(sound, mail);
}

// Takes ownership of both jobs: they are deleted when the lock is not obtained and otherwise added
// to the list. The alert thread is signalled once per queued job, after the lock is released.
void CManagerAlerts::Enqueue(CAlertItem* sound, CAlertItem* mail) {
    int queued = 0;
    {
        ScopedGlobalLock lock(LOCK_ALERTS);
        if (!lock) {
            delete sound;
            delete mail;
            return;
        }
        for (CAlertItem* job : {sound, mail})
            if (job) {
                Add(job);
                ++queued;
            }
    }
    for (int i = 0; i < queued; ++i) GetSyncronize().SignalAlert();
}

// Sound jobs go first: the earliest queued sound job, else the oldest job. Example: a queue of
// mail, sound, mail gives the sound job, then the first mail.
CAlertItem* CManagerAlerts::TakeNextAlert() {
    ScopedGlobalLock lock(LOCK_ALERTS);
    if (!lock || IsEmpty())
        return nullptr;
    int pick = 0;
    for (int i = 0; i < GetSize(); ++i)
        if (static_cast<CAlertItem*>(GetAt(i))->job == ALERT_JOB_SOUND) {
            pick = i;
            break;
        }
    auto* job = static_cast<CAlertItem*>(GetAt(pick));
    RemoveAt(pick);
    return job;
}

int CManagerAlerts::QueuedJobs() {
    ScopedGlobalLock lock(LOCK_ALERTS);
    return lock ? GetSize() : 0;
}

// ---- the alert thread ----

int CManagerAlerts::Start(int, int) {
    if (thread_.joinable()) {
        if (!stopping_)
            return 0;  // already running
        // The thread of an earlier stop is still busy.
        if (!finished_.Wait(0))
            return 211;
        thread_.join();
    }
    // The exit event, the stop flag and the finished event are reset before the thread starts, so
    // it does not see the last stop.
    ResetExitEvent();
    stopping_ = false;
    finished_.Reset();
    running_ = true;
    try {
        thread_ = std::thread([this] { AlertThread(); });
    } catch (const std::system_error&) {
        running_ = false;
        return 211;
    }
    return 0;
}

int CManagerAlerts::Stop(int, int) {
    // Not running, or an earlier Stop already waited its grace time.
    if (!thread_.joinable() || stopping_)
        return 0;
    // stopping_ stays true after a stop, so a second Stop returns at once and Start must wait for
    // finished_.
    stopping_ = true;
    // Stopping the player lets a PlaySync in the thread return, and the signal wakes a wait that
    // has no job.
    qv::GetSoundPlayer().Stop();
    GetSyncronize().SignalAlert();  // wakes the thread when the exit event is not set
    if (qv::GetClock().WaitEvent(finished_, kAlertStopGraceMs)) {
        thread_.join();
    } else {
        // A sound player that does not come back: the thread is not killed in
        // the middle of its work, and stays joinable for WaitStopped.
        WriteLog(LOG_SYSTEM, 0, nullptr, -1, 49, 0, "%s", "The alert thread did not stop in time");
    }
    return 0;
}

bool CManagerAlerts::WaitStopped(int64_t ms) {
    if (!thread_.joinable())
        return true;
    if (!finished_.Wait(ms))
        return false;
    thread_.join();
    return true;
}

void CManagerAlerts::AlertThread() {
    // stopping_ is checked again after each wake, since Stop's signal comes with no job; a wake
    // that finds an empty list loops back to wait.
    while (!stopping_ && GetSyncronize().WaitAlert() != WAIT_RESULT_EXIT) {
        if (stopping_)
            break;
        CAlertItem* job = TakeNextAlert();
        if (!job)
            continue;
        HandleJob(*job);
        delete job;
    }
    // finished_ is set last, and Stop, WaitStopped and Start wait on it before joining.
    running_ = false;
    finished_.Set();
}

void CManagerAlerts::HandleJob(CAlertItem& job) {
    // A job without a target (a sound file or a recipient) is dropped.
    if (job.target.empty())
        return;
    if (job.job == ALERT_JOB_SOUND) {
        // Muting is checked again at play time, so sounds queued before the mute stay silent.
        if (SoundsMuted())
            return;
        if (::access(job.target.c_str(), R_OK) != 0) {
            LogForJob(job, LOG_SYSTEM, 49, "Alert sound file cannot be read: " + job.target);
            return;
        }
        if (!qv::GetSoundPlayer().PlaySync(job.target))
            LogForJob(job, LOG_SYSTEM, 49, kSoundNotPlayed + job.target);
        return;
    }
    if (job.job != ALERT_JOB_EMAIL)
        return;
    AlertMailSettings settings = MailSettings();
    // A server, a sender and a non-zero port are required; without them the mail is only logged as
    // an error.
    if (settings.server.empty() || settings.from.empty() || settings.port == 0) {
        LogForJob(job, LOG_EMAIL_ALERT, 77, "Send email error: please enter email settings");
        return;
    }
    CSmtpMail mail;
    mail.SetServer(settings.server.c_str(), settings.port, settings.useAuth);
    if (settings.useAuth) {
        mail.SetUserName(settings.user.c_str());
        mail.SetPassword(settings.password.c_str());
    }
    mail.SetDisplayName(kProductName);
    mail.SetFrom(settings.from.c_str());
    mail.SetTo(job.target.c_str());
    mail.SetSubject(kMailSubject);
    mail.SetMailer(kProductName);
    mail.SetBody(job.body.c_str(), !settings.plainText);
    mail.SetTls(settings.caBundle, settings.connectTo);
    mail.SetTimeouts(settings.connectTimeoutMs, settings.totalTimeoutMs);
    // The send polls stopping_, so Stop can cut a mail short.
    mail.SetAbortCheck([this] { return stopping_.load(); });
    if (mail.Send() != 0)
        LogForJob(job, LOG_EMAIL_ALERT, 77, std::string("Send email error : ") + mail.GetErrorText());
    else
        LogForJob(job, LOG_EMAIL_ALERT, 77, "Send alert email : " + job.shortText);
}

// ---- settings ----

AlertMailSettings CManagerAlerts::MailSettings() const {
    // A mail source set in place of the globals supplies every setting, the TLS ones included.
    if (mailSource_)
        return mailSource_();
    AlertMailSettings s;
    CGlobals* g = GetGlobalsPtr();
    if (!g)
        return s;
    s.server = g->GetText(&CGlobals::eMailServer_);
    s.from = g->GetText(&CGlobals::eMailSendFrom_);
    s.user = g->GetText(&CGlobals::eMailUser_);
    s.password = g->GetText(&CGlobals::eMailPass_);
    s.port = g->eMailServerPort;
    s.useAuth = g->eMailUseAuth != 0;
    s.plainText = g->eMailPlainText != 0;
    // The CA bundle and the connect-to address come from the HTTP settings.
    HttpSettings http = GetHttpSettings();
    s.caBundle = http.caBundle;
    s.connectTo = http.connectTo;
    return s;
}

bool CManagerAlerts::SoundsMuted() const {
    CGlobals* g = GetGlobalsPtr();
    return g && g->alertMute != 0;
}

std::string CManagerAlerts::Recipient() const {
    CGlobals* g = GetGlobalsPtr();
    return g ? g->GetText(&CGlobals::eMailSendTo_) : std::string();
}

bool CManagerAlerts::PlainTextMail() const {
    // Follows the same source as MailSettings, so the body chosen matches the form in which the
    // mail is sent.
    if (mailSource_)
        return mailSource_().plainText;
    CGlobals* g = GetGlobalsPtr();
    return g && g->eMailPlainText != 0;
}

int CManagerAlerts::LoadAlertSettings(const char* section) {
    muteAlert_ = ReadSettingInt(section, "MuteAlert", 0);
    CAlertOptions built;
    bool moved = false;
    for (int i = 0; i < kAlertRowCount; ++i) {
        AlertRow& row = rows_[i];
        std::string file;
        // Setting keys use the row's index; a missing AlertFile<i> defaults to the shipped sound
        // in the program folder.
        ReadSettingString(file, section, "AlertFile" + std::to_string(i), DefaultSoundPath(row.defaultSound));
        const std::string shipped = ShippedSoundOf(file);
        // Any replaced path sets moved, which logs one line naming the sound folder.
        moved = moved || shipped != file;
        row.soundFile = Cut(shipped, kAlertPathSize);
        // Only the ending rows read minutes; the others keep the minutes they have.
        if (row.hasMinutes)
            row.minutes = ReadSettingInt(section, "AlertEndTime" + std::to_string(i), kDefaultMinutes);
        // The table's default bytes form the fallback text for DefAlert when none is stored.
        built.flags[row.kind] = row.defaultFlags;
    }
    if (moved)
        WriteLog(LOG_SYSTEM, 0, nullptr, -1, 49, 0, "%s%s", kSoundsMoved, SoundFolder().c_str());
    char text[kAlertTextLength + 1];
    built.ToText(text, sizeof text);
    std::string stored;
    ReadSettingString(stored, section, "DefAlert", text);
    defaults_ = CAlertOptions();
    defaults_.FromText(stored.c_str());
    // A record of version '0' gains the window flag on kinds 1 and 2 and becomes version '1',
    // which is what the next save writes.
    if (defaults_.version == '0') {
        defaults_.flags[1] |= ALERT_WINDOW;
        defaults_.flags[2] |= ALERT_WINDOW;
        defaults_.version = '1';
    }
    return 1;
}

int CManagerAlerts::SaveAlertSettings(const char* section) {
    WriteSettingInt(section, "MuteAlert", muteAlert_);
    WriteSettingInt(section, "ExportAlert", 1);
    // Rows are saved under the same index keys that LoadAlertSettings reads, with minutes only for
    // the ending rows.
    for (int i = 0; i < kAlertRowCount; ++i) {
        const AlertRow& row = rows_[i];
        WriteSettingString(section, "AlertFile" + std::to_string(i), row.soundFile);
        if (row.hasMinutes)
            WriteSettingInt(section, "AlertEndTime" + std::to_string(i), row.minutes);
    }
    char text[kAlertTextLength + 1];
    defaults_.ToText(text, sizeof text);
    WriteSettingString(section, "DefAlert", text);
    return 1;
}
