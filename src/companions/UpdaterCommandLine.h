#pragma once
// The updater's command line: "<program>&Restart" restarts the program once
// the running one has ended; "<source>&<destination>&Copy" (with "Restart"
// as well, when wanted) first replaces the destination by the source. "?"
// stands in for "&" when the text holds no "&".
#include <string>
#include <string_view>

struct BrindlemoorCommandLine {
    bool valid = false;  // false: nothing to do, end at once
    bool restart = false;
    bool copy = false;
    std::string source;
    std::string destination;  // copy mode only
    // The program to start again: the destination in copy mode, else the source.
    const std::string& Program() const { return copy ? destination : source; }
};

// The mode words count only after the first separator, so a path such as
// "/home/u/Copy of Quorvane/Quorvane&Restart" is a plain restart.
BrindlemoorCommandLine ParseBrindlemoorCommandLine(std::string_view text);
