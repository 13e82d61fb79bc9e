// The page index must find every marker where a direct search finds it. The
// input is a page and a marker split at the first NUL byte; without one, the
// marker is cut out of the page itself at a place its first two bytes give.
// The page is repeated up to the size that is indexed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ebay/PageIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string page = input, marker;
    if (const size_t nul = input.find('\0'); nul != std::string::npos) {
        page = input.substr(0, nul);
        marker = input.substr(nul + 1);
    } else {
        marker = input.substr(data[0] % input.size(), 4 + data[1] % 29);
    }
    if (page.empty()) return 0;
    while (page.size() < 33 * 1024) page += page;
    page += marker;
    const ebay::PageIndex index(page);
    const std::string_view view(page);
    for (size_t from : {size_t{0}, size_t{1}, input.size(), page.size() / 2, page.size() - marker.size(),
                        page.size(), page.size() + 1}) {
        const size_t expected = from > page.size() ? std::string_view::npos : view.find(marker, from);
        if (index.Find(marker, from) != expected) std::abort();
    }
    return 0;
}
