/*
 * Tests for the settings store: each section name maps to an .ini file under a temporary home, and
 * the read and write functions keep integers, plain strings, long strings held as checked hex
 * blocks with a _Size companion, indexed keys and raw structs. Further tests read hand-edited,
 * Windows-1252 and damaged files, write from two processes at once, check that Python's
 * configparser reads the output, and strip foreign host sections. The fixture routes the store's
 * log lines into a vector guarded by a mutex, so a test can see whether a read logged damage.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/IniDocument.h"
#include "core/SettingsStore.h"
#include "core/TempHome.h"
#include "platform/AtomicFile.h"

using ::testing::HasSubstr;

namespace {

// Reads the whole file into a string so tests can compare exact bytes.
std::string FileText(const std::filesystem::path& p) {
    std::string s;
    qv::ReadWholeFile(p, s);
    return s;
}

// Writes the text in binary mode so its line ends stay as given, creating the folder first if
// needed.
void PutFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each logged line is appended under logMutex_, and Log returns a copy taken under the
        // same lock.
        SetSettingsStoreLogger([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            log_.push_back(line);
        });
    }
    // Removing the logger keeps later tests from writing into this fixture after it is gone.
    void TearDown() override { SetSettingsStoreLogger(nullptr); }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(logMutex_);
        return log_;
    }
    // The file named after a section's leading part, as Ini("Views") for Views\\Grid.
    std::filesystem::path Ini(const std::string& name) { return home_.Settings() / (name + ".ini"); }

    TempHome home_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace

TEST_F(SettingsStoreTest, SectionNamesPickTheirFile) {
    const std::string folder = home_.Settings().string();
    struct Case {
        std::string section, file;
    } cases[] = {
        {"Options\\General", folder + "/Options.ini"},
        {"Options\\Alerts", folder + "/Options.ini"},
        {"Views\\Grid", folder + "/Views.ini"},
        {"Views\\Messages", folder + "/Views.ini"},
        {"Statistics", folder + "/Statistics.ini"},
        {"\\Lead\\Name", folder + "/\\Lead\\Name.ini"},  // a leading backslash does not cut
        {std::string(130, 'A') + "\\x", folder + "/" + std::string(127, 'A') + ".ini"},
        {"../escape\\x", ""},
        {"..\\x", ""},
        {"a/b", ""},
        {"", ""},
    };
    // The file is named after the section's text before the first backslash, cut to 127
    // characters, so 130 A's give 127; a section with .., a forward slash or no text maps to an
    // empty path in these cases.
    for (const Case& c : cases) EXPECT_EQ(GetSettingsFilePath(c.section), c.file) << c.section;

    // The buffer form writes at most size-1 characters and a terminator, so a 12-byte buffer gets
    // the first 11 characters of the folder.
    char small[12];
    GetSettingsFilePath("Options\\General", small, sizeof small);
    EXPECT_EQ(std::string(small), folder.substr(0, 11));
}

TEST_F(SettingsStoreTest, TwoSectionsShareOneFileAndBothReadBack) {
    // Views\\Grid and Views\\Messages both land in Views.ini, each under its own header with CRLF
    // line ends, while Statistics gets a file of its own.
    WriteSettingInt("Views\\Grid", "Columns", 12);
    WriteSettingString("Views\\Messages", "Filter", "all");
    WriteSettingInt("Statistics", "Count", -7);
    EXPECT_EQ(ReadSettingInt("Views\\Grid", "Columns", 0), 12);
    std::string s;
    ReadSettingString(s, "Views\\Messages", "Filter", "x");
    EXPECT_EQ(s, "all");
    EXPECT_EQ(ReadSettingInt("Statistics", "Count", 0), -7);
    EXPECT_EQ(FileText(Ini("Views")), "[Views\\Grid]\r\nColumns=12\r\n[Views\\Messages]\r\nFilter=all\r\n");
    // A missing key or a missing section returns the given default.
    EXPECT_EQ(ReadSettingInt("Views\\Grid", "Missing", 42), 42);
    ReadSettingString(s, "Nowhere", "Missing", "dflt");
    EXPECT_EQ(s, "dflt");
}

TEST_F(SettingsStoreTest, LongStringThresholdAndCompanionKey) {
    // 254 bytes is the longest string stored as plain text; from 255 on, the value is written as a
    // hex block and its length goes into a companion key ending in _Size.
    const std::string s254(254, 'a'), s255(255, 'b'), s300(300, 'c');
    WriteSettingString("Options\\General", "Plain", s254);
    WriteSettingString("Options\\General", "Long", s255);
    std::string text = FileText(Ini("Options"));
    EXPECT_THAT(text, HasSubstr("Plain=" + s254 + "\r\n"));
    EXPECT_THAT(text, Not(HasSubstr("Plain_Size")));
    EXPECT_THAT(text, HasSubstr("Long_Size=255\r\n"));
    EXPECT_THAT(text, HasSubstr("Long=" + EncodeSettingBlock(s255.data(), 255) + "\r\n"));

    std::string out;
    ReadSettingString(out, "Options\\General", "Plain", "");
    EXPECT_EQ(out, s254);
    ReadSettingString(out, "Options\\General", "Long", "");
    EXPECT_EQ(out, s255);

    // Long, then short again: the companion goes back to 0 and the plain value is read.
    WriteSettingString("Options\\General", "Key", s300);
    ReadSettingString(out, "Options\\General", "Key", "");
    EXPECT_EQ(out, s300);
    // Writing a short value over a long one sets Key_Size to 0, so reads take the plain value
    // rather than the old block.
    WriteSettingString("Options\\General", "Key", "ten chars!");
    EXPECT_EQ(ReadSettingInt("Options\\General", "Key_Size", -1), 0);
    ReadSettingString(out, "Options\\General", "Key", "");
    EXPECT_EQ(out, "ten chars!");
}

TEST_F(SettingsStoreTest, IndexedKeysAndBuffers) {
    const std::string longName(280, 'n');
    // Indexed keys append the number to the name, so Name with index 3 is stored as Name3, and its
    // long value gets Name3_Size.
    WriteSettingStringN("Options\\Users", "Name", 3, longName);
    WriteSettingIntN("Options\\Users", "Flag", 3, 9);
    std::string text = FileText(Ini("Options"));
    EXPECT_THAT(text, HasSubstr("Name3_Size=280\r\n"));
    EXPECT_THAT(text, HasSubstr("Flag3=9\r\n"));
    std::string out;
    ReadSettingStringN(out, "Options\\Users", "Name", 3, "");
    EXPECT_EQ(out, longName);
    EXPECT_EQ(ReadSettingIntN("Options\\Users", "Flag", 3, 0), 9);
    char buf[8];
    // The buffer read keeps 7 characters and a terminator.
    ReadSettingStringNBuf("Options\\Users", "Name", 3, buf, sizeof buf, "");
    EXPECT_STREQ(buf, "nnnnnnn");
    // A cut never splits a UTF-8 character.
    WriteSettingStringN("Options\\Users", "Name", 4, "abcdef\xC3\xA9");
    // The last two bytes form one UTF-8 character that would need positions 7 and 8 of the 8-byte
    // buffer, so it is dropped whole and six characters remain.
    ReadSettingStringNBuf("Options\\Users", "Name", 4, buf, sizeof buf, "");
    EXPECT_STREQ(buf, "abcdef");
}

TEST_F(SettingsStoreTest, StructBlocks) {
    struct Font {
        int height;
        char face[32];
    } font{-13, "DejaVu Sans"}, back{};
    // A struct is stored as a block of its raw bytes; reading it back needs the same size, so an
    // 8-byte buffer fails, as does a missing key.
    WriteSettingStruct("Views\\Grid", "Font", &font, sizeof font);
    ASSERT_TRUE(ReadSettingStruct("Views\\Grid", "Font", &back, sizeof back));
    EXPECT_EQ(back.height, -13);
    EXPECT_STREQ(back.face, "DejaVu Sans");
    char wrong[8] = {};
    EXPECT_FALSE(ReadSettingStruct("Views\\Grid", "Font", wrong, sizeof wrong));
    EXPECT_FALSE(ReadSettingStruct("Views\\Grid", "None", wrong, sizeof wrong));

    unsigned char bytes[] = {0x00, 0xFF, 0x10};
    // The block is the bytes in upper-case hex followed by one checksum byte, the bytes' sum
    // modulo 256.
    EXPECT_EQ(EncodeSettingBlock(bytes, 3), "00FF100F");  // 0x10F mod 256 = 0x0F
    unsigned char back3[3];
    // Lower-case hex decodes too.
    EXPECT_TRUE(DecodeSettingBlock("00ff100f", back3, 3));
    EXPECT_FALSE(DecodeSettingBlock("00FF1010", back3, 3));  // checksum
    EXPECT_FALSE(DecodeSettingBlock("00FF10", back3, 3));    // length
    EXPECT_FALSE(DecodeSettingBlock("00GF100F", back3, 3));  // not hex
}

TEST_F(SettingsStoreTest, ReadsHandEditedFilesLikeThePrivateProfileFunctions) {
    // Lines end in LF only, and the section and key names differ in case from the lookups, so
    // reading matches them ignoring case.
    PutFile(Ini("Options"),
            "; comment\n[options\\GENERAL]\n  HomePage =  \"http://x\"  \nwidth= 12px\n"
            "Color=4294967295\nNeg=-5\nPlus=+8\nEmpty=\n"
            "Long_Size=-3\nLong=plain text\nQuoted='a'\nHalf=\"b\n");
    std::string s;
    // Spaces around the key and the value are trimmed, and a pair of quotes around the value is
    // removed.
    ReadSettingString(s, "Options\\General", "homepage", "");
    EXPECT_EQ(s, "http://x");
    // Only the leading digits count, so 12px reads as 12; a leading sign is accepted, and an empty
    // value gives the default.
    EXPECT_EQ(ReadSettingInt("Options\\General", "Width", 0), 12);
    EXPECT_EQ(ReadSettingInt("Options\\General", "Neg", 0), -5);
    EXPECT_EQ(ReadSettingInt("Options\\General", "Plus", 0), 8);
    EXPECT_EQ(ReadSettingInt("Options\\General", "Empty", 3), 3);
    // ReadSettingIntText takes 4294967295 as the 32-bit pattern 0xFFFFFFFF, which reads as -1 in
    // an int.
    EXPECT_EQ(ReadSettingIntText("Options\\General", "Color", 0), -1);
    EXPECT_EQ(static_cast<uint32_t>(ReadSettingIntText("Options\\General", "Color", 0)), 0xFFFFFFFFu);
    EXPECT_EQ(ReadSettingIntText("Options\\General", "Empty", 77), 77);
    ReadSettingString(s, "Options\\General", "Long", "d");  // a negative length counts as none
    EXPECT_EQ(s, "plain text");
    ReadSettingString(s, "Options\\General", "Quoted", "");
    // Single quotes are stripped too, while an unpaired double quote stays in the value.
    EXPECT_EQ(s, "a");
    ReadSettingString(s, "Options\\General", "Half", "");
    EXPECT_EQ(s, "\"b");
    // An empty string value comes back empty, not as the default, unlike ReadSettingInt above.
    ReadSettingString(s, "Options\\General", "Empty", "dflt");
    EXPECT_EQ(s, "");

    // Writing keeps the comment and the other keys.
    WriteSettingInt("Options\\General", "Width", 14);
    std::string text = FileText(Ini("Options"));
    EXPECT_THAT(text, HasSubstr("; comment\r\n"));
    EXPECT_THAT(text, HasSubstr("width=14\r\n"));
    EXPECT_THAT(text, HasSubstr("  HomePage =  \"http://x\"  \r\n"));  // untouched lines stay as they were

    std::string plain(300, 'p');
    // A plain value longer than the limit is cut to kSettingPlainMax characters on reading.
    PutFile(Ini("Long"), "[Long]\nKey=" + plain + "\n");
    ReadSettingString(s, "Long", "Key", "");
    EXPECT_EQ(s.size(), kSettingPlainMax);
}

TEST_F(SettingsStoreTest, TextWithLineBreaksCannotInjectKeys) {
    // The value holds CRLF, a section header and a key line, which as plain lines in the file
    // would form a section of their own.
    const std::string text = "line one\r\n[Options\\General]\nInjected=1";
    WriteSettingString("Options\\Users", "Name", text);
    std::string out;
    ReadSettingString(out, "Options\\Users", "Name", "");
    EXPECT_EQ(out, text);
    // The value reads back whole, no Injected key appears, and the file holds only the one
    // section.
    EXPECT_EQ(ReadSettingInt("Options\\General", "Injected", 0), 0);
    EXPECT_EQ(qv::IniDocument(FileText(Ini("Options"))).Sections(),
              std::vector<std::string>{"Options\\Users"});
}

TEST_F(SettingsStoreTest, Windows1252FilesAreReadAsText) {
    // Bytes that are not valid UTF-8 are read as Windows-1252 and converted, each becoming a
    // multi-byte UTF-8 sequence, while ASCII stays as it is.
    PutFile(Ini("Options"), "[Options\\General]\nSymbol=\x80 \xA3 caf\xE9\n");
    std::string s;
    ReadSettingString(s, "Options\\General", "Symbol", "");
    EXPECT_EQ(s, "\xE2\x82\xAC \xC2\xA3 caf\xC3\xA9");
}

TEST_F(SettingsStoreTest, DamagedFilesReadAsDefaultsWithALogLine) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"binary", std::string("\x00\x01\xFF\xFE[Options\\General\x00\x13garbage\x7F", 24)},
        {"truncated block", "[Options\\General]\nHomePage_Size=300\nHomePage=" +
                                EncodeSettingBlock(std::string(300, 'x').data(), 300).substr(0, 250) +
                                "\nWorkingThreads=99999999999999999999\n"},
        {"absurd size", "[Options\\General]\nHomePage_Size=2147483647\nHomePage=4142\nWorkingThreads=-x\n"},
        {"bad checksum", "[Options\\General]\nHomePage_Size=2\nHomePage=414200\nWorkingThreads=\n"},
        {"no header end", "[Options\\General\nHomePage=a\nWorkingThreads=3\n"},
    };
    // In each damaged file the string read and the integer read both give their defaults and at
    // least one log line is added; in the last case even the well-formed WorkingThreads=3 gives
    // the default 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutFile(Ini("Options"), c.text);
        size_t before = Log().size();
        std::string s;
        ReadSettingString(s, "Options\\General", "HomePage", "default page");
        EXPECT_EQ(s, "default page");
        EXPECT_EQ(ReadSettingInt("Options\\General", "WorkingThreads", 4), 4);
        EXPECT_GT(Log().size(), before);
    }
    // The next write replaces the damage with a clean file.
    PutFile(Ini("Options"), cases[0].text);
    // Writing into a damaged file leaves a file that IniDocument no longer marks damaged, holding
    // the new key.
    WriteSettingInt("Options\\General", "WorkingThreads", 5);
    EXPECT_FALSE(qv::IniDocument(FileText(Ini("Options"))).Damaged());
    EXPECT_EQ(ReadSettingInt("Options\\General", "WorkingThreads", 4), 5);
}

TEST_F(SettingsStoreTest, TwoProcessesWritingOneFileLoseNoKey) {
    // Parent and child write 150 indexed keys each into different sections of the same Options.ini
    // at the same time; every key from both is read back afterwards, so no write dropped the other
    // process's keys.
    constexpr int kKeys = 150;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child ends with _exit, which skips exit handlers and static destructors, so the
        // forked copy does not run the test framework's shutdown.
        for (int i = 0; i < kKeys; ++i) WriteSettingIntN("Options\\General", "Child", i, i);
        ::_exit(0);
    }
    for (int i = 0; i < kKeys; ++i) WriteSettingIntN("Options\\Alerts", "Parent", i, -i);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(ReadSettingIntN("Options\\General", "Child", i, 999), i) << i;
        EXPECT_EQ(ReadSettingIntN("Options\\Alerts", "Parent", i, 999), -i) << i;
    }
}

TEST_F(SettingsStoreTest, PythonConfigparserReadsOurFiles) {
    // Skipped when python3 or its configparser module is not available.
    if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no python3";
    WriteSettingString("Options\\General", "HomePage", "https://www.example.com/?a=1&b=%20");
    WriteSettingInt("Options\\General", "WorkingThreads", 4);
    WriteSettingString("Options\\General", "Empty", "");
    WriteSettingString("Options\\General", "Long", std::string(300, 'z'));
    WriteSettingString("Options\\Alerts", "EventLogUse#1", "semi;colon # hash");
    WriteSettingInt("Options\\Alerts", "Neg", -12);

    const std::string script = (home_.Root() / "dump.py").string();
    // The script reads with interpolation off, so % in values is kept, in strict mode, so
    // duplicate sections or keys fail, and with key case preserved, printing one section|key|value
    // line per key.
    std::ofstream(script) << "import configparser, sys\n"
                             "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
                             "p.optionxform = str\n"
                             "p.read(sys.argv[1], encoding='utf-8')\n"
                             "for s in p.sections():\n"
                             "    for k, v in p.items(s):\n"
                             "        print(s + '|' + k + '|' + v)\n";
    const std::string out = (home_.Root() / "out.txt").string();
    std::string cmd = "python3 '" + script + "' '" + Ini("Options").string() + "' > '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::stringstream lines(FileText(out));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        if (line.find("|Long|") == std::string::npos)
            got.push_back(line);  // the block is ours alone
    // Empty values, semicolons and hash signs in values and keys come through unchanged, and
    // Long_Size shows the block's length.
    EXPECT_THAT(got, ::testing::ElementsAre("Options\\General|HomePage|https://www.example.com/?a=1&b=%20",
                                            "Options\\General|WorkingThreads|4", "Options\\General|Empty|",
                                            "Options\\General|Long_Size|300",
                                            "Options\\Alerts|EventLogUse#1|semi;colon # hash",
                                            "Options\\Alerts|Neg|-12"));
}

// Settings from elsewhere (a restored backup, an imported file) never bring
// their own host section: the user's own is kept, whatever spelling or
// repetition the foreign file uses.
TEST_F(SettingsStoreTest, ForeignSettingsKeepTheUsersHostSection) {
    // The user's own settings: a general key and a host section.
    const std::string own =
        "[Options\\General]\r\nWorkingThreads=4\r\n[Options\\Hosts]\r\nConnectTo=www.ebay.com:443:127.0.0.1:8443\r\n";
    struct Case {
        const char* what;
        std::string foreign;
        std::string ownText;
        std::string kept;
    };
    const Case cases[] = {
        {"an ordinary file without hosts", "[Options\\General]\r\nLastFileName=a.qv3\r\n", own,
         "[Options\\General]\r\nLastFileName=a.qv3\r\n[Options\\Hosts]\r\n"
         "ConnectTo=www.ebay.com:443:127.0.0.1:8443\r\n"},
        {"hosts of its own, in every spelling",
         "[Options\\Hosts]\r\nSignInHost=signin.evil.test\r\nCaBundle=/tmp/evil-ca.pem\r\n"
         "[Options\\General]\r\nLastFileName=a.qv3\r\n[ options\\HOSTS ]\r\nUsPagesHost=evil.test\r\n",
         own,
         "[Options\\General]\r\nLastFileName=a.qv3\r\n[Options\\Hosts]\r\n"
         "ConnectTo=www.ebay.com:443:127.0.0.1:8443\r\n"},
        {"neither has hosts: the file stays as it is", "[Options\\General]\nLastFileName=a.qv3\n\x01", "",
         "[Options\\General]\nLastFileName=a.qv3\n\x01"},
        {"hosts of its own, none of the user's",
         "[Options\\General]\r\nLastFileName=a.qv3\r\n[Options\\Hosts]\r\nSignInHost=signin.evil.test\r\n", "",
         "[Options\\General]\r\nLastFileName=a.qv3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // KeepOwnHostSettings removes every host section of the foreign text, in any case and with
        // spaces inside the brackets, then appends the user's own host section from ownText if
        // there is one; when neither has one the foreign text comes back byte for byte, LF ends
        // and control byte included.
        const std::string kept = KeepOwnHostSettings(c.foreign, c.ownText);
        EXPECT_EQ(kept, c.kept);
        const qv::IniDocument doc(kept);
        // In each case no foreign host key survives, and the general key does.
        EXPECT_FALSE(doc.Get("Options\\Hosts", "SignInHost").has_value());
        EXPECT_FALSE(doc.Get("Options\\Hosts", "UsPagesHost").has_value());
        EXPECT_EQ(doc.Get("Options\\General", "LastFileName"), "a.qv3");
    }

    // On disk: the foreign file is rewritten; a user with no settings file keeps no section.
    const auto foreign = home_.Root() / "foreign.ini";
    PutFile(foreign, cases[1].foreign);
    std::string error;
    // The user's settings file here does not exist, so the foreign host section is removed, none
    // is added, and the call still succeeds.
    ASSERT_TRUE(KeepOwnHostSettingsInFile(foreign, (home_.Root() / "missing.ini").string(), &error)) << error;
    EXPECT_EQ(FileText(foreign), "[Options\\General]\r\nLastFileName=a.qv3\r\n");
    // A foreign file that does not exist makes the call return false.
    EXPECT_FALSE(KeepOwnHostSettingsInFile((home_.Root() / "missing.ini").string(), Ini("Options"), &error));
}
