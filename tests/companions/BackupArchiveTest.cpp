#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unzip.h>

#include <fstream>
#include <random>

#include "CompanionTestSupport.h"
#include "companions/BackupArchive.h"
#include "core/ZipArchiveWriter.h"

extern char** environ;

namespace fs = std::filesystem;
using qv::test::ReadText;

namespace {

struct ZipEntry {
    std::string name;
    std::string data;
};

std::vector<ZipEntry> ReadZip(const fs::path& archive) {
    std::vector<ZipEntry> entries;
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip)
        return entries;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512] = {};
        unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
        std::string data;
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            char buffer[4096];
            int n;
            while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
                data.append(buffer, static_cast<size_t>(n));
            unzCloseCurrentFile(zip);
        }
        entries.push_back({name, data});
    }
    unzClose(zip);
    return entries;
}

std::vector<std::string> Names(const std::vector<ZipEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Every regular file below a folder with its contents, by relative path.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file())
            files[fs::relative(item.path(), folder).string()] = ReadText(item.path());
        else if (item.is_directory() && fs::is_empty(item.path()))
            files[fs::relative(item.path(), folder).string() + "/"] = "";
    }
    return files;
}

class BackupArchiveTest : public qv::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        data_ = base_ / "Quorvane 3";
        Write("Quorvane 3/Auctions.qv3", "auctions\r\n" + RandomBytes(40000, 1));
        Write("Quorvane 3/Notes.txt", "notes");
        Write("Quorvane 3/Auctions.qv3.old", "older");
        Write("Quorvane 3/ignored.log", "not backed up");
        Write("Quorvane 3/BackUp/Auctions_1.qv3", "backup one");
        Write("Quorvane 3/Settings/Options.ini", "[General]\r\nLastFileName=x\r\n");
        Write("Quorvane 3/Data/cache.dat", std::string("\0\1\2", 3));
        Write("Quorvane 3/Data/deeper/skip.dat", "one level only");
        Write("Quorvane 3/Files/Mine.qv3", "not backed up from here");
        Write("Elsewhere/Shop.qv3", "shop");
        Write("Elsewhere/Home.qv3", "home");
        Write("Elsewhere/readme.txt", "not a data file");
    }

    fs::path Backup(const std::string& lastFileName) {
        const fs::path archive = base_ / "backup.zip";
        std::string error;
        std::vector<std::string> progress;
        const BackupPlan plan = CollectBackupEntries(data_, lastFileName);
        EXPECT_TRUE(WriteBackupArchive(
            plan, archive.string(), [&](const std::string& entry, int, int) { progress.push_back(entry); },
            &error))
            << error;
        EXPECT_EQ(progress.size(), plan.files.size());
        return archive;
    }

    fs::path data_;
};

TEST_F(BackupArchiveTest, ListingFollowsTheOrderWithOutsideFilesAndTextEntries) {
    const std::string outside = (base_ / "Elsewhere").string();
    const auto entries = ReadZip(Backup(outside + "/Shop.qv3"));
    EXPECT_EQ(Names(entries), (std::vector<std::string>{
                                  "Files\\Home.qv3", "Files\\Shop.qv3", "Auctions.qv3", "Auctions.qv3.old",
                                  "Notes.txt", "BackUp\\Auctions_1.qv3", "Settings\\Options.ini",
                                  "Data\\cache.dat", "Files\\Info.txt", "Files\\LastOpen.txt"}));
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[1].data, "shop");
    EXPECT_EQ(entries[7].data, std::string("\0\1\2", 3));
    EXPECT_EQ(entries[8].data, outside);
    EXPECT_EQ(entries[9].data, "Shop.qv3");  // the name keeps its case

    const auto inside = ReadZip(Backup((data_ / "Auctions.qv3").string()));
    EXPECT_EQ(Names(inside), (std::vector<std::string>{"Auctions.qv3", "Auctions.qv3.old", "Notes.txt",
                                                       "BackUp\\Auctions_1.qv3", "Settings\\Options.ini",
                                                       "Data\\cache.dat", "Files\\LastOpen.txt"}));
    EXPECT_EQ(inside.back().data, "Auctions.qv3");

    const auto none = ReadZip(Backup(""));
    EXPECT_EQ(none.size(), 6u);
    EXPECT_EQ(none.back().name, "Data\\cache.dat");

    std::string error;
    const fs::path nowhere = base_ / "missing folder" / "backup.zip";
    EXPECT_FALSE(WriteBackupArchive(CollectBackupEntries(data_, ""), nowhere.string(), nullptr, &error));
    EXPECT_EQ(error, "Unable to create archive file: " + nowhere.string() +
                         ".\nif a file is open by another application please close it and try again.");
}

TEST_F(BackupArchiveTest, RestoreIntoAnEmptiedFolderIsByteIdentical) {
    const auto before = Snapshot(data_);
    const fs::path archive = Backup((base_ / "Elsewhere" / "Shop.qv3").string());
    fs::remove_all(data_);
    fs::create_directories(data_);

    RestoreResult result;
    std::string error;
    ASSERT_TRUE(RestoreBackupArchive(archive.string(), data_, nullptr, &result, &error)) << error;
    auto after = Snapshot(data_);
    EXPECT_EQ(after.at("Files/Shop.qv3"), "shop");
    EXPECT_EQ(after.at("Files/Home.qv3"), "home");
    after.erase("Files/Shop.qv3");
    after.erase("Files/Home.qv3");
    auto expected = before;
    for (const char* notBackedUp : {"ignored.log", "Data/deeper/skip.dat", "Files/Mine.qv3"})
        expected.erase(notBackedUp);
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(result.refused.empty());

    // The last file now lives in the data folder's "Files" folder.
    EXPECT_TRUE(result.fromOutsideFolder);
    EXPECT_EQ(FixedLastFileName(data_, result, (base_ / "Elsewhere" / "Shop.qv3").string()),
              (data_ / "Files" / "Shop.qv3").string());
    EXPECT_EQ(FixedLastFileName(data_, result, "C:\\Users\\Ann\\Auctions\\Shop.qv3"),
              (data_ / "Files" / "Shop.qv3").string());

    // A backup whose last file was inside: it is named in the data folder.
    const fs::path insideArchive = Backup((data_ / "Auctions.qv3").string());
    ASSERT_TRUE(RestoreBackupArchive(insideArchive.string(), data_, nullptr, &result, &error)) << error;
    EXPECT_FALSE(result.fromOutsideFolder);
    EXPECT_EQ(FixedLastFileName(data_, result, "ignored"), (data_ / "Auctions.qv3").string());
}

TEST_F(BackupArchiveTest, EntryPathsThatLeaveTheDataFolderAreRefused) {
    struct Case {
        const char* name;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"Settings\\Options.ini", "Settings/Options.ini"},
        {"Files/Shop.qv3", "Files/Shop.qv3"},
        {"./a.qv3", "a.qv3"},
        {"..\\evil.txt", std::nullopt},
        {"a/../../evil.txt", std::nullopt},
        {"Settings\\..\\x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\evil.txt", std::nullopt},
        {"C:\\evil.txt", std::nullopt},
        {"c:evil.txt", std::nullopt},
        {"", std::nullopt},
        {"./", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeEntryPath(c.name), c.path) << c.name;
}

// An archive put together by someone else's tool, with every way out of the
// data folder that names can take.
TEST_F(BackupArchiveTest, HostileArchiveWritesNothingOutsideTheDataFolder) {
    const fs::path archive = base_ / "hostile.zip";
    const std::string script = R"(
import sys, zipfile
out, absolute = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w") as z:
    for name in ["..\\evil1.txt", "a/../../evil2.txt", "Settings\\..\\..\\evil3.txt", absolute,
                 "\\evil4.txt", "C:\\evil5.txt", "c:evil6.txt"]:
        z.writestr(zipfile.ZipInfo(name), "evil")
    z.writestr(zipfile.ZipInfo("Good.qv3"), "good")
    z.writestr(zipfile.ZipInfo("Files\\LastOpen.txt"), "..\\..\\Evil.qv3\r\n")
)";
    const std::string absolute = (base_ / "evil-absolute.txt").string();
    std::vector<std::string> args{"python3", "-c", script, archive.string(), absolute};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const auto before = Snapshot(base_);
    RestoreResult result;
    std::string error;
    ASSERT_TRUE(RestoreBackupArchive(archive.string(), data_, nullptr, &result, &error)) << error;
    auto after = Snapshot(base_);
    EXPECT_EQ(after.at("Quorvane 3/Good.qv3"), "good");
    after.erase("Quorvane 3/Good.qv3");
    EXPECT_EQ(after, before);
    EXPECT_EQ(result.refused.size(), 7u);
    EXPECT_EQ(result.lastOpenName, "Evil.qv3");
    EXPECT_EQ(FixedLastFileName(data_, result, ""), (data_ / "Evil.qv3").string());
}

TEST_F(BackupArchiveTest, ArchiveCorruptHalfWayLeavesTheOldDataUntouched) {
    Write("Quorvane 3/Data/big.dat", RandomBytes(300000, 2));
    const fs::path archive = Backup("");
    // The old data now differs from the archive's.
    Write("Quorvane 3/Auctions.qv3", "changed since");
    Write("Quorvane 3/Settings/Options.ini", "changed too");
    fs::remove(data_ / "Notes.txt");
    const auto before = Snapshot(data_);

    std::string bytes = ReadText(archive);
    const size_t middle = bytes.find("Data\\big.dat") + 150000;
    ASSERT_LT(middle, bytes.size());
    for (size_t i = middle; i < middle + 64; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;

    RestoreResult result;
    std::string error;
    EXPECT_FALSE(RestoreBackupArchive(archive.string(), data_, nullptr, &result, &error));
    EXPECT_TRUE(error == "Error reading file (Data\\big.dat)" ||
                error == "Error closing file (Data\\big.dat)")
        << error;
    EXPECT_EQ(Snapshot(data_), before);

    // A file entry where the data folder has a folder: refused before anything moves.
    const fs::path clash = base_ / "clash.zip";
    {
        ZipArchiveWriter writer;
        ASSERT_TRUE(writer.Open(clash.string()));
        ASSERT_TRUE(writer.AddText("Auctions.qv3", "from the archive"));
        ASSERT_TRUE(writer.AddText("Settings", "a file, not a folder"));
        ASSERT_TRUE(writer.Close());
    }
    EXPECT_FALSE(RestoreBackupArchive(clash.string(), data_, nullptr, &result, &error));
    EXPECT_EQ(error, "Error in create file (" + (data_ / "Settings").string() + ")!");
    EXPECT_EQ(Snapshot(data_), before);

    const fs::path notZip = Write("notzip.zip", "PK but not really");
    EXPECT_FALSE(RestoreBackupArchive(notZip.string(), data_, nullptr, &result, &error));
    EXPECT_EQ(error, "Error open restore file!");
    EXPECT_EQ(Snapshot(data_), before);
}

}  // namespace
