#pragma once
// The base of the options pages: each edits fields of the program's options
// and copies its controls into them in StoreSettings.
#include <string>

#include "controls/DropDown.h"

class CGlobals;

// Set when a page changed something that takes effect only after a restart;
// cleared whenever a page is built.
int& RestartNeededFlag();

class CSettingPage : public CBasePropertyPage {
    Q_OBJECT
public:
    CSettingPage(int templateId, CGlobals* globals, QWidget* parent = nullptr);

    // Copies the controls into the options; false (after a message naming the
    // field, with the field focused) when an entry is refused. Nothing of the
    // page is stored then.
    virtual bool StoreSettings() { return false; }
    // Writes every option to the settings files.
    virtual bool SaveGlobals();

    bool IsModified() const { return modified_; }
    void SetModified(bool on = true) { modified_ = on; }
    // Gives the focus back to the control of the last refusal (after the
    // dialog showed the page).
    void FocusRefused();

protected:
    // Shows the refusal, focuses the control and returns false.
    bool Refuse(QWidget* control, const std::string& text);
    CGlobals* globals_;

private:
    bool modified_ = false;
    QWidget* refused_ = nullptr;
};
