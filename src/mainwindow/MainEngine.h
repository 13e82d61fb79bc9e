#pragma once
// What the main window asks of the engine, in one place: start, stop, save,
// the status line's texts, adding auctions and the next snipe. The program
// uses the engine built by ProgramGlobals; window tests give a fake.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MainWindowServices.h"
#include "mainwindow/MainWindowLogic.h"
#include "platform/MessageTarget.h"

class CManagerAuctions;
class CUserFile;
class ProgramGlobals;

// Posted (MSG_ENGINE_NOTIFY) to the window that handed a list page over once
// its import has ended; lParam is the number of auctions added.
constexpr int EN_LIST_IMPORT_DONE = 721;

class IMainEngine {
public:
    virtual ~IMainEngine() = default;
    // Prepares the engine and loads the data file; 0, or a code with Problem() saying why.
    virtual int Init(qv::MessageTarget* mainWnd, qv::MessageTarget* logPane, qv::MessageTarget* grid) = 0;
    virtual std::string Problem() const = 0;
    // What could not be read at start (damaged or unreadable files), in one
    // text; empty when everything was read. A damaged data file is kept as a copy.
    virtual std::string StartReport() const = 0;
    // Starts the engine thread and the workers; 0 on success.
    virtual int Start() = 0;
    // Stops every engine thread within its grace time (cooperatively).
    virtual void Exit() = 0;
    // Saves the settings and the data file; 0 when written (or nothing to write).
    virtual int Save(const char* reason) = 0;
    // Saves them away from the window's thread, within a second.
    virtual void SaveSoon(const char* reason) { Save(reason); }
    virtual OpenBidCounts CountOpenBids() = 0;
    virtual std::string ClockText() = 0;
    // The refresh countdown; called once a second (it also drives the automatic refresh).
    virtual std::string CountdownText() = 0;
    // Adds the auction named by an item number or item page address to a bid
    // group (0: none); false when the text names none.
    virtual bool AddAuctionFromText(const std::string& text, bool fromOtherInstance, qv::MessageTarget* grid,
                                    int bidGroup) = 0;
    // Imports a list page handed over into the record's bid group, with the
    // import's progress and confirmation windows (called on the window's
    // thread); the window gets EN_LIST_IMPORT_DONE when it has ended.
    virtual int ImportListPage(qv::MessageTarget* window, const ExternalCommandRecord& record) = 0;
    // Seconds until the next snipe that is not excluded (0: none), its bid moment (UTC seconds) and item.
    virtual int64_t NextSnipe(const std::vector<std::string>& excluded, int64_t* bidMoment,
                              std::string* item) = 0;
    // Refreshes one auction now when it is still loaded.
    virtual void RefreshItem(const std::string& itemNumber) = 0;
    // Refreshes every auction (the tray's Refresh All).
    virtual void RefreshAll() = 0;
    // The computer's clock was stepped: read eBay's time again.
    virtual void OnSystemTimeChange() = 0;
    // The auction list (null in tests without one).
    virtual CManagerAuctions* Auctions() = 0;
    // The refresh options may have changed: the auction list reads them again.
    virtual void OnRefreshSettingsChanged();
    // The data file (null in tests without one).
    virtual CUserFile* UserFile() { return nullptr; }
    // A backup of the data file (before an update is fetched); false when it failed.
    virtual bool MakeBackUp(bool force, bool manual);
    // Loads the auctions of another data file into the list while this data
    // file keeps its name (the next save writes them into it); the number of
    // auctions in the list afterwards, -1 when the file was not loaded.
    virtual int LoadDataFileKeepingName(const std::string&) { return -1; }
};

// The engine of the running program; earlyReport says what could not be read
// before the engine was built (settings, registry store).
std::unique_ptr<IMainEngine> MakeProgramEngine(ProgramGlobals& globals, const std::string& earlyReport = {});
