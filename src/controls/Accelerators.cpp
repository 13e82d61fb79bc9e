/*
 * Holds the main window's fixed key-to-command table and turns any such table into window-wide
 * actions whose triggering passes the entry's command id to one callback.
 */
#include "controls/Accelerators.h"

#include <QAction>
#include <QWidget>

const std::vector<AcceleratorEntry>& MainAccelerators() {
    // Built once on first use and shared by every caller; several keys may give the same id.
    static const std::vector<AcceleratorEntry> table = {
        {QKeySequence(Qt::ALT | Qt::Key_O), 1524},  {QKeySequence(Qt::Key_F1), 1524},
        {QKeySequence(Qt::Key_F2), 1526},           {QKeySequence(Qt::Key_F3), 2500},
        {QKeySequence(Qt::Key_F4), 1524},           {QKeySequence(Qt::Key_F6), 1351},
        {QKeySequence(Qt::Key_F7), 1350},           {QKeySequence(Qt::Key_F8), 1352},
        {QKeySequence(Qt::Key_F9), 1531},           {QKeySequence(Qt::Key_F11), 1010},
        {QKeySequence(Qt::CTRL | Qt::Key_F), 2500}, {QKeySequence(Qt::CTRL | Qt::Key_K), 1334},
        {QKeySequence(Qt::CTRL | Qt::Key_O), 1323}, {QKeySequence(Qt::CTRL | Qt::Key_S), 1111},
    };
    return table;
}

std::vector<QAction*> InstallAccelerators(QWidget* window, const std::vector<AcceleratorEntry>& table,
                                          const std::function<void(int)>& onCommand) {
    std::vector<QAction*> actions;
    if (!window)
        return actions;
    int n = 0;
    for (const AcceleratorEntry& entry : table) {
        auto* action = new QAction(window);
        // The running count n keeps names apart when ids repeat: Alt+O, F1 and F4 give
        // accel1524-0, accel1524-1 and accel1524-4.
        action->setObjectName(QString("accel%1-%2").arg(entry.commandId).arg(n++));
        action->setShortcut(entry.key);
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = entry.commandId;
        // onCommand is copied into the lambda, so the caller's function object may go away; the
        // window as context ends the connection with it.
        QObject::connect(action, &QAction::triggered, window, [onCommand, id] {
            if (onCommand)
                onCommand(id);
        });
        window->addAction(action);
        actions.push_back(action);
    }
    return actions;
}
