#pragma once
// The main program's command line and the hand-over record it becomes. The
// browser button and a second start of the program describe what to add with
// tags such as "<ADD_QV_AAL_ITEM><COUNT>0</COUNT><URL>...</URL></ADD_QV_END>";
// the record travels to the running program byte for byte.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/MainWindowServices.h"

constexpr size_t kExternalRecordSize = sizeof(ExternalCommandRecord);

// Kinds of the record.
enum ExternalCommandKind : int32_t {
    EXTERNAL_KIND_NONE = 0,
    EXTERNAL_KIND_ITEM = 1,          // "<ADD_QV_ATEM>": one auction
    EXTERNAL_KIND_ITEM_OR_LIST = 2,  // "<ADD_QV_AAL_ITEM>": an auction or a list page
};
static_assert(EXTERNAL_KIND_CLOCK == 3);

// What ParseCommandLine makes of a command line.
struct CommandLineRequest {
    std::string programFolder;
    std::string programPath;
    bool startMinimized = false;
    ExternalCommandRecord record{};
};

// Fills the request from the command line (the program's arguments joined
// with blanks). Tags are matched case-sensitively; "/MINIMIZE" in any case.
// The record is cleared first; this always succeeds.
void ParseCommandLine(std::string* programFolder, std::string* programPath, std::string_view commandLine,
                      bool* startMinimized, ExternalCommandRecord* record);
CommandLineRequest ParseCommandLine(std::string_view commandLine);

// The program's arguments (without the program name) as one command line.
std::string JoinArguments(int argc, char** argv);

// True when the command line asks for a browser helper process ("--no-sandbox" or "--type=").
bool IsBrowserSubprocessCommandLine(std::string_view commandLine);

// The record's 2088 bytes, little-endian, as they travel between programs.
std::vector<uint8_t> SerializeExternalRecord(const ExternalCommandRecord& record);
// Reads a record that arrived from another program. False (and *record
// untouched) unless the size is exactly right. The last byte of the address
// is forced to NUL, the record is marked as coming from another instance, and
// the bid group, which only the receiving program may choose, is cleared.
bool DeserializeExternalRecord(const uint8_t* data, size_t size, ExternalCommandRecord* record);
