#pragma once
// The group dialogs as the bid groups pane opens them.
#include <QObject>

#include "mainwindow/GroupDialogsHost.h"

class CGroupViewDialog;

class CGroupDialogs : public IGroupDialogs {
public:
    // pane (may be null) hears of a group before its record is freed.
    explicit CGroupDialogs(CGroupViewDialog* pane = nullptr) : pane_(pane) {}
    int EditGroup(int groupId, QWidget* parent) override;
    bool DeleteGroup(int groupId, QWidget* parent, bool* groupDeleted) override;

private:
    CGroupViewDialog* pane_;
};
