// Request dumps written as zip archives, checked with the zip tools: entry
// names, compression, dates, the thinning of similar refresh dumps, and
// archives that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ShellText.h"
#include "TempHome.h"
#include "core/Dump.h"
#include "core/ZipArchiveWriter.h"
#include "platform/Clock.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::vector<std::string> EntryNames(const fs::path& zip) {
    std::vector<std::string> names;
    std::string listing = ShellText("unzip -Z1 " + Quoted(zip));
    size_t from = 0;
    for (size_t nl; (nl = listing.find('\n', from)) != std::string::npos; from = nl + 1)
        names.push_back(listing.substr(from, nl - from));
    return names;
}

bool ArchiveTestsClean(const fs::path& zip) {
    return ShellText("unzip -tq " + Quoted(zip) + " >/dev/null 2>&1; echo $?") == "0\n";
}

void WriteBytes(const fs::path& path, size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'z');
}

class DumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = home.Root() / "Temp";
        fs::create_directories(folder);
    }
    PinnedZone zone{"UTC"};
    TempHome home;
    // 15 Dec 2026 20:00:00 UTC.
    qv::FakeClock clock{1'797'364'800'000};
    qv::ScopedClock scoped{clock};
    fs::path folder;
};

TEST_F(DumpTest, EntriesAreNamedByIndexAndNameAndDeflated) {
    CDump dump;
    dump.SetFolder(folder.string());
    dump.Reset(705);
    dump.SetError(421);
    dump.headerText = "time=812\r\n";
    CDumpItem* named = dump.AddItem("ABC");
    named->header = "ST_STREAM\r\nres=0\r\n";
    named->stream = "<html>page</html>";
    dump.AddItem(nullptr)->stream = "<html>second</html>";
    dump.AddItem(nullptr)->header = "CRequest\r\n";
    dump.AddItem("Empty");
    ASSERT_TRUE(dump.WriteZip("bid_B_421_0"));
    const fs::path zip = folder / "bid_B_421_0.zip";
    EXPECT_EQ(dump.LastPath(), zip.string());
    ASSERT_TRUE(ArchiveTestsClean(zip));
    EXPECT_EQ(EntryNames(zip),
              (std::vector<std::string>{"Header.txt", "000ABC.header.txt", "000ABC.stream.html",
                                        "001Stream1.html", "002Header.txt"}));
    const std::string header = ShellText("unzip -p " + Quoted(zip) + " Header.txt");
    EXPECT_EQ(header.rfind("Request:705\tError:421\t\r\nver:" + GetFileVersionText() + "\r\ntime=812\r\n", 0),
              0u);
    EXPECT_EQ(ShellText("unzip -p " + Quoted(zip) + " 000ABC.stream.html"), "<html>page</html>");
    // Every entry deflated; text entries dated when the writer was made.
    const std::string details = ShellText("zipinfo -T " + Quoted(zip));
    size_t entries = 0;
    for (size_t at = 0; (at = details.find(" defN 20261215.200000 ", at)) != std::string::npos; ++at)
        ++entries;
    EXPECT_EQ(entries, 5u) << details;
}

TEST_F(DumpTest, AnEmptyDumpStillHasItsHeaderAndATickNameWithoutAName) {
    CDump dump;
    dump.SetFolder(folder.string());
    ASSERT_TRUE(dump.WriteZip(nullptr));
    const fs::path zip = folder / (std::to_string(clock.TickCount()) + ".zip");
    EXPECT_EQ(dump.LastPath(), zip.string());
    EXPECT_EQ(EntryNames(zip), std::vector<std::string>{"Header.txt"});
    EXPECT_EQ(ShellText("unzip -p " + Quoted(zip) + " Header.txt").rfind("Request:0\tError:0\t\r\nver:", 0),
              0u);
}

TEST_F(DumpTest, FileEntriesCarryTheFileTimeAndUnreadableFilesLeaveAnEmptyEntry) {
    const fs::path source = home.Root() / "log.txt";
    std::ofstream(source) << "log line\r\n";
    utimbuf times{};
    times.modtime = 1'614'834'368;  // 2021-03-04 05:06:08 UTC
    times.actime = times.modtime;
    ASSERT_EQ(::utime(source.c_str(), &times), 0);
    const fs::path zip = folder / "report.zip";
    {
        ZipArchiveWriter writer;
        ASSERT_TRUE(writer.Open(zip.string()));
        EXPECT_EQ(writer.AddFile("log.txt", source.string()), 0);
        EXPECT_EQ(writer.AddFile("gone.txt", (home.Root() / "gone.txt").string()), 0);
        EXPECT_TRUE(writer.AddTextIndexed("Note.txt", 7, "note"));
        EXPECT_TRUE(writer.Close());
    }
    ASSERT_TRUE(ArchiveTestsClean(zip));
    const std::string details = ShellText("zipinfo -T " + Quoted(zip));
    EXPECT_NE(details.find(" 20210304.050608 log.txt"), std::string::npos) << details;
    EXPECT_NE(details.find(" 20261215.200000 gone.txt"), std::string::npos) << details;
    EXPECT_NE(details.find(" 20261215.200000 007Note.txt"), std::string::npos) << details;
    EXPECT_EQ(ShellText("unzip -p " + Quoted(zip) + " log.txt"), "log line\r\n");
    EXPECT_EQ(ShellText("unzip -p " + Quoted(zip) + " gone.txt"), "");
}

TEST_F(DumpTest, SimilarRefreshDumpsOfTheSameStemAreThinned) {
    const fs::path current = folder / "123456789012_R_0_3.zip";
    WriteBytes(current, 10000);
    const struct {
        const char* name;
        size_t size;
        bool stays;
    } files[] = {
        {"123456789012_R_0_0.zip", 8000, false},   {"123456789012_R_0_1.zip", 12000, false},
        {"123456789012_R_0_2.zip", 12001, true},   {"123456789012_R_0_4.zip", 7999, true},
        {"123456789012_R_0_cor.dat", 10000, true}, {"123456789012_R_1_0.zip", 10000, true},
        {"223456789012_R_0_1.zip", 10000, true},
    };
    for (const auto& f : files) WriteBytes(folder / f.name, f.size);
    EXPECT_EQ(CDump::DeleteSimilarDumps(current.string(), 10000), 2);
    EXPECT_TRUE(fs::exists(current));
    for (const auto& f : files) EXPECT_EQ(fs::exists(folder / f.name), f.stays) << f.name;
    EXPECT_EQ(CDump::DeleteSimilarDumps("a.zip", 10), 0);
}

TEST_F(DumpTest, OnlyRefreshDumpsThinTheirStem) {
    for (int type : {705, 702}) {
        SCOPED_TRACE(type);
        WriteBytes(folder / "998_R_0_1.zip", 0);
        CDump dump;
        dump.SetFolder(folder.string());
        dump.Reset(type);
        ASSERT_TRUE(dump.WriteZip("998_R_0_2"));
        // An empty file is within a fifth of nothing only for an empty archive: make it close in size.
        const auto size = fs::file_size(folder / "998_R_0_2.zip");
        WriteBytes(folder / "998_R_0_1.zip", size);
        ASSERT_TRUE(dump.WriteZip("998_R_0_2"));
        EXPECT_EQ(fs::exists(folder / "998_R_0_1.zip"), type != 702);
    }
}

TEST_F(DumpTest, AnArchiveThatCannotBeWrittenLeavesNothingBehind) {
    CDump missing;
    missing.SetFolder((folder / "no such folder").string());
    EXPECT_FALSE(missing.WriteZip("x"));

    // A full disk: the file-size limit stops the writes part-way.
    std::mt19937 random(7);
    std::string page(200000, ' ');
    for (char& c : page) c = static_cast<char>(random());
    CDump dump;
    dump.SetFolder(folder.string());
    dump.AddItem(nullptr)->stream = page;
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 50000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = dump.WriteZip("full");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(folder / "full.zip"));
    EXPECT_FALSE(fs::exists(folder / "full.zip.part"));
}

}  // namespace
