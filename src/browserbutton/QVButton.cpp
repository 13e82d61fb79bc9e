#include "browserbutton/QVButton.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "browserbutton/ButtonCommand.h"
#include "browserbutton/ButtonRegistration.h"
#include "platform/RegistryStore.h"

namespace button {

namespace {

// The full path of this library, as the loader found it.
std::string ModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    auto path = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : path.string();
}

}  // namespace

}  // namespace button

extern "C" int DllRegisterServer(void) {
    qv::RegistryStore store;
    std::string error;
    if (!button::RegisterButton(store, button::ModulePath(), &error)) {
        button::ButtonLog("registration failed: " + error);
        return 1;
    }
    return 0;
}

extern "C" int DllUnregisterServer(void) {
    qv::RegistryStore store;
    std::string error;
    if (!button::UnregisterButton(store, &error)) {
        button::ButtonLog("unregistration failed: " + error);
        return 1;
    }
    return 0;
}

extern "C" int QVButtonExec(const char* url) {
    qv::RegistryStore store;
    return button::ExecButtonCommand(button::FindMainProgramPath(store), url ? url : "");
}
