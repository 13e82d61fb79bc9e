#pragma once
// What registering the browser button writes into the registry store: the
// button's class and program ids and its entry in the browser's extension
// list. Registering twice writes the same keys; unregistering removes only
// the button's own keys and never the shared "Extensions" key above them.
// Registering also records the module's folder as the main program's install
// path when none is recorded (the button is installed beside the program).
#include <string>

namespace qv {
class RegistryStore;
}

namespace button {

constexpr const char kButtonClassId[] = "{35C9C643-5ECE-49DC-A8CF-5D58785A3B64}";
constexpr const char kButtonLibraryId[] = "{F30FB98C-26F0-413D-9AC1-426A1F16D64F}";
// The browser's extension type for a button backed by a code module.
constexpr const char kButtonExtensionType[] = "{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}";
constexpr const char kExtensionsKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Extensions";

// modulePath: the button library's full path (its folder names the icon).
bool RegisterButton(qv::RegistryStore& store, const std::string& modulePath, std::string* error);
bool UnregisterButton(qv::RegistryStore& store, std::string* error);

}  // namespace button
