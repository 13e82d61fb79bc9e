#pragma once
// Text coding used between our files, eBay's pages and the web-snipe service:
// hexadecimal, URL percent-coding, numeric HTML references, code pages and
// base64. Text inside the program is UTF-8; none of these functions keeps state.
#include <string>
#include <string_view>

// Code page numbers as the stored settings and callers name them.
constexpr int CP_ACP = 0;  // the program's own text: UTF-8
constexpr int CP_UTF16LE = 1200;
constexpr int CP_WINDOWS_1252 = 1252;
constexpr int CP_UTF8 = 65001;

// Decodes hexadecimal digit pairs ("0"-"9", "A"-"F", "a"-"f") into out. An odd
// last digit gives a byte whose low half is 0. Returns the number of bytes,
// (hexLength + 1) / 2, or 0 for bad digits, an empty text or too small a buffer
// (hexLength / 2 must be below outSize). Writes at most (hexLength + 1) / 2 bytes.
int HexToBytes(char* out, int outSize, const char* hex, int hexLength);

// Two upper-case digits per byte, appended while they fit into outSize - 1;
// always zero-terminated when outSize > 0.
void BytesToHex(char* out, int outSize, const char* data, int length);

// The characters UrlEncode escapes besides controls and bytes above "z", in
// their order.
inline constexpr std::string_view kUrlUnsafeCharacters = "\"<>%\\^[]`+$,@:;/!#?=&";

// Percent-encodes the UTF-8 bytes of text in place: the 21 reserved characters,
// bytes below 33 and bytes above 122 become "%XX". Returns the text.
const std::string& UrlEncode(std::string& text);

// Appends "%" and the byte's value in upper-case hexadecimal (two digits).
std::string* PercentEncodeByte(std::string* out, int byte);

// Decodes "%XX" sequences in place ("+" stays "+"); the text ends at the first
// decoded zero byte. Returns the text.
const std::string& UrlDecodeInPlace(std::string& text);

// The decoding of UrlDecodeInPlace into a buffer of outSize bytes (cut to
// outSize - 1 bytes, always zero-terminated when outSize > 0). Returns out.
char* UrlDecodeTo(const char* text, char* out, int outSize);

// Every blank becomes "%20", then every "&amp;" becomes "&". Returns the text.
const std::string& FixUrlEntities(std::string& text);

// Replaces every occurrence of from, left to right, in one pass over the text
// (a replacement is never searched again); returns the number replaced.
int ReplaceAllText(std::string& text, std::string_view from, std::string_view to);

// Converts text between two code pages. Returns the bytes written including a
// terminating zero, or 0 on failure (unknown code page, text not valid in the
// source code page), leaving the text unchanged.
int ConvertCodePage(std::string& text, int fromCodePage, int toCodePage);

// Replaces numeric references "&#N;" with 2 to 4 characters between "&#" and
// ";": values 1-255 become that character (128-159 read as Windows-1252), 0
// (also digits that do not read as a number) removes the reference, larger
// values become a blank. Other lengths are left alone.
void DecodeNumericEntities(std::string& text);

// Clean-up of a page text: "®" becomes "(R)", left-to-right marks are removed,
// numeric references decoded, and the text is cut to maxLength bytes (never
// inside a character). Bytes that are not UTF-8 become "?". Returns the text.
const std::string& DecodeHtmlText(std::string& text, int maxLength);

// Standard base64 (RFC 4648 alphabet, with "=" padding, no line breaks).
std::string Base64Encode(std::string_view data);
// Strict decoding; false (and out empty) for a length that is not a multiple of
// 4, a character outside the alphabet or misplaced padding.
bool Base64Decode(std::string_view text, std::string& out);

// True when the bytes are well-formed UTF-8 (no overlong forms or surrogates).
bool IsValidUtf8(std::string_view text);

// Text written in the Windows code page, as UTF-8. Never fails: the five bytes
// the code page leaves undefined keep their own value.
std::string Windows1252ToUtf8(std::string_view text);
