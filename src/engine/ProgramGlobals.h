#pragma once
// The program's long-lived objects, built in a fixed order before the
// application starts and destroyed in exactly the reverse order after it
// ended: later objects use earlier ones (the data file reads the settings'
// data folder and keeps the auction and group managers; the request queue
// starts a thread that takes the queue lock). Built explicitly, never as
// static objects, so the order does not depend on the linker.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Time.h"

class CDumpLog;
class CEbayTime;
class CGlobals;
class CGroupManager;
class CManagerAlerts;
class CManagerAuctions;
class CManagerLog;
class CManagerQueue;
class CManagerThread;
class CQVMain;
class CSyncronize;
class CUserFile;
class ProgramEnvironment;

class ProgramGlobals {
public:
    // Builds every row in order; the request queue's feeder thread is running afterwards.
    ProgramGlobals();
    // Stops every thread still running (engine, workers, scheduled import,
    // alert thread), saves what is unsaved, then destroys the rows from the
    // last to the first.
    ~ProgramGlobals();
    ProgramGlobals(const ProgramGlobals&) = delete;
    ProgramGlobals& operator=(const ProgramGlobals&) = delete;

    // Connects the engine to these objects (before QVInit).
    void InstallEnvironment();
    // Set the computer's clock through the system's time service when
    // "SynchronizeClock" asks for it (the program; tests leave the clock alone).
    bool useSystemClock = false;

    // How long the destructor waits for threads that outlived their grace time.
    static constexpr int64_t kThreadsEndWaitMs = 10000;
    // ... and for the workers the windows left to end by themselves (they were stopped before).
    static constexpr int64_t kRetiredThreadsWaitMs = 2000;

    // Called with the name of each row as it is built and destroyed (tests).
    static void SetTrace(std::function<void(const std::string&)> trace);

    // Rows 1-3: the marker times.
    CTime farTime, nullTime, removedTime;
    // Rows 4-15.
    CSyncronize* sync = nullptr;
    std::unique_ptr<CGlobals> globals;
    std::unique_ptr<CDumpLog> dumpLog;
    std::unique_ptr<CManagerAuctions> auctions;
    CGroupManager* groups = nullptr;
    std::unique_ptr<CManagerQueue> queue;
    std::unique_ptr<CUserFile> userFile;
    std::unique_ptr<CManagerLog> log;
    std::unique_ptr<CEbayTime> ebayTime;
    std::unique_ptr<CManagerThread> threads;
    std::unique_ptr<CManagerAlerts> alerts;
    std::unique_ptr<CQVMain> main;
    // Row 22: the local year at start.
    int currentYear = 0;
    // The engine's connection to these objects.
    std::unique_ptr<ProgramEnvironment> environment;

private:
    // Gives up the rows without destroying them: a thread still uses them.
    void LeaveToProcessExit();
};
