#include "browserbutton/ButtonObject.h"

#include "browserbutton/ButtonCommand.h"
#include "platform/RegistryStore.h"

namespace button {

CQVButton::CQVButton() : mainProgramPath_(FindMainProgramPath(qv::RegistryStore())) {}

ButtonResult CQVButton::Exec(const char* group, uint32_t commandId, uint32_t options) {
    if (group)
        return BUTTON_UNKNOWN_GROUP;
    if (commandId != 0)
        return BUTTON_NOT_SUPPORTED;
    if (options == kButtonShowHelp)
        return BUTTON_NO_HELP;
    if (site_)
        ExecButtonCommand(mainProgramPath_, site_->LocationURL());
    return BUTTON_OK;
}

}  // namespace button
