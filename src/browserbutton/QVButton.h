#pragma once
// The button library's entry points, for the programs that load it.
#define QV_BUTTON_EXPORT __attribute__((visibility("default")))

extern "C" {
// Writes the button's registration into the user's registry store; 0 on success.
QV_BUTTON_EXPORT int DllRegisterServer(void);
// Removes it again; 0 on success.
QV_BUTTON_EXPORT int DllUnregisterServer(void);
// The button's command for the given address; 0 when the main program was started.
QV_BUTTON_EXPORT int QVButtonExec(const char* url);
}
