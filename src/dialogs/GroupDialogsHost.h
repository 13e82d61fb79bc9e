#pragma once
// What the bid groups pane asks of the group dialogs. The program plugs in
// the real dialogs (CGroupDialogs of the dialogs library); tests their stand-ins.

class QWidget;

class IGroupDialogs {
public:
    virtual ~IGroupDialogs() = default;
    // The properties dialog for the group (0: a new one); the group's id after
    // OK, 0 when cancelled.
    virtual int EditGroup(int groupId, QWidget* parent) = 0;
    // The delete dialog; true after OK, with *groupDeleted telling whether the
    // group went. beforeFree-style notices reach the pane through GroupFreed.
    virtual bool DeleteGroup(int groupId, QWidget* parent, bool* groupDeleted) = 0;
};
