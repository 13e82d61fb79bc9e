#pragma once
// The updater's command line: "<program>&Restart" restarts the program once
// the running one has ended; "<source>&<destination>&Copy" (with "Restart"
// as well, when wanted) first replaces the destination by the source. "?"
// may stand in for "&".
//
// The mode words are read from the last field only (the text after the last
// "&" or "?"), and the path or paths are everything before it, so a path
// holding "&", "?" or the word "Copy" ("/home/u/Copy of Q&A/Quorvane")
// survives whole.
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

// In copy mode the paths field holds source and destination joined by the
// same separator as the mode word. When that character occurs more than once
// there, the destination is the absolute path ("/...") that follows one of
// them; when that still leaves a choice, the line is refused (invalid) rather
// than a file replaced at a guessed place.
BrindlemoorCommandLine ParseBrindlemoorCommandLine(std::string_view text);

// The line the main program hands the updater: the restart line for program,
// or, with a destination, the copy line. The separator is "&", or "?" when a
// path of a copy line holds "&" and none holds "?", so the paths read back
// unchanged.
std::string BuildBrindlemoorCommandLine(const std::string& source, bool restart,
                                        const std::string& destination = {});
