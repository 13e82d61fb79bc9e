/*
 * Tests helpers for file names, trimming, number text, path splitting, tokenizing, CRLF text
 * files, removal of old temporary and cookie files, record clearing and the resource string table.
 * File tests work in a fresh folder under the temporary directory keyed by the process id. The age
 * test pins the program clock, so file times compare against a fixed now.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/MainWindowServices.h"
#include "core/Utilities.h"
#include "platform/Clock.h"

namespace fs = std::filesystem;

namespace {

// Any earlier contents are removed so each test starts empty. The process id keeps separate test
// runs apart.
fs::path FreshFolder(const char* name) {
    auto dir = fs::temp_directory_path() / ("qv-util-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(Utilities, TextCleanUpTable) {
    std::string s = "a/b:c";
    EXPECT_TRUE(MakeFileNameSafe(s));
    EXPECT_EQ(s, "aabhc");
    s = "/\\*\"<>|:";
    MakeFileNameSafe(s);
    EXPECT_EQ(s, "abcdefgh");
    s = "plain.user-1";
    MakeFileNameSafe(s);
    EXPECT_EQ(s, "plain.user-1");

    s = "  x y  ";
    EXPECT_EQ(TrimSpaces(s), "x y");
    s = "\tx ";
    EXPECT_EQ(TrimSpaces(s), "\tx");  // only blanks
    s = "   ";
    EXPECT_EQ(TrimSpaces(s), "");
    s = "";
    EXPECT_EQ(TrimRight(s), "");

    // The second argument allows a sign and a decimal point.
    EXPECT_FALSE(IsNumberText("-1.5", false));
    EXPECT_TRUE(IsNumberText("-1.5", true));
    EXPECT_FALSE(IsNumberText("", true));
    EXPECT_TRUE(IsNumberText("0123", false));
}

TEST(Utilities, SplitPath) {
    EXPECT_EQ(SplitPath(true, "/home/u/file.txt"), "file.txt");
    EXPECT_EQ(SplitPath(false, "/home/u/file.txt"), "/home/u");
    EXPECT_EQ(SplitPath(true, "file.txt"), "file.txt");
    EXPECT_EQ(SplitPath(false, "file.txt"), "");
    char buf[5];
    // A 5-byte buffer takes four characters plus the terminator.
    SplitPath(true, "/x/abcdefgh", buf, sizeof buf);
    EXPECT_STREQ(buf, "abcd");
}

// The first call passes the text and later calls pass nullptr to continue from the cursor. At
// least 1 byte is allocated even when size is 0.
std::vector<std::string> Tokens(const char* text, char sep, int size = 64) {
    std::vector<std::string> out;
    TokenCursor cursor;
    std::vector<char> buf(static_cast<size_t>(std::max(size, 1)));
    for (const char* t = text; NextToken(t, sep, buf.data(), size, &cursor); t = nullptr)
        out.emplace_back(buf.data());
    return out;
}

TEST(Utilities, NextTokenSequences) {
    // Empty fields are kept. Empty text gives one empty token, and a trailing separator adds none.
    // A token longer than size−1 is cut, and size 0 yields nothing.
    EXPECT_EQ(Tokens("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Tokens("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(Tokens("a,", ','), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Tokens("abcdef;gh", ';', 4), (std::vector<std::string>{"abc", "gh"}));
    EXPECT_TRUE(Tokens("a", ',', 0).empty());
    TokenCursor fresh;
    char out[4];
    EXPECT_FALSE(NextToken(nullptr, ',', out, sizeof out, &fresh));  // never started
}

TEST(Utilities, TextFilesUseCrLfOnDisk) {
    const auto dir = FreshFolder("text");
    const auto path = dir / "t.txt";
    // Line feeds are written as CRLF and read back as LF. A failed read leaves the text empty.
    ASSERT_TRUE(WriteTextFile(path, "one\ntwo\n"));
    std::ifstream raw(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "one\r\ntwo\r\n");
    std::string text = "stale";
    ASSERT_TRUE(ReadTextFile(path, text));
    EXPECT_EQ(text, "one\ntwo\n");
    EXPECT_FALSE(ReadTextFile(dir / "missing.txt", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(WriteTextFile(dir / "no-such-folder" / "x.txt", "x"));
}

TEST(Utilities, DeleteOldTempFileKeepsRecentAndOtherFiles) {
    const auto dir = FreshFolder("temp");
    // now is the fake clock's value divided by 1000, in the seconds that file times use.
    qv::FakeClock clock(1'700'000'000'000);
    qv::ScopedClock scoped(clock);
    const int64_t now = 1'700'000'000;
    auto make = [&](const char* name, int64_t ageSeconds) {
        std::ofstream(dir / name) << "x";
        struct utimbuf times {
            static_cast<time_t>(now - ageSeconds), static_cast<time_t>(now - ageSeconds)
        };
        utime((dir / name).c_str(), &times);
    };
    // .html and .zip files aged 7 days (604800 s) or more go. 6 days plus 86399 s stays, and .txt
    // stays at any age.
    make("old.html", 7 * 86400);
    make("old.zip", 8 * 86400);
    make("six.zip", 6 * 86400 + 86399);  // six whole days: kept
    make("new.html", 5 * 86400);
    make("old.txt", 30 * 86400);
    DeleteOldTempFile(dir);
    EXPECT_FALSE(fs::exists(dir / "old.html"));
    EXPECT_FALSE(fs::exists(dir / "old.zip"));
    EXPECT_TRUE(fs::exists(dir / "six.zip"));
    EXPECT_TRUE(fs::exists(dir / "new.html"));
    EXPECT_TRUE(fs::exists(dir / "old.txt"));
}

TEST(Utilities, DeleteCommFileTakesOnlyCookieFiles) {
    const auto dir = FreshFolder("comm");
    std::ofstream(dir / "alice.ZT2user") << "x";
    std::ofstream(dir / "bob.ZT2user") << "x";
    std::ofstream(dir / "keep.txt") << "x";
    // Only .ZT2user files go. A missing folder still returns true.
    EXPECT_TRUE(DeleteCommFile(dir));
    EXPECT_FALSE(fs::exists(dir / "alice.ZT2user"));
    EXPECT_FALSE(fs::exists(dir / "bob.ZT2user"));
    EXPECT_TRUE(fs::exists(dir / "keep.txt"));
    EXPECT_TRUE(DeleteCommFile(dir / "missing"));
}

TEST(Utilities, ClearExternalRecordEmptiesTextAndNumbers) {
    ExternalCommandRecord record;
    // Filling with 0x7F makes every field the clear leaves untouched show.
    std::memset(&record, 0x7F, sizeof record);
    EXPECT_EQ(ClearExternalRecord(&record), &record);
    EXPECT_STREQ(record.url, "");
    EXPECT_EQ(record.count, 0);
    EXPECT_EQ(record.bidGroup, 0);
    EXPECT_EQ(record.fromOtherInstance, 0);
}

// Strings are stored as copies cut to 510 bytes, and an unknown id gives an empty string.
TEST(Utilities, ResStringsAreCopiesCutTo510) {
    RegisterResString(57344, "Quorvane 3");
    RegisterResString(9001, std::string(600, 'r'));
    EXPECT_EQ(LoadResString(57344), "Quorvane 3");
    EXPECT_EQ(LoadResString(9001).size(), 510u);
    EXPECT_EQ(LoadResString(424242), "");
}

}  // namespace
