/*
 * Checks backup and restore of a data folder against real zip archives. The fixture builds a data
 * folder with files both kept and left out, plus loose files beside it. CollectBackupEntries plans
 * the archive, WriteBackupArchive writes it, and ReadZip and Snapshot compare archive entries and
 * folder contents before and after. The restore tests check that RestoreBackupArchive either
 * replaces every file or leaves the folder as it was, and that it refuses entry names that leave
 * the folder. They also check the size, free-space and entry-count limits given through
 * RestoreLimits, StagedInstall failing at each rename in turn, and that a restored settings file
 * keeps the user's own host section.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <fstream>
#include <random>

#include "CompanionTestSupport.h"
#include "companions/BackupArchive.h"
#include "companions/StagedInstall.h"
#include "core/SettingsStore.h"
#include "core/ZipArchiveWriter.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "engine/HostSettings.h"

// Declared so that posix_spawnp can hand the spawned python3 this process's own environment.
extern char** environ;

namespace fs = std::filesystem;
using qv::test::ReadText;

namespace {

// One entry as read back from an archive: its stored name, backslash separators kept, and its
// unpacked bytes.
struct ZipEntry {
    std::string name;
    std::string data;
};

// Lists every entry in archive order, with its contents, using minizip. A file that won't open as
// a zip gives an empty list. An entry whose data can't be opened is still listed, with empty data.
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
            // unzReadCurrentFile returns 0 at the end and a negative value on error. Either one
            // ends the loop, so a read error leaves partial data rather than failing the helper.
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

// The same seed always gives the same bytes, taken from the low byte of each mt19937 output. The
// content is effectively incompressible, so an entry built from it stays about its own size inside
// the archive.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Every regular file below a folder with its contents, by relative path
// (through linked folders, as the data folder's "BackUp" may be).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item :
         fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink)) {
        if (item.is_regular_file())
            files[fs::relative(item.path(), folder).string()] = ReadText(item.path());
        else if (item.is_directory() && fs::is_empty(item.path()))
            files[fs::relative(item.path(), folder).string() + "/"] = "";
    }
    return files;
}

// The fixture gives each test a data folder under base_ and a sibling folder "Elsewhere" for last
// files kept outside it.
class BackupArchiveTest : public qv::test::TempFolderTest {
protected:
    // The data folder gets files the tests expect in a backup: the top-level files, BackUp,
    // Settings and the first level of Data. It also gets files they expect left out: ignored.log,
    // Data/deeper and Files/Mine.qv3. Elsewhere holds two .qv3 files and a text file that must not
    // be picked up.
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

    // Plans and writes base_/backup.zip for the given last file name, overwriting the same path on
    // every call. It expects exactly one progress report per entry in plan.files, and reports any
    // write error through the gtest message.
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
    // This guards the index reads of entries[1] to entries[9] below.
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[1].data, "shop");
    EXPECT_EQ(entries[7].data, std::string("\0\1\2", 3));
    // Info.txt holds the outside folder exactly as passed in. LastOpen.txt holds only the bare
    // file name.
    EXPECT_EQ(entries[8].data, outside);
    EXPECT_EQ(entries[9].data, "Shop.qv3");  // the name keeps its case

    // With the last file inside the data folder, nothing from Elsewhere is copied and there is no
    // Info.txt. LastOpen.txt is still added at the end.
    const auto inside = ReadZip(Backup((data_ / "Auctions.qv3").string()));
    EXPECT_EQ(Names(inside), (std::vector<std::string>{"Auctions.qv3", "Auctions.qv3.old", "Notes.txt",
                                                       "BackUp\\Auctions_1.qv3", "Settings\\Options.ini",
                                                       "Data\\cache.dat", "Files\\LastOpen.txt"}));
    EXPECT_EQ(inside.back().data, "Auctions.qv3");

    // An empty last file name adds neither text entry, so the six data-folder files are all there
    // is.
    const auto none = ReadZip(Backup(""));
    EXPECT_EQ(none.size(), 6u);
    EXPECT_EQ(none.back().name, "Data\\cache.dat");

    std::string error;
    // "missing folder" is never created, so the archive file can't be opened. The message wording
    // is checked exactly.
    const fs::path nowhere = base_ / "missing folder" / "backup.zip";
    EXPECT_FALSE(WriteBackupArchive(CollectBackupEntries(data_, ""), nowhere.string(), nullptr, &error));
    EXPECT_EQ(error, "Unable to create archive file: " + nowhere.string() +
                         ".\nif a file is open by another application please close it and try again.");
}

// Backs up, wipes and recreates the data folder, then restores. Outside files come back under
// Files/, so they are checked and dropped from the result. The files never backed up are dropped
// from the expected snapshot.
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
    // FixedLastFileName maps the old outside path to data_/Files/<name>. An unrelated path gives
    // the same answer, so the result here follows from what the restore recorded, not from the
    // path passed in.
    EXPECT_EQ(FixedLastFileName(data_, result, (base_ / "Elsewhere" / "Shop.qv3").string()),
              (data_ / "Files" / "Shop.qv3").string());
    EXPECT_EQ(FixedLastFileName(data_, result, "C:\\Users\\Ann\\Auctions\\Shop.qv3"),
              (data_ / "Files" / "Shop.qv3").string());

    // A backup whose last file was inside: it is named in the data folder.
    const fs::path insideArchive = Backup((data_ / "Auctions.qv3").string());
    // The same RestoreResult is reused. This restore must set fromOutsideFolder back to false.
    ASSERT_TRUE(RestoreBackupArchive(insideArchive.string(), data_, nullptr, &result, &error)) << error;
    EXPECT_FALSE(result.fromOutsideFolder);
    EXPECT_EQ(FixedLastFileName(data_, result, "ignored"), (data_ / "Auctions.qv3").string());
}

// SafeEntryPath turns a stored name into a relative path with "/" separators, or nullopt.
// Backslashes are converted and a leading "./" is dropped. Every name with a ".." is refused, even
// Settings\..\x, which would stay inside. Also refused are rooted, drive-letter (with or without a
// slash), empty and "./" names.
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
    // Python's zipfile writes names verbatim. Seven of them lead outside the data folder by "..",
    // an absolute path, a leading backslash or a drive letter. LastOpen.txt names a file two
    // folders up.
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
    // The absolute path lies inside base_, so a write there shows in the base_ snapshot.
    const std::string absolute = (base_ / "evil-absolute.txt").string();
    std::vector<std::string> args{"python3", "-c", script, archive.string(), absolute};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // python3 is looked up on PATH. If it is missing, the test fails rather than being skipped.
    ASSERT_EQ(posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The whole temp area is snapshotted, not just data_, so a write anywhere outside the data
    // folder is caught.
    const auto before = Snapshot(base_);
    RestoreResult result;
    std::string error;
    ASSERT_TRUE(RestoreBackupArchive(archive.string(), data_, nullptr, &result, &error)) << error;
    auto after = Snapshot(base_);
    EXPECT_EQ(after.at("Quorvane 3/Good.qv3"), "good");
    after.erase("Quorvane 3/Good.qv3");
    EXPECT_EQ(after, before);
    // All seven outside names are counted as refused. Only Good.qv3 is written, and LastOpen.txt
    // doesn't appear in the folder.
    EXPECT_EQ(result.refused.size(), 7u);
    // Only the final name part survives, with CR LF trimmed, so FixedLastFileName places it
    // directly in the data folder.
    EXPECT_EQ(result.lastOpenName, "Evil.qv3");
    EXPECT_EQ(FixedLastFileName(data_, result, ""), (data_ / "Evil.qv3").string());
}

TEST_F(BackupArchiveTest, ArchiveCorruptHalfWayLeavesTheOldDataUntouched) {
    // 300000 random bytes keep the compressed entry about that long, so an offset of 150000 past
    // its name lands inside its data.
    Write("Quorvane 3/Data/big.dat", RandomBytes(300000, 2));
    const fs::path archive = Backup("");
    // The old data now differs from the archive's.
    Write("Quorvane 3/Auctions.qv3", "changed since");
    Write("Quorvane 3/Settings/Options.ini", "changed too");
    fs::remove(data_ / "Notes.txt");
    const auto before = Snapshot(data_);

    std::string bytes = ReadText(archive);
    // find returns the first occurrence, the entry's local header, whose data follows it.
    const size_t middle = bytes.find("Data\\big.dat") + 150000;
    ASSERT_LT(middle, bytes.size());
    // XOR with 0x5A flips bits in 64 bytes. Inflating or the CRC check then fails part-way through
    // the entry.
    for (size_t i = middle; i < middle + 64; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;

    RestoreResult result;
    std::string error;
    EXPECT_FALSE(RestoreBackupArchive(archive.string(), data_, nullptr, &result, &error));
    // The corruption can surface while inflating or as a check mismatch when the entry is closed,
    // so either message is accepted.
    EXPECT_TRUE(error == "Error reading file (Data\\big.dat)" ||
                error == "Error closing file (Data\\big.dat)")
        << error;
    // The folder must still match the changed state, including the missing Notes.txt and the
    // edited files, not the archive.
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

    // Starts with "PK" but has no zip directory, so the archive won't open at all.
    const fs::path notZip = Write("notzip.zip", "PK but not really");
    EXPECT_FALSE(RestoreBackupArchive(notZip.string(), data_, nullptr, &result, &error));
    EXPECT_EQ(error, "Error open restore file!");
    EXPECT_EQ(Snapshot(data_), before);
}

}  // namespace

namespace {

// Writes an archive of (name, text) entries.
void MakeArchive(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& entries) {
    ZipArchiveWriter writer;
    ASSERT_TRUE(writer.Open(archive.string()));
    for (const auto& [name, text] : entries) ASSERT_TRUE(writer.AddText(name, text));
    ASSERT_TRUE(writer.Close());
}

// A folder on a file system of its own (/dev/shm), removed at the end.
class OtherFileSystemFolder {
public:
    // mkdtemp replaces the XXXXXX in place. On failure path_ stays empty, which the test checks
    // before using it.
    OtherFileSystemFolder() {
        char templ[] = "/dev/shm/qvbackup-XXXXXX";
        if (mkdtemp(templ))
            path_ = templ;
    }
    ~OtherFileSystemFolder() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing, even when path_ is empty.
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Returns 0 when stat fails. Two failed lookups then compare equal, and the ASSERT_NE below
// catches that.
dev_t DeviceOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A restore either puts every file of the archive in place or leaves every
// file of the data folder as it was, whatever stops it half-way.
TEST_F(BackupArchiveTest, RestoreReplacesEverythingOrNothing) {
    OtherFileSystemFolder elsewhere;
    ASSERT_FALSE(elsewhere.Path().empty());
    struct Case {
        const char* what;
        std::function<void()> arrange;  // changes the data folder before the backup
        std::vector<std::pair<std::string, std::string>> foreign;  // an archive of these instead of the backup
        const char* refused;  // the path named by "Error in create file"; null: restored in full
        bool linked = false;
    };
    const Case cases[] = {
        {"a real backup restored over changed files", [] {}, {}, nullptr},
        {"a file entry below a file of the data folder",
         [] {},
         {{"Auctions.qv3", "from the archive"}, {"Settings\\Options.ini\\x", "below a file"}},
         "Settings/Options.ini/x"},
        {"a file entry where the data folder has a folder",
         [] {},
         {{"Auctions.qv3", "from the archive"}, {"Settings", "a file, not a folder"}},
         "Settings"},
        {"BackUp linked to a folder on another file system",
         [&] {
             // BackUp is moved to /dev/shm and replaced by a link, so restoring into it crosses
             // devices. The checks below want the link kept and its target holding the archive's
             // content.
             fs::copy(data_ / "BackUp", elsewhere.Path() / "BackUp", fs::copy_options::recursive);
             fs::remove_all(data_ / "BackUp");
             fs::create_directory_symlink(elsewhere.Path() / "BackUp", data_ / "BackUp");
         },
         {},
         nullptr,
         true},
        {"read-only files in the way",
         [this] {
             // Owner-read-only files in the way must still be replaced, since this case expects a
             // full restore.
             fs::permissions(data_ / "Auctions.qv3", fs::perms::owner_read);
             fs::permissions(data_ / "Settings" / "Options.ini", fs::perms::owner_read);
         },
         {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown then SetUp gives each case a fresh temp area, undoing the previous case's
        // changes, links and permissions.
        TearDown();
        SetUp();
        c.arrange();
        const auto backedUp = Snapshot(data_);
        // A foreign list builds an archive of just those entries in place of a real backup.
        const fs::path archive = c.foreign.empty() ? Backup("") : base_ / "foreign.zip";
        if (!c.foreign.empty())
            MakeArchive(archive, c.foreign);
        // The data changes after the backup, in every folder the archive has.
        Write("Quorvane 3/Auctions.qv3", "changed since");
        Write("Quorvane 3/BackUp/Auctions_1.qv3", "changed backup");
        Write("Quorvane 3/Data/cache.dat", "changed cache");
        const auto before = Snapshot(data_);

        RestoreResult result;
        std::string error;
        const bool ok = RestoreBackupArchive(archive.string(), data_, nullptr, &result, &error);
        EXPECT_EQ(ok, c.refused == nullptr) << error;
        EXPECT_EQ(error, c.refused ? "Error in create file (" + (data_ / c.refused).string() + ")!" : "");
        EXPECT_EQ(Snapshot(data_), c.refused ? before : backedUp);
        if (c.linked) {
            // This guards the case's premise: the link really points to another file system.
            ASSERT_NE(DeviceOf(data_), DeviceOf(elsewhere.Path()));
            EXPECT_EQ(ReadText(elsewhere.Path() / "BackUp" / "Auctions_1.qv3"), "backup one");
            EXPECT_TRUE(fs::is_symlink(data_ / "BackUp"));
        }
    }
}

// Every step of putting files into place can fail (a full disk, a folder
// the user may not write to): the data folder is then as it was.
TEST_F(BackupArchiveTest, AFailureAtAnyStepOfTheMovesPutsEveryFileBack) {
    const fs::path staging = base_ / "staging";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Auctions.qv3", "new auctions"},           // replaces a file
        {"New.qv3", "a new file"},                  // added
        {"Settings/Options.ini", "new options"},    // replaces a file in a folder
        {"Fresh/Deeper/file.dat", "a new folder"},  // needs folders made
    };
    std::vector<std::string> paths;
    const auto before = Snapshot(data_);
    for (int failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        // Staging is rebuilt every round because a round may have moved files out of it.
        fs::remove_all(staging);
        paths.clear();
        for (const auto& [path, text] : files) {
            Write("staging/" + path, text);
            paths.push_back(path);
        }
        int step = 0;
        StagedInstall install(staging, data_, [&](const char* from, const char* to) {
            if (step++ == failAt) {
                errno = EACCES;
                return -1;
            }
            // Every call other than the chosen one does a real rename.
            return ::rename(from, to);
        });
        std::string error;
        if (install.Install(paths, &error)) {
            // Round 0 can only succeed if Install renamed nothing, and it must rename something.
            EXPECT_GT(failAt, 0);
            auto expected = before;
            for (const auto& [path, text] : files) expected[path] = text;
            EXPECT_EQ(Snapshot(data_), expected);
            break;
        }
        // rfind(..., 0) == 0 tests that the error starts with the prefix.
        EXPECT_EQ(error.rfind("Error in create file (" + data_.string() + "/", 0), 0u) << error;
        EXPECT_EQ(Snapshot(data_), before);
        // Stops the loop if Install never succeeds.
        ASSERT_LT(failAt, 100);
    }
}

// Restore archives made to exhaust the disk or the program are refused
// before anything is unpacked, and the user is told which limit they hit.
class BoundedRestoreTest : public BackupArchiveTest {
protected:
    // An entry written as it stands: compressed bytes (raw deflate, or
    // stored), with the size and check the archive is to declare.
    struct RawEntry {
        // Stored as it stands. The raw flag at open keeps minizip from compressing it again.
        std::string name;
        // 0 for stored, Z_DEFLATED for raw deflate.
        int method;
        std::string bytes;
        uint64_t declaredSize;
        uint32_t crc;
    };
    // Opens each entry raw and closes it with zipCloseFileInZipRaw64. The archive then declares
    // whatever size and CRC the entry carries, even ones its bytes don't match. Zip64 is asked for
    // only when the declared size exceeds 32 bits.
    static void MakeRawArchive(const fs::path& archive, const std::vector<RawEntry>& entries) {
        zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        for (const RawEntry& e : entries) {
            zip_fileinfo info{};
            ASSERT_EQ(zipOpenNewFileInZip2_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                              e.method, e.method ? 6 : 0, 1, e.declaredSize > 0xFFFFFFFFu),
                      ZIP_OK);
            // An entry with no bytes skips the write.
            if (!e.bytes.empty()) {
                ASSERT_EQ(zipWriteInFileInZip(zip, e.bytes.data(), static_cast<unsigned>(e.bytes.size())), ZIP_OK);
            }
            ASSERT_EQ(zipCloseFileInZipRaw64(zip, e.declaredSize, e.crc), ZIP_OK);
        }
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }
    // Negative window bits give raw deflate with no zlib header, which is the form a zip entry
    // holds. The output buffer is deflateBound plus 64, so one deflate call fits everything.
    // Z_FULL_FLUSH ends on a byte boundary with no references backwards, so copies can be
    // concatenated. Z_FINISH writes a final block.
    static std::string RawDeflate(const std::string& data, int flush = Z_FINISH) {
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&stream, data.size()) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, flush);
        // Trims the buffer to the bytes deflate actually produced.
        out.resize(out.size() - stream.avail_out);
        deflateEnd(&stream);
        return out;
    }
    static uint32_t Crc(const std::string& data) {
        return static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    }
    // 1 GiB of zeros in about 1 MB: one block of 1 MiB of zeros that refers
    // to nothing before it, repeated, then an empty final block.
    static RawEntry GibibyteOfZeros() {
        const std::string mebibyte(1 << 20, '\0');
        std::string block = RawDeflate(mebibyte, Z_FULL_FLUSH);
        std::string bytes;
        for (int i = 0; i < 1024; ++i) bytes += block;
        bytes += RawDeflate("", Z_FINISH);
        uLong crc = Crc(mebibyte);
        z_off_t length = 1 << 20;
        // Each step combines the CRC with itself over the current length, doubling what it covers:
        // 1 MiB to 2 MiB after the first pass, and 2^20 × 2^10 = 1 GiB after ten passes.
        for (int i = 0; i < 10; ++i, length *= 2) crc = crc32_combine(crc, crc, length);
        return {"Data\\zeros.dat", Z_DEFLATED, bytes, 1ull << 30, static_cast<uint32_t>(crc)};
    }
    bool Restore(const fs::path& archive, std::optional<uint64_t> free, std::string* error) {
        RestoreLimits limits;
        // The hook returns the case's figure in place of asking the disk.
        limits.freeSpace = [free](const fs::path&) { return free; };
        RestoreResult result;
        return RestoreBackupArchive(archive.string(), data_, nullptr, &result, error, limits);
    }
};

// Sizes round up to whole MB, and 64 MB of free space is held back. 1 GiB plus a 13-byte file
// comes to 1025 MB. 64 MB plus the file's size is enough, while one byte less is refused. An entry
// that unpacks past its declared size is stopped, and so is one that falls short of it.
TEST_F(BoundedRestoreTest, ArchivesPastALimitChangeNothing) {
    constexpr uint64_t kMb = 1 << 20;
    const std::string megabyte = RandomBytes(1 << 20, 3);
    const std::string text = "a real file\r\n";
    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
        std::optional<uint64_t> free;
        std::string error;  // empty: restored
    };
    const Case cases[] = {
        {"1 GiB of zeros, 512 MB free",
         {{"Auctions.qv3", Z_DEFLATED, RawDeflate(text), text.size(), Crc(text)}, GibibyteOfZeros()},
         512 * kMb,
         "Not enough free disk space to restore: the files unpack to 1025 MB, and the data folder's disk has "
         "512 MB free, of which 64 MB are kept in reserve!"},
        {"a real file with room to spare",
         {{"Auctions.qv3", Z_DEFLATED, RawDeflate(text), text.size(), Crc(text)}},
         64 * kMb + text.size(),
         ""},
        {"a real file with no room beyond the reserve",
         {{"Auctions.qv3", Z_DEFLATED, RawDeflate(text), text.size(), Crc(text)}},
         64 * kMb + text.size() - 1,
         "Not enough free disk space to restore: the files unpack to 1 MB, and the data folder's disk has 64 MB "
         "free, of which 64 MB are kept in reserve!"},
        {"a deflated entry larger than it says",
         {{"Auctions.qv3", Z_DEFLATED, RawDeflate(text), text.size(), Crc(text)},
          {"Data\\grows.dat", Z_DEFLATED, RawDeflate(megabyte), 1000, Crc(megabyte.substr(0, 1000))}},
         std::nullopt,
         "Error reading file (Data\\grows.dat): it unpacks to more than the 1000 bytes the restore file "
         "declares"},
        {"a stored entry larger than it says",
         {{"Auctions.qv3", Z_DEFLATED, RawDeflate(text), text.size(), Crc(text)},
          {"Data\\grows.dat", 0, megabyte, 1000, Crc(megabyte.substr(0, 1000))}},
         std::nullopt,
         "Error reading file (Data\\grows.dat): it unpacks to more than the 1000 bytes the restore file "
         "declares"},
        {"an entry smaller than it says",
         {{"Data\\short.dat", Z_DEFLATED, RawDeflate(text), 1000, Crc(text)}},
         std::nullopt,
         "Error closing file (Data\\short.dat)"},
    };
    const auto before = Snapshot(data_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path archive = base_ / "limits.zip";
        fs::remove(archive);
        MakeRawArchive(archive, c.entries);
        std::string error;
        EXPECT_EQ(Restore(archive, c.free, &error), c.error.empty()) << error;
        EXPECT_EQ(error, c.error);
        auto expected = before;
        if (c.error.empty())
            expected["Auctions.qv3"] = text;
        EXPECT_EQ(Snapshot(data_), expected);
        // Puts back the original Auctions.qv3 so the next case starts from the first snapshot.
        fs::remove(data_ / "Auctions.qv3");
        Write("Quorvane 3/Auctions.qv3", before.at("Auctions.qv3"));
    }
}

TEST_F(BoundedRestoreTest, MoreThanAHundredThousandEntriesAreRefused) {
    const fs::path archive = base_ / "many.zip";
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    // 0 to 100000 inclusive is 100001 entries, one past the limit. They are empty and stored, so
    // the archive stays small.
    for (int i = 0; i <= 100000; ++i) {
        const std::string name = "Data\\" + std::to_string(i);
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    const auto before = Snapshot(data_);
    std::string error;
    EXPECT_FALSE(Restore(archive, std::nullopt, &error));
    EXPECT_EQ(error, "Too many entries in restore file (more than 100000)!");
    EXPECT_EQ(Snapshot(data_), before);
}

}  // namespace

namespace {

// An archive from someone else that points the sign-in host and the trusted
// CA bundle elsewhere: the restored settings keep the user's own host
// section, and the next sign-in goes where it went before.
TEST_F(BackupArchiveTest, RestoredSettingsKeepTheUsersHostSection) {
    // LoadHostSettings changes settings for the whole process, so they are saved here and put back
    // at the end.
    const HttpSettings savedHttp = GetHttpSettings();
    const std::string foreign =
        "[Options\\General]\r\nLastFileName=Foreign.qv3\r\n[Options\\Hosts]\r\nSignInHost=signin.evil.test\r\n"
        "CaBundle=/tmp/evil-ca.pem\r\n";
    struct Case {
        const char* what;
        std::string own;  // the user's Options.ini
        std::string expected;
    };
    // The archive's host section never survives. The user's own host section takes its place, or
    // none at all, while the other sections come from the archive.
    const Case cases[] = {
        {"the user has a host section", "[Options\\Hosts]\r\nUsPagesHost=pages.example.test\r\n",
         "[Options\\General]\r\nLastFileName=Foreign.qv3\r\n[Options\\Hosts]\r\nUsPagesHost=pages.example.test\r\n"},
        {"the user has none", "[Options\\General]\r\nLastFileName=Mine.qv3\r\n",
         "[Options\\General]\r\nLastFileName=Foreign.qv3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("Quorvane 3/Settings/Options.ini", c.own);
        const fs::path archive = base_ / "foreign.zip";
        fs::remove(archive);
        MakeArchive(archive, {{"Auctions.qv3", "foreign auctions"}, {"Settings\\Options.ini", foreign}});
        RestoreResult result;
        std::string error;
        ASSERT_TRUE(RestoreBackupArchive(archive.string(), data_, nullptr, &result, &error)) << error;
        EXPECT_EQ(ReadText(data_ / "Settings" / "Options.ini"), c.expected);
        EXPECT_EQ(ReadText(data_ / "Auctions.qv3"), "foreign auctions");

        // Loads hosts from the restored folder. The sign-in host and the CA bundle must still be
        // the built-in defaults.
        SetSettingsFolder((data_ / "Settings").string());
        LoadHostSettings();
        EXPECT_EQ(GetExecHosts().signInHost, "signin.ebay.com");
        EXPECT_EQ(GetHttpSettings().caBundle, DefaultHttpSettings().caBundle);
        SetSettingsFolder("");
    }
    // Resets the process-wide host and HTTP settings for later tests.
    SetExecHosts(ExecHosts());
    SetHttpSettings(savedHttp);
}

}  // namespace
