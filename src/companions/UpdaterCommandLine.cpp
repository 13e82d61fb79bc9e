/*
 * Splits the updater's command line at its first '&', or at its first '?' when there is none, into
 * a source and mode words; copy mode then takes the destination up to the next such mark.
 */
#include "companions/UpdaterCommandLine.h"

BrindlemoorCommandLine ParseBrindlemoorCommandLine(std::string_view text) {
    BrindlemoorCommandLine line;
    size_t separator = text.find('&');
    if (separator == std::string_view::npos)
        separator = text.find('?');
    if (separator == std::string_view::npos)
        return line;
    const char mark = text[separator];
    const std::string_view rest = text.substr(separator + 1);
    line.source = std::string(text.substr(0, separator));
    line.restart = rest.find("Restart") != std::string_view::npos;
    line.copy = rest.find("Copy") != std::string_view::npos;
    if (line.copy) {
        // A copy request with no second mark is returned with valid still false.
        const size_t second = rest.find(mark);
        if (second == std::string_view::npos)
            return line;
        line.destination = std::string(rest.substr(0, second));
    }
    line.valid = true;
    return line;
}
