/*
 * Converts text between the forms that pages, URLs and stored settings use: hexadecimal,
 * percent-coding, numeric character references, code pages through iconv, UTF-8 checks and base64.
 * Several of the in-place functions build a new string and move it into the caller's text, so
 * pointers into the old contents do not outlive the call. Shared helpers keep the entry points
 * consistent: UrlDecodeBytes serves both URL decoders, CharacterOfValue serves Windows1252ToUtf8
 * and DecodeNumericEntities, and Utf8SequenceLength serves DecodeHtmlText and IsValidUtf8.
 */
#include "core/TextCoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Returns the value of one hexadecimal digit in either case, or -1. HexToBytes uses the -1 to
// reject the whole input.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool MustPercentEncode(unsigned char c) {
    // Below 33 covers the blank and every control byte. Above 122 covers "{|}~", DEL and every
    // byte of a multi-byte UTF-8 character. For example, "a b" becomes "a%20b".
    return c < 33 || c > 122 || kUrlUnsafeCharacters.find(static_cast<char>(c)) != std::string_view::npos;
}

// Decodes src[0..length) the way the "%XX" reader always did: the two characters
// after "%" are read with strtoul in base 16, so an invalid pair gives the value
// of its valid prefix or 0. Never reads past length. Stops at a decoded zero.
template <typename Sink>
void UrlDecodeBytes(const char* src, size_t length, Sink&& sink) {
    for (size_t i = 0; i < length;) {
        unsigned char c = static_cast<unsigned char>(src[i]);
        if (c == '%') {
            char pair[3] = {0, 0, 0};
            // When the text ends early, fewer than two characters are copied, so pair stays
            // zero-terminated and the read never runs past length. Examples: "%4" at the end gives
            // 4; a lone "%" gives 0 and ends the text.
            size_t take = std::min<size_t>(2, length - i - 1);
            std::memcpy(pair, src + i + 1, take);
            // strtoul reads only the valid prefix. So "%4G" gives 4, and "%zz" gives 0, which ends
            // the decoding below.
            c = static_cast<unsigned char>(std::strtoul(pair, nullptr, 16));
            i += 1 + take;
        } else {
            ++i;
        }
        if (c == 0)
            return;
        // The sink returns false to stop early. UrlDecodeTo does this when its buffer is full.
        if (!sink(static_cast<char>(c)))
            return;
    }
}

// Only one to three byte forms are written, so cp must be below 0x10000. Every caller passes a
// value below 256 or an entry of the table below. Example: 233 (0xE9) becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 characters 0x80-0x9F; the five unassigned ones keep their value.
constexpr std::array<uint16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The text of a character value below 256 as it stood in the Windows code page.
std::string CharacterOfValue(long value) {
    std::string s;
    // Values 0x80-0x9F are looked up at index value - 0x80, so 150 reads entry 22. Values
    // 0xA0-0xFF are the same code point, and 0 gives an empty string, which is how a "&#00;"
    // reference disappears.
    if (value >= 0x80 && value <= 0x9F) {
        AppendUtf8(s, kWindows1252High[static_cast<size_t>(value - 0x80)]);
    } else if (value > 0) {
        AppendUtf8(s, static_cast<uint32_t>(value));
    }
    return s;
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    // Bytes from 0x80 up grow to two or three bytes each; the extra quarter is only a starting
    // guess for the reserve.
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char c : text) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += CharacterOfValue(c);
    }
    return out;
}

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = b(i);
    size_t n;
    uint32_t cp;
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and bytes 0xF5 and up lie beyond
    // U+10FFFF. So these, and stray continuation bytes 0x80-0xBF, fall to the return of 0.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Rejects overlong three- and four-byte forms and values past U+10FFFF. Example: E0 80 80
    // assembles to 0, which is below 0x800, so it is rejected.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    // UTF-16 surrogate halves, such as ED A0 80 (0xD800), are not characters and are refused.
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return 0;
    return n;
}

std::string IconvName(int codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_UTF8:
            return "UTF-8";
        case CP_UTF16LE:
            return "UTF-16LE";
        case 1201:
            return "UTF-16BE";
        case 20127:
            return "ASCII";
        default:
            break;
    }
    // The ISO code page numbers map by subtraction: 28592 becomes "ISO-8859-2". Any other positive
    // number is passed on as "CP<n>", for example "CP1252", and iconv_open decides whether it
    // knows it.
    if (codePage >= 28591 && codePage <= 28605)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage > 0)
        return "CP" + std::to_string(codePage);
    return {};
}

}  // namespace

int HexToBytes(char* out, int outSize, const char* hex, int hexLength) {
    if (!out || !hex || outSize <= 0 || hexLength <= 0)
        return 0;
    // The largest index written is (hexLength - 1) / 2, and this check keeps it inside out.
    // Example: 5 digits need outSize of at least 3 and produce 3 bytes.
    if (hexLength / 2 >= outSize)
        return 0;
    const int count = (hexLength + 1) / 2;
    // Each digit is ORed into its byte, so the bytes must start at zero. A bad digit returns 0 but
    // leaves the bytes before it already written.
    std::memset(out, 0, static_cast<size_t>(count));
    for (int i = 0; i < hexLength; ++i) {
        int v = HexValue(hex[i]);
        if (v < 0)
            return 0;
        // An even index fills the high half and an odd index the low half. So "A" alone gives
        // 0xA0.
        out[i / 2] = static_cast<char>(out[i / 2] | (i % 2 == 0 ? v << 4 : v));
    }
    return count;
}

void BytesToHex(char* out, int outSize, const char* data, int length) {
    if (!out || outSize <= 0)
        return;
    int pos = 0;
    // Stops while two digits and the terminator still fit. Example: outSize 6 takes two bytes
    // (four digits) and puts the zero at index 4. A null data pointer gives an empty string.
    for (int i = 0; data && i < length && pos + 2 <= outSize - 1; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        out[pos++] = kHexDigits[c >> 4];
        out[pos++] = kHexDigits[c & 0x0F];
    }
    out[pos] = '\0';
}

std::string* PercentEncodeByte(std::string* out, int byte) {
    // The mask makes a negative char value, such as byte 0xFF arriving as -1, print as "%FF" and
    // not index past the digit table.
    unsigned v = static_cast<unsigned>(byte) & 0xFFu;
    *out += '%';
    *out += kHexDigits[v >> 4];
    *out += kHexDigits[v & 0x0F];
    return out;
}

const std::string& UrlEncode(std::string& text) {
    std::string encoded;
    // Three bytes per input byte is the most any text can grow to, so the reserve is never
    // exceeded.
    encoded.reserve(text.size() * 3);
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (MustPercentEncode(c)) {
            PercentEncodeByte(&encoded, c);
        } else {
            encoded += ch;
        }
    }
    text = std::move(encoded);
    return text;
}

const std::string& UrlDecodeInPlace(std::string& text) {
    if (text.empty())
        return text;
    std::string decoded;
    decoded.reserve(text.size());
    // The sink always accepts, so only a decoded zero byte or the end of the text stops the
    // decoding.
    UrlDecodeBytes(text.data(), text.size(), [&](char c) {
        decoded += c;
        return true;
    });
    text = std::move(decoded);
    return text;
}

char* UrlDecodeTo(const char* text, char* out, int outSize) {
    if (!out || outSize <= 0)
        return out;
    size_t pos = 0;
    // One byte is kept for the terminator. The sink refuses once limit bytes are written, which
    // cuts the output cleanly.
    const size_t limit = static_cast<size_t>(outSize) - 1;
    if (text) {
        UrlDecodeBytes(text, std::strlen(text), [&](char c) {
            if (pos >= limit)
                return false;
            out[pos++] = c;
            return true;
        });
    }
    out[pos] = '\0';
    return out;
}

const std::string& FixUrlEntities(std::string& text) {
    // Both replacements run in one pass each, so "&amp;amp;" becomes "&amp;" and not "&".
    ReplaceAllText(text, " ", "%20");
    ReplaceAllText(text, "&amp;", "&");
    return text;
}

int ConvertCodePage(std::string& text, int fromCodePage, int toCodePage) {
    const std::string from = IconvName(fromCodePage);
    const std::string to = IconvName(toCodePage);
    if (from.empty() || to.empty())
        return 0;
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    // iconv_open reports an unknown pair of encodings as (iconv_t)-1. The text is then left
    // untouched.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    std::string result;
    std::vector<char> chunk(4096);
    char* in = text.data();
    size_t inLeft = text.size();
    bool ok = true;
    while (ok) {
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        // Converts into a 4 KB chunk per round and appends what was produced. Once the input is
        // used up, the null-input call resets the conversion state; this also handles an empty
        // text on the first round.
        size_t r = inLeft ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                          : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        result.append(chunk.data(), chunk.size() - outLeft);
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // Flush any shift state once, then stop.
                outPtr = chunk.data();
                outLeft = chunk.size();
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
                result.append(chunk.data(), chunk.size() - outLeft);
                break;
            }
        } else if (errno != E2BIG) {
            ok = false;
        }
    }
    iconv_close(cd);
    if (!ok)
        return 0;
    text = std::move(result);
    // The count includes a terminating zero. Example: "é" (two UTF-8 bytes) converted to 1252
    // becomes one byte and returns 2.
    return static_cast<int>(text.size()) + 1;
}

namespace {
// A replacement no longer than what it replaces is made in place in one pass:
// the text written never reaches what is still to be searched, and a long
// page needs no second buffer.
int ReplaceShrinking(std::string& text, std::string_view from, std::string_view to, size_t pos) {
    char* const data = text.data();
    // write never passes read because to is no longer than from, so memmove copies the kept text
    // leftward over what has already been searched. The next find starts at read, past any changed
    // byte.
    size_t read = pos, write = pos;
    int count = 0;
    for (; pos != std::string::npos; pos = text.find(from, read)) {
        std::memmove(data + write, data + read, pos - read);
        write += pos - read;
        if (!to.empty())
            std::memcpy(data + write, to.data(), to.size());
        write += to.size();
        read = pos + from.size();
        ++count;
    }
    std::memmove(data + write, data + read, text.size() - read);
    // Example: "a&amp;b" with "&amp;" and "&". The first match is at 1; "&" goes to 1 and read
    // becomes 6; then "b" moves to 2 and the text is cut to "a&b".
    text.resize(write + text.size() - read);
    return count;
}
}  // namespace

int ReplaceAllText(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position and never advance.
    if (from.empty())
        return 0;
    size_t pos = text.find(from);
    if (pos == std::string::npos)
        return 0;
    if (to.size() <= from.size())
        return ReplaceShrinking(text, from, to, pos);
    // Built into a new text: replacing in place would move the rest of a long
    // page once per occurrence.
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    int count = 0;
    // Searching resumes in the original text after each match, so text inserted by a replacement
    // is never matched again.
    for (; pos != std::string::npos; pos = text.find(from, copied)) {
        out.append(text, copied, pos - copied);
        out.append(to);
        copied = pos + from.size();
        ++count;
    }
    out.append(text, copied, std::string::npos);
    text.swap(out);
    return count;
}

void DecodeNumericEntities(std::string& text) {
    // One pass from left to right; a decoded character is never read again.
    std::string out;
    size_t copied = 0;
    size_t pos = 0;
    while ((pos = text.find("&#", pos)) != std::string::npos) {
        const size_t end = text.find(';', pos + 2);
        // A "&#" with no ";" anywhere after it ends the search; the rest of the text is kept as it
        // is.
        if (end == std::string::npos)
            break;
        const size_t length = end - pos - 2;
        // Only 2 to 4 characters between "&#" and ";" count as a reference. Anything else is
        // skipped past its "&#" and left in the text.
        if (length < 2 || length > 4) {
            pos += 2;
            continue;
        }
        const std::string digits = text.substr(pos + 2, length);
        const long value = std::strtol(digits.c_str(), nullptr, 10);
        out.append(text, copied, pos - copied);
        // Example: "&#233;" becomes the two bytes of é, "&#150;" becomes table entry 22, and
        // "&#999;" or a negative number becomes a blank.
        out += (value >= 0 && value < 256) ? CharacterOfValue(value) : " ";
        copied = pos = end + 1;
    }
    // When nothing was replaced, out is empty and the original text is kept as it is.
    if (copied == 0)
        return;
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

const std::string& DecodeHtmlText(std::string& text, int maxLength) {
    ReplaceAllText(text, "\xC2\xAE", "(R)");
    ReplaceAllText(text, "\xE2\x80\x8E", "");
    DecodeNumericEntities(text);
    // When maxLength is 0 or below, limit is 0 and nothing is collected. The check before the move
    // then leaves the decoded text uncut, which also happens when not even the first character
    // fits.
    const size_t limit = maxLength > 0 ? std::min(text.size(), static_cast<size_t>(maxLength)) : 0;
    std::string converted;
    converted.reserve(limit);
    for (size_t i = 0; i < limit;) {
        size_t n = Utf8SequenceLength(text, i);
        // Each byte that does not start a well-formed sequence becomes one "?", and scanning
        // resumes at the next byte.
        if (n == 0) {
            converted += '?';
            ++i;
            continue;
        }
        // Example: limit 5 with "abcd" followed by the two bytes of é at index 4. Since 4 + 2 > 5,
        // the loop stops and keeps "abcd".
        if (i + n > limit)
            break;  // never keep half a character
        converted.append(text, i, n);
        i += n;
    }
    if (!converted.empty())
        text = std::move(converted);
    return text;
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        // Plain ASCII, eight bytes at a time.
        if (i + 8 <= text.size()) {
            uint64_t block;
            // memcpy reads eight bytes without an alignment requirement. If no byte has its high
            // bit set, all eight are ASCII.
            std::memcpy(&block, text.data() + i, sizeof block);
            if ((block & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        // A sequence running past the end is reported as 0 by Utf8SequenceLength, so a cut-off
        // character makes the text invalid.
        size_t n = Utf8SequenceLength(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

namespace {
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
}  // namespace

std::string Base64Encode(std::string_view data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(data[k])); };
    for (; i + 3 <= data.size(); i += 3) {
        // Three bytes form 24 bits, which are written as four 6-bit alphabet indices from the top.
        uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (int s = 18; s >= 0; s -= 6) out += kBase64Alphabet[(v >> s) & 0x3F];
    }
    const size_t rest = data.size() - i;
    if (rest) {
        // Missing bytes count as zero. Example: "Ma" gives v = 0x4D6100, whose indices 19, 22 and
        // 4 write "TWE", then "=".
        uint32_t v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
        out += kBase64Alphabet[(v >> 18) & 0x3F];
        out += kBase64Alphabet[(v >> 12) & 0x3F];
        out += rest == 2 ? kBase64Alphabet[(v >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 4 != 0)
        return false;
    std::string result;
    // Each full group of four characters yields at most three bytes.
    result.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            // "=" is accepted only in the last group and only in its third or fourth place. It
            // adds six zero bits so the group still fills 24 bits.
            if (c == '=' && last && k >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            int d = Base64Value(c);
            if (d < 0 || pad)
                return false;  // bad character, or data after padding
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        result += static_cast<char>(v >> 16);
        // A group with two "=" yields one byte, one "=" yields two, and none yields three.
        if (pad < 2)
            result += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1)
            result += static_cast<char>(v & 0xFF);
    }
    out = std::move(result);
    return true;
}
