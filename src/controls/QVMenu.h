#pragma once
// Real popup menus from the menus the program builds (CQVMenu in
// core/ControlServices.h). Each action carries its command id as data and
// in its object name ("command<id>"), so windows and tests find it.
#include <QMenu>

#include "core/ControlServices.h"

// Fills menu with the items of the model (popups become submenus).
void PopulateMenu(QMenu* menu, const CQVMenu& model);
// Shows the model as a popup at the screen position; the chosen command id, 0 when none.
int TrackMenu(const CQVMenu& model, const QPoint& screenPos, QWidget* parent = nullptr);
// The command id of an action made by PopulateMenu (0 for others).
int MenuCommandId(const QAction* action);
