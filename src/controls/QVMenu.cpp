/*
 * Turns CQVMenu models into QMenu contents, recursing into popups, and maps a chosen action back
 * to its command id.
 */
#include "controls/QVMenu.h"

#include <QAction>

void PopulateMenu(QMenu* menu, const CQVMenu& model) {
    if (!menu)
        return;
    for (const CQVMenu::Item& item : model.Items()) {
        const QString text = QString::fromStdString(item.text);
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
        } else if ((item.flags & MF_POPUP) && item.popup) {
            QMenu* sub = menu->addMenu(text);
            sub->setEnabled(!(item.flags & MF_GRAYED));
            PopulateMenu(sub, *item.popup);
        } else {
            QAction* action = menu->addAction(text);
            const int id = static_cast<int>(item.id);
            action->setData(id);
            action->setObjectName(QString("command%1").arg(id));
            action->setEnabled(!(item.flags & MF_GRAYED));
            // Only checked items become checkable.
            if (item.flags & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
}

int TrackMenu(const CQVMenu& model, const QPoint& screenPos, QWidget* parent) {
    QMenu menu(parent);
    PopulateMenu(&menu, model);
    // exec returns null when the menu is dismissed, which MenuCommandId turns into 0; the QMenu
    // goes when this returns.
    return MenuCommandId(menu.exec(screenPos));
}

int MenuCommandId(const QAction* action) {
    return action ? action->data().toInt() : 0;
}
