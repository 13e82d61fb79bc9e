#pragma once
// The texts of the quick start guide (five pages) and of the licence
// agreement, as HTML (the viewers are Qt text browsers).
extern const char* const kQuickStartPages[5];
extern const char* const kLicenseAgreementText;
