#pragma once
// Small file, text and process helpers used all over the program.
#include <filesystem>
#include <string>
#include <string_view>

// printf into a string (at most 1023 characters).
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads the whole file as text: CR LF line ends become LF. False when the
// file cannot be opened (out is emptied first).
bool ReadTextFile(const std::filesystem::path& path, std::string& out);
// Replaces the file with the text (LF becomes CR LF, as the text files of the
// program have always been written), atomically. False when it cannot be written.
bool WriteTextFile(const std::filesystem::path& path, std::string_view text);

// Replaces / \ * " < > | : by the letters a to h, so a user id can name a
// file. Returns true.
bool MakeFileNameSafe(std::string& text);
// With fileName: the part after the last slash (the whole path when there is
// none); otherwise the part before it (empty when there is none). Cut to
// bufferSize - 1 characters.
void SplitPath(bool fileName, std::string_view path, char* buffer, int bufferSize);
std::string SplitPath(bool fileName, std::string_view path);
// Blanks only (not tabs or line ends).
std::string& TrimSpaces(std::string& text);
std::string& TrimRight(std::string& text);
// "0" to "9"; with allowSign also "+", "-" and ".".
bool IsDigitChar(char c, bool allowSign);
bool IsNumberText(std::string_view text, bool allowSign);

// Tokeniser over one text: the first call passes the text, later calls pass
// null and continue at the cursor. Tokens are cut to size - 1 characters.
// False with a size of 0 or less, or when the cursor stands at the end.
// "a,,b" gives "a", "", "b", then false; "" gives one empty token, then false.
struct TokenCursor {
    const char* text = nullptr;
    size_t pos = 0;
    size_t length = 0;
    bool started = false;
};
bool NextToken(const char* text, char separator, char* out, int size, TokenCursor* cursor);

// Ends every process of this user whose executable is our program of that
// name: a bare name is looked up beside the running program, a path is used
// as it stands. Never matches by substring. Returns how many were ended.
int KillProcessesByName(std::string_view name);

// The program's string resources: texts by number, at most 510 characters.
// The owner of a text table registers it once at start; unknown ids give "".
void RegisterResString(int id, std::string_view text);
std::string LoadResString(int id);

struct ExternalCommandRecord;
// Empties the address text of the hand-over record and zeroes all its numbers.
// Returns the record.
ExternalCommandRecord* ClearExternalRecord(ExternalCommandRecord* record);

// Deletes "*.html" and "*.zip" files in the temporary folder whose last change
// lies more than 6 whole days back.
void DeleteOldTempFile(const std::filesystem::path& tempFolder);
// Deletes every "*.ZT2user" cookie file in the folder. Returns true.
bool DeleteCommFile(const std::filesystem::path& cookieFolder);
// The text with the characters of HTML markup (& < > " ') written as entities.
std::string EscapeHtmlText(std::string_view text);
