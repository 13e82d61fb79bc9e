// The masks that keep passwords and cookies out of dumps and logs, over
// arbitrary text and over arbitrary secrets in the forms the program writes:
// whatever the secret, it must come out as the mask and nothing of it may stay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Logs.h"
#include "ebay/Http.h"

namespace {

std::string JsonQuoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

void Expect(bool holds) {
    if (!holds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Arbitrary text: no crash, and a log line never breaks.
    ST_STREAM any;
    any.postData = input;
    any.password = input.substr(0, input.size() / 3);
    (void)any.MaskedPostData();
    any.responseText = input;
    (void)any.MaskedResponseText();
    (void)MaskPassword(input, any.password);
    Expect(MaskLogSecrets(input).find_first_of("\r\n") == std::string::npos);

    // The input as a secret value of a form field and of a JSON member.
    std::string value;
    for (char c : input)
        if (c != '&' && c != '\0')
            value += c;
    if (value.empty())
        return 0;
    ST_STREAM form;
    form.postData = "a=1&pass=" + value;
    Expect(form.MaskedPostData() == "a=1&pass=mypassword");
    ST_STREAM json;
    json.postData = "{\"password\" : " + JsonQuoted(value) + "}";
    Expect(json.MaskedPostData() == "{\"password\" : \"mypassword\"}");

    // The same secret known as the account's password, wherever it stands.
    ST_STREAM known;
    known.postData = "x" + value + "y";
    known.password = value;
    std::string shown = known.MaskedPostData();
    for (size_t at; (at = shown.find("mypassword")) != std::string::npos;) shown.replace(at, 10, "\x01");
    Expect(value.find('\x01') != std::string::npos || shown.find(value) == std::string::npos);

    // A log value without separators is masked whole.
    std::string word;
    for (char c : value)
        if (c != ';' && c != ' ' && c != ',' && c != '\t' && c != '\r' && c != '\n' && c != '"' && c != '\'')
            word += c;
    if (!word.empty())
        Expect(MaskLogSecrets("pass=" + word) == "pass=***");
    return 0;
}
