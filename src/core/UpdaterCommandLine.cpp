/*
 * Reads and writes the updater's command line. ParseBrindlemoorCommandLine splits the text at the
 * last "&" or "?" into paths and mode words. In copy mode, DestinationStart splits the paths field
 * at that same character. BuildBrindlemoorCommandLine picks a separator that does not occur in the
 * paths, so the parser finds the split again.
 */
#include "core/UpdaterCommandLine.h"

#include <vector>

namespace {

// Where the destination starts in a copy line's paths field: just after the
// separator, or npos when the split is missing or ambiguous.
size_t DestinationStart(std::string_view paths, char mark) {
    // Example with '&': "/x&y&/z" has marks at 2 and 4. The mark at 2 is followed by 'y' and is
    // skipped, so 5 is returned: the source is "/x&y" and the destination is "/z". With no mark at
    // all the loop finds nothing and npos is returned.
    std::vector<size_t> marks;
    for (size_t at = paths.find(mark); at != std::string_view::npos; at = paths.find(mark, at + 1))
        marks.push_back(at);
    if (marks.size() == 1)
        return marks.front() + 1;
    size_t found = std::string_view::npos;
    for (size_t at : marks) {
        // A separator at the very end has nothing after it and cannot start a destination.
        if (at + 1 >= paths.size() || paths[at + 1] != '/')
            continue;
        // A second separator followed by '/' makes the split ambiguous.
        if (found != std::string_view::npos)
            return std::string_view::npos;
        found = at + 1;
    }
    return found;
}

}  // namespace

BrindlemoorCommandLine ParseBrindlemoorCommandLine(std::string_view text) {
    BrindlemoorCommandLine line;
    // The last separator is taken, so "&" or "?" inside a path stays in the paths field.
    const size_t separator = text.find_last_of("&?");
    if (separator == std::string_view::npos)
        return line;
    const std::string_view mode = text.substr(separator + 1);
    const std::string_view paths = text.substr(0, separator);
    // The words are found anywhere in the last field, so "Copy Restart" sets both flags.
    line.restart = mode.find("Restart") != std::string_view::npos;
    line.copy = mode.find("Copy") != std::string_view::npos;
    if (!line.copy) {
        line.source = std::string(paths);
        line.valid = true;
        return line;
    }
    // The split uses the same character as the mode separator, so a line built with "?" is split
    // at "?".
    const size_t start = DestinationStart(paths, text[separator]);
    if (start == std::string_view::npos)
        return line;
    // start - 1 is the separator itself, which belongs to neither path.
    line.source = std::string(paths.substr(0, start - 1));
    line.destination = std::string(paths.substr(start));
    line.valid = true;
    return line;
}

std::string BuildBrindlemoorCommandLine(const std::string& source, bool restart, const std::string& destination) {
    const bool copy = !destination.empty();
    std::string mode = copy ? "Copy" : "";
    if (restart)
        mode += copy ? " Restart" : "Restart";
    if (!copy)
        return source + "&" + mode;
    const auto holds = [&](char c) {
        return source.find(c) != std::string::npos || destination.find(c) != std::string::npos;
    };
    // Example: source "/a/Q&A" and destination "/b" contain '&' but no '?', so the line is
    // "/a/Q&A?/b?Copy". When both characters occur, '&' is kept.
    const char mark = holds('&') && !holds('?') ? '?' : '&';
    return source + mark + destination + mark + mode;
}
