/*
 * Provides the shared base of the options pages. It holds the globals pointer and the modified
 * flag, saves all settings, and records a refused control so that it can be focused again after a
 * message.
 */
#include "dialogs/SettingPage.h"

#include "core/Globals.h"
#include "dialogs/DialogMessages.h"

int& RestartNeededFlag() {
    static int flag = 0;
    return flag;
}

CSettingPage::CSettingPage(int templateId, CGlobals* globals, QWidget* parent)
    : CBasePropertyPage(templateId, 0, parent), globals_(globals) {
    // Each new page clears the restart flag shared by all pages through this function-local
    // static.
    RestartNeededFlag() = 0;
}

bool CSettingPage::SaveGlobals() {
    globals_->SaveSettingsAll(true, true);
    return true;
}

bool CSettingPage::Refuse(QWidget* control, const std::string& text) {
    ShowDialogMessage(this, QString::fromStdString(text), DialogMessageKind::Warning);
    // Kept so that FocusRefused can focus the control again once the dialog has shown this page.
    refused_ = control;
    FocusRefused();
    return false;
}

void CSettingPage::FocusRefused() {
    if (refused_)
        refused_->setFocus();
}
