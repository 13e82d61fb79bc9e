#pragma once
// The browser button object. A browser (or the browser-extension host) gives
// the button a site that tells the address of the page being viewed;
// pressing the button runs Exec.
#include <cstdint>
#include <string>

namespace button {

// What the button's host supplies.
class ButtonSite {
public:
    virtual ~ButtonSite() = default;
    // The address of the page being viewed (empty when there is none).
    virtual std::string LocationURL() = 0;
};

// Answers of the command interface.
enum ButtonResult : int32_t {
    BUTTON_OK = 0,
    BUTTON_UNKNOWN_GROUP = 1,
    BUTTON_NOT_SUPPORTED = 2,
    BUTTON_NO_HELP = 3,
};
constexpr uint32_t kButtonShowHelp = 3;

class CQVButton {
public:
    // Finds the main program's path once, from the user's registry store.
    CQVButton();
    explicit CQVButton(std::string mainProgramPath) : mainProgramPath_(std::move(mainProgramPath)) {}

    void SetSite(ButtonSite* site) { site_ = site; }
    ButtonSite* GetSite() const { return nullptr; }

    // Command 0 without a group starts the main program with the page's
    // address; the answer is BUTTON_OK whether or not it started.
    ButtonResult Exec(const char* group, uint32_t commandId, uint32_t options);

    const std::string& MainProgramPath() const { return mainProgramPath_; }

private:
    ButtonSite* site_ = nullptr;
    std::string mainProgramPath_;
};

}  // namespace button
