#pragma once
// The factories of the options pages, in tab order. A page that the program
// does not offer yet has a null factory.
class CGlobals;
class CSettingPage;

using SettingPageFactory = CSettingPage* (*)(CGlobals* globals);

CSettingPage* CreateGeneralPage(CGlobals* globals);
CSettingPage* CreateInternetPage(CGlobals* globals);
CSettingPage* CreateUsersPage(CGlobals* globals);
CSettingPage* CreateColorsPage(CGlobals* globals);
CSettingPage* CreateAdvancedPage(CGlobals* globals);
CSettingPage* CreateEventLogPage(CGlobals* globals);
CSettingPage* CreateAutoDeletePage(CGlobals* globals);
CSettingPage* CreateAlertsPage(CGlobals* globals);
