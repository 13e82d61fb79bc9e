// Feeds arbitrary bytes to every decoder of the text coding and the
// stored-value decipher; the sanitizers catch any read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/Cipher.h"
#include "core/TextCoding.h"
#include "core/Utilities.h"
#include "core/Values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const int selector = size ? data[0] : 0;

    // Hexadecimal into a buffer sized by the input itself.
    const int outSize = (selector % 64) + 1;
    std::string out(static_cast<size_t>(outSize), '\0');
    HexToBytes(out.data(), outSize, input.data(), static_cast<int>(input.size()));
    std::string hex(static_cast<size_t>(outSize), '\0');
    BytesToHex(hex.data(), outSize, input.data(), static_cast<int>(input.size()));

    // URL decoding in place and into a small buffer (a C string: up to the first zero).
    std::string text = input;
    UrlDecodeInPlace(text);
    const std::string cText = input.c_str();
    UrlDecodeTo(cText.c_str(), out.data(), outSize);
    text = input;
    UrlEncode(text);
    FixUrlEntities(text);

    // Page texts.
    text = input;
    DecodeNumericEntities(text);
    text = input;
    DecodeHtmlText(text, selector * 4);
    text = input;
    ConvertCodePage(text, CP_UTF8, CP_WINDOWS_1252);

    std::string decoded;
    Base64Decode(input, decoded);

    // Stored values: the text form and the buffer form.
    DecryptStoredValue(input);
    char plain[64];
    DecryptStoredValue(cText.c_str(), plain, (selector % 64) + 1);

    UnescapeFieldText(input);
    TokenCursor cursor;
    char token[16];
    for (const char* t = cText.c_str(); NextToken(t, ',', token, sizeof token, &cursor); t = nullptr) {
    }
    return 0;
}
