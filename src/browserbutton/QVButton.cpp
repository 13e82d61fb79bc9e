#include "browserbutton/QVButton.h"

#include <dlfcn.h>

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

// Runs the command on the main program at a known path; failures are logged.
int ExecAt(const std::string& program, const std::string& url) {
    std::string error;
    if (!StartMainProgram(program, url, &error)) {
        ButtonLog(error);
        return 1;
    }
    return 0;
}

}  // namespace

CQVButton::CQVButton() : mainProgramPath_(FindMainProgramPath(qv::RegistryStore())) {}

ButtonResult CQVButton::Exec(const char* group, uint32_t commandId, uint32_t options) {
    if (group)
        return BUTTON_UNKNOWN_GROUP;
    if (commandId != 0)
        return BUTTON_NOT_SUPPORTED;
    if (options == kButtonShowHelp)
        return BUTTON_NO_HELP;
    if (site_)
        ExecAt(mainProgramPath_, site_->LocationURL());
    return BUTTON_OK;
}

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
    return button::ExecAt(button::FindMainProgramPath(store), url ? url : "");
}
