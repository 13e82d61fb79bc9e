#pragma once
// What the import windows ask of the program around them: a new bid group
// (the main window runs its group dialog and tells its panes), the flag
// dialog, and the auction list. The main window plugs in its own; without
// one the dialogs use the defaults below.
class QWidget;
class CManagerAuctions;

class ImportHost {
public:
    virtual ~ImportHost() = default;
    // Creates a bid group; its id, 0 when cancelled. Default: the group dialog.
    virtual int NewGroup(QWidget* parent);
    // Lets the user pick a flag mark; its id, -1 when cancelled. Default: none offered.
    virtual int ChooseFlag(QWidget* parent) { return -1; }
    // The auction list (default: the program's).
    virtual CManagerAuctions* Auctions();
    // The host the dialogs use when given none.
    static ImportHost& Default();
};
