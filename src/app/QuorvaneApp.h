#pragma once
// The main program's application object: each start ends in exactly one of
// four ways — a browser helper start (ends at once), a clock-setting start,
// a hand-over of the request to the program already running for this user,
// or the main program itself.
#include <filesystem>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "platform/InstanceSocket.h"

class CQuorvaneApp {
public:
    enum class Outcome { BrowserSubprocess, ClockSetting, HandedOver, MainProgram, Failed };

    // The whole life of the process; returns its exit code.
    static int Run(int argc, char** argv);
    // The running application object (null outside Run).
    static CQuorvaneApp* Instance();

    // Decides what this start is. For the main program the instance server
    // is held (Server()); for a hand-over the request went to the running
    // program. *message explains a failure.
    Outcome DecideStart(const std::string& commandLine, std::string* message);

    const CommandLineRequest& Request() const { return request_; }
    std::unique_ptr<qv::InstanceServer> TakeServer() { return std::move(server_); }
    const std::string& InstallPath() const { return installPath_; }

    int GetPreviousProfileInt(std::string_view section, std::string_view entry, int def);
    std::string GetPreviousProfileString(std::string_view section, std::string_view entry,
                                         std::string_view def);

private:
    bool HandOver(const std::filesystem::path& folder, std::string* message);
    void RegisterAtStart();
    int RunMainProgram(int argc, char** argv);
    // A start with a clock request: sets the clock from the pair it carries
    // and ends; 0 when the clock was set.
    int SetClockFromCommandLine();

    CommandLineRequest request_;
    std::unique_ptr<qv::InstanceServer> server_;
    std::string installPath_;
};

// Hands a request to the running program: activation first (unless kept
// minimised), then the record when it asks for something. False when the
// running program did not answer.
bool HandOverToRunningInstance(const std::filesystem::path& folder, const ExternalCommandRecord& record,
                               bool keepMinimized, std::string* message);

// True when a window can be opened (a display, or a Qt platform chosen).
bool HasGraphicalSession();

// The shutdown watchdog's end of a program whose end takes too long: the
// browser pane's profile made the user's alone (as a normal end leaves it),
// the exit command started, and the process gone at once with code 0.
[[noreturn]] void EndAtShutdownWatchdog();
