#pragma once
// One start of the program inside a test: its own engine and main window,
// ended as the session's end does. Restarting is destroying one and making
// another over the same data folder.
#include <memory>

#include "SilentAsk.h"
#include "engine/ManagerAuctions.h"
#include "engine/ProgramGlobals.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"

struct ProgramRun {
    explicit ProgramRun(SilentAsk& ask) : engine(MakeProgramEngine(globals)), window(*engine, &ask) {
        window.EnsureInitialized();
        window.resize(900, 420);
        window.show();
    }
    ~ProgramRun() {
        if (!window.IsDestroyed())
            window.OnEndSession();
    }
    CAuctionListGtrl& Grid() { return *window.Grid(); }
    CManagerAuctions& Auctions() { return *engine->Auctions(); }

    ProgramGlobals globals;
    std::unique_ptr<IMainEngine> engine;
    CQuorvaneDlg window;
};
