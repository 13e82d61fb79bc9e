#pragma once
// The main window's keyboard shortcuts: each key gives a command id, which
// the window handles as if the menu command had been chosen.
#include <QKeySequence>
#include <functional>
#include <vector>

class QAction;
class QWidget;

struct AcceleratorEntry {
    QKeySequence key;
    int commandId;
};

// The main program's shortcut table.
const std::vector<AcceleratorEntry>& MainAccelerators();

// Adds one window-wide action per entry (object name "accel<id>-<n>") that
// calls onCommand with the command id. Returns the actions made.
std::vector<QAction*> InstallAccelerators(QWidget* window, const std::vector<AcceleratorEntry>& table,
                                          const std::function<void(int commandId)>& onCommand);
