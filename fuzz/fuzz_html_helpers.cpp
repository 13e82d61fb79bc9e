// Runs the page scanning helpers and the form reader over arbitrary bytes.
// The input is split at the first two NUL bytes into page, begin and end marker.
// Byte removal must leave what a plain filter leaves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/QVArray.h"
#include "ebay/Forms.h"
#include "ebay/HtmlHelpers.h"
#include "ebay/ParserText.h"

namespace {

// The reference filter keeps each byte of page not found in bytes; RemoveBytes must give exactly
// that, or the run aborts. With an empty bytes the page stays whole.
void CheckRemoveBytes(const std::string& page, const std::string& bytes) {
    std::string expected;
    for (char c : page)
        if (bytes.find(c) == std::string::npos) expected += c;
    std::string text = page;
    ebay::text::RemoveBytes(text, bytes);
    if (text != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string page = input, begin = "<div", end = "</div>";
    // With no NUL the whole input is the page and the markers stay "<div" and "</div>"; "ab\0c\0d"
    // gives page "ab", begin "c" and end "d", and with one NUL only begin changes.
    size_t a = input.find('\0');
    if (a != std::string::npos) {
        page = input.substr(0, a);
        size_t b = input.find('\0', a + 1);
        begin = input.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        if (b != std::string::npos) end = input.substr(b + 1);
    }
    std::string out;
    // pos is shared, so each helper starts wherever the one before left it.
    int pos = 0;
    // The 16-byte buffer is small, so the buffer-taking helpers meet their size limit on most
    // inputs.
    char buf[16];
    TextBetween(page, out, begin.c_str(), end.c_str(), &pos, 0, 3);
    TextBetweenToBuffer(page, buf, begin.c_str(), end.c_str(), sizeof buf, &pos);
    TextBetweenFittingBuffer(page, buf, begin.c_str(), end.c_str(), sizeof buf, &pos);
    TextBetweenWithMarkers(page, out, begin.c_str(), end.c_str(), &pos, 0, true);
    // The loop goes on only while extraction returns 0 and pos moves past start, so a call that
    // does not advance ends it instead of looping forever.
    for (int start = 0; ExtractHtmlElement(page, out, begin.c_str(), end.c_str(), &pos, start) == 0 && pos > start;)
        start = pos;
    ExtractElementOfTag(page, out, begin.c_str(), end.c_str(), &pos, 0, false);
    FindMatchingElement(page, out, begin.c_str(), end.c_str(), &pos);
    EnclosingTagText(page, out, begin.c_str());
    HtmlElementText(page, out);
    // This helper works on a copy, so later calls still see the original page whatever it does to
    // its argument.
    std::string copy = page;
    HtmlElementTextNoWbr(copy, out);
    HtmlAttributeValue(page, begin.c_str(), out);
    CImputValue record;
    ReadInputAttributes(page, record);
    HrefValue(page, out, &pos);
    HrefValueToBuffer(page, buf, sizeof buf, &pos);
    QueryParamValue(page, begin.c_str(), out);
    UrlSchemeAndHost(page, buf, sizeof buf, false);
    DetectQuerySeparators(page);
    FirstNumberInText(page);
    ItemNumberFromUrl(page, buf, sizeof buf);
    ItemNumberAfterKey(page, buf, sizeof buf, begin.c_str());

    CQVArray list(true);
    std::string action, body;
    ParseHtmlForm(begin.c_str(), page, action, body, nullptr, "x", &out, &list, nullptr, true);
    BuildPostData(list, body);
    FillSignInCredentials(list, body, "user", "pass");
    FindBidForm(page, action, body, "u", "p");
    FindPlaceBidForm(page, 100, action, body);
    IsSignInPage(page);
    // copy is reset to the page before each helper that takes it, so none sees another's changes.
    copy = page;
    PreparePageText(copy);
    copy = page;
    RemoveMatchingElement(copy, begin.c_str(), end.c_str());
    // end is passed as a std::string, so any NUL bytes after the second separator count as bytes
    // to remove, though the c_str() calls above stop at the first of them.
    CheckRemoveBytes(page, end);
    copy = page + std::string(2000, ' ');
    SignInPageState state;
    ParseSignInSecurityPage(copy, state, action, body);
    return 0;
}
