/*
 * Drives CUserFile through loads and saves of data files: byte-for-byte round trips, the older
 * .qvf format read and written back as current, per-field size limits, damaged and short lines,
 * and saves cut across by other saves, File > Open, a restore or a kill. Tests build files from
 * the fixture data by splitting it into lines and replacing fields found by counting TABs, then
 * compare the saved bytes or reload them with a second CUserFile. SetBeforeWriteHook runs after a
 * save has taken its text and before it writes, which is where the races are staged.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "DataFileFixture.h"
#include "core/BackUpFile.h"
#include "core/DataFileFormat.h"

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

namespace {

// Splits into lines that keep their line ends, so the pieces join back to the exact bytes.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        if (nl == std::string::npos)
            nl = bytes.size() - 1;
        lines.push_back(bytes.substr(start, nl + 1 - start));
        start = nl + 1;
    }
    return lines;
}

// Every line ends in CR CR LF and every record line has 52 TABs.
void ExpectCurrentLayout(const std::string& bytes, int records) {
    auto lines = Lines(bytes);
    ASSERT_GE(lines.size(), static_cast<size_t>(records + 2));
    EXPECT_EQ(lines[0], "<!QuorvaneHeader!>\r\r\n");
    for (const auto& l : lines) {
        ASSERT_GE(l.size(), 3u);
        EXPECT_EQ(l.substr(l.size() - 3), "\r\r\n") << l;
    }
    for (int i = 1; i <= records; ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 52) << lines[i];
    // rfind from position 0 tests that the line after the records starts with the group marker.
    EXPECT_EQ(lines[records + 1].rfind("<!BeginQuorvaneGroup!>", 0), 0u);
}

CAuctionItem* MakeAuction(const char* number, const char* title) {
    auto* a = new CAuctionItem(false);
    a->SetItemNumber(number);
    a->SetTitle(title);
    // A fixed time added keeps the saved bytes the same from run to run.
    a->timeAdded = CTime(1700000000);
    return a;
}

}  // namespace

TEST_F(DataFileTest, CurrentFileLoadsAndSavesBackByteForByte) {
    fs::copy_file(Data("current.qv3"), Folder() / "Mine.qv3");
    file->SetFileName((Folder() / "Mine.qv3").string());
    // One load hands the store one reloaded list; the title's TAB and the notes' CR LF come back
    // inside their fields, so the file cannot hold them as plain separators.
    ASSERT_EQ(file->Load(false, true), 0);
    EXPECT_EQ(file->Format(), kDataFileFormatCurrent);
    EXPECT_EQ(store.reloads, 1);
    ASSERT_EQ(store.main.GetSize(), 2);
    ASSERT_EQ(store.deleted.GetSize(), 1);
    ASSERT_EQ(groups.GetSize(), 2);
    EXPECT_EQ(file->groupSection, 3);

    CAuctionItem* a = store.Main(0);
    EXPECT_STREQ(a->title, "Vintage\tcamera");
    EXPECT_STREQ(a->Extras().subtitle, "");
    EXPECT_STREQ(a->Extras().notes, "line1\r\nline2");
    EXPECT_STREQ(a->Extras().snipePassword, "secret");
    EXPECT_STREQ(a->snipeAccount, "MyUser");
    EXPECT_EQ(a->endTime.GetTime(), 2240611200);  // after 2038
    EXPECT_EQ(a->maxBid, 2500);
    EXPECT_EQ(a->pendingAlert, 0);
    EXPECT_STREQ(store.Main(1)->Extras().snipePassword, "");
    EXPECT_STREQ(store.Deleted(0)->itemNumber, "323456789012");
    EXPECT_STREQ(groups.GetGroupAt(0)->name.c_str(), "Cameras");
    EXPECT_EQ(groups.GetGroupAt(1)->colour, 255);

    file->SetFileName((Folder() / "Copy.qv3").string());
    ASSERT_EQ(file->Save(false, false), 0);
    // Saving under another name must give the fixture's exact bytes.
    EXPECT_EQ(ReadBytes(Folder() / "Copy.qv3"), ReadBytes(Data("current.qv3")));
}

// Texts of every length a field can hold, as the file has them (escapes
// included), come back byte for byte; texts longer than their field come back
// cut to it without splitting a character.
TEST_F(DataFileTest, TextsOfEveryLengthSaveBackByteForByte) {
    const auto lines = Lines(ReadBytes(Data("current.qv3")));
    // Replaces field number index, counted from 0 by TABs, with text and leaves the rest of the
    // line as it was.
    const auto withFields = [](std::string line, const std::vector<std::pair<int, std::string>>& fields) {
        for (const auto& [index, text] : fields) {
            size_t at = 0;
            for (int i = 0; i < index; ++i) at = line.find('\t', at) + 1;
            line.replace(at, line.find('\t', at) - at, text);
        }
        return line;
    };
    const std::string e = "\xC3\xA9";  // two bytes
    std::string sun256;  // 256 characters of three bytes
    for (int i = 0; i < 256; ++i) sun256 += "\xE6\x97\xA5";
    struct Case {
        int field;
        std::string stored;
        std::string saved;
    };
    // 510 t's plus a two-byte character make 512 bytes; keeping 511 would split the character, so
    // the field is cut to 510.
    const Case cases[] = {
        {5, std::string(15, 't'), std::string(15, 't')},
        {5, std::string(16, 't'), std::string(16, 't')},
        {5, std::string(511, 't'), std::string(511, 't')},
        {5, std::string(510, 't') + e, std::string(510, 't')},
        {5, std::string(600, 't'), std::string(511, 't')},
        {6, "boxed!@&with!~&strap", "boxed!@&with!~&strap"},
        {6, std::string(14, 's') + e, std::string(14, 's') + e},
        {15, std::string(13, 'v') + e + "!@&", std::string(13, 'v') + e + "!@&"},
        {19, std::string(15, 'l'), std::string(15, 'l')},
        {24, std::string(15, 'n'), std::string(15, 'n')},
        {24, "*", "*"},
        // 256 characters of three bytes each, and the most the notes hold.
        {24, sun256, sun256},
        {24, std::string(1536, 'n'), std::string(1536, 'n')},
        {24, std::string(1600, 'n'), std::string(1536, 'n')},
        {33, std::string(127, 'u'), std::string(127, 'u')},
        {37, "223456789012", "223456789012"},
        {37, std::string(40, '9'), std::string(31, '9')},
        {50, std::string(19, '7'), std::string(19, '7')},
        {50, std::string(20, '7'), std::string(19, '7')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "field " << c.field << ", " << c.stored.size() << " bytes");
        const std::string groupLines = lines[4] + lines[5] + lines[6];
        WriteBytes(Folder() / "Texts.qv3", lines[0] + withFields(lines[1], {{c.field, c.stored}}) + groupLines);
        // Each round starts with no groups.
        groups.Clear();
        file->SetFileName((Folder() / "Texts.qv3").string());
        ASSERT_EQ(file->Load(false, false), 0);
        ASSERT_EQ(store.main.GetSize(), 1);
        file->SetFileName((Folder() / "Saved.qv3").string());
        ASSERT_EQ(file->Save(true, false), 0);
        EXPECT_EQ(ReadBytes(Folder() / "Saved.qv3"), lines[0] + withFields(lines[1], {{c.field, c.saved}}) + groupLines);
    }
}

TEST_F(DataFileTest, ReadingAFileAgainReplacesTheGroupsInsteadOfAddingThem) {
    fs::copy_file(Data("current.qv3"), Folder() / "Quorvane.qv3");
    file->SetFileName((Folder() / "Quorvane.qv3").string());
    ASSERT_EQ(file->Load(false, false), 0);
    std::vector<std::pair<int, std::string>> first;
    for (int i = 0; i < groups.GetSize(); ++i) first.emplace_back(groups.GetGroupAt(i)->id, groups.GetGroupAt(i)->name);
    ASSERT_FALSE(first.empty());
    // As when a backup is restored into the running program.
    ASSERT_EQ(file->Load(false, false), 0);
    std::vector<std::pair<int, std::string>> second;
    for (int i = 0; i < groups.GetSize(); ++i) second.emplace_back(groups.GetGroupAt(i)->id, groups.GetGroupAt(i)->name);
    // Ids and names match the first load, so the second load replaced the groups.
    EXPECT_EQ(second, first);
}

TEST_F(DataFileTest, LegacyFileIsReadInItsOwnOrderAndWrittenBackAsCurrent) {
    fs::copy_file(Data("legacy.qvf"), Folder() / "Quorvane.qvf");
    file->SetFileName((Folder() / "Quorvane.qvf").string());
    ASSERT_EQ(file->Load(false, false), 0);
    EXPECT_EQ(file->Format(), 0);
    ASSERT_EQ(store.main.GetSize(), 1);
    CAuctionItem* a = store.Main(0);
    EXPECT_STREQ(a->title, "Old\tradio");
    EXPECT_EQ(a->currentPrice, 1234);
    EXPECT_EQ(a->maxBid, 2050);
    EXPECT_EQ(a->sellerPositiveFeedback, 9950);
    EXPECT_EQ(a->shippingCost, 499);
    EXPECT_EQ(a->listingKind, 1);
    EXPECT_EQ(a->itemFlags, 0x40 | 0x200 | 0x1 | 0x2);
    EXPECT_STREQ(a->highBidder, "top_bidder");
    EXPECT_STREQ(a->Extras().snipePassword, "secret");
    EXPECT_STREQ(a->location, "Berlin");
    EXPECT_EQ(a->siteCode, 1);
    EXPECT_EQ(a->timeAdded.GetTime(), 1690000000);

    // Saving a .qvf writes a .qv3 beside it, makes that the file's path and the last file name in
    // the settings, and switches the format to current.
    ASSERT_EQ(file->Save(false, false), 0);
    const fs::path current = Folder() / "Quorvane.qv3";
    EXPECT_EQ(file->GetPath(), current.string());
    std::string last;
    ReadSettingString(last, "Options\\General", "LastFileName", "");
    EXPECT_EQ(last, current.string());
    ExpectCurrentLayout(ReadBytes(current), 1);
    EXPECT_EQ(file->Format(), kDataFileFormatCurrent);
}

TEST_F(DataFileTest, FieldEdgeCasesReadAsTheFormatSays) {
    const std::string alerts(107, '0');
    std::string line = "523456789012\t1\t1\t1\t0\t*\t*\t0\t0\t25\t";
    // A title of "*" is the empty text; a currency row outside 0-21 is row 0.
    CAuctionItem a(false);
    ParseAuctionLine(line, a);
    EXPECT_STREQ(a.title, "");
    EXPECT_EQ(a.currencyId, 0);
    EXPECT_EQ(a.endTime, AuctionFarTime());  // missing trailing fields keep their defaults

    struct {
        const char* line;
        int interval;
    } cases[] = {{"4\t0\tG\t30\t-1\t", 60}, {"5\t0\tG\t0\t-1\t", 0}, {"6\t0\tG\t-1\t-1\t", -1}};
    // A refresh interval of 30 in the file reads as 60, while 0 and -1 read as they are.
    for (const auto& c : cases) {
        CQVArray list(true);
        ASSERT_TRUE(ReadGroupLine(c.line, list));
        EXPECT_EQ(static_cast<CGroupItem*>(list.GetAt(0))->refreshInterval, c.interval) << c.line;
    }

    // Group names with separators or nothing at all keep the group line's fields in place.
    CGroupItem g(7, "two\twords", -1);
    g.refreshInterval = 120;
    std::string out;
    // Both groups are appended to out, one line each, then read back line by line.
    FormatGroupLine(out, g);
    CGroupItem empty(8, "", -1);
    empty.refreshInterval = 90;
    FormatGroupLine(out, empty);
    CQVArray list(true);
    for (const auto& l : Lines(out)) ASSERT_TRUE(ReadGroupLine(l, list));
    // The TAB in the name comes back as a blank, so the fields after it stay in place.
    EXPECT_EQ(static_cast<CGroupItem*>(list.GetAt(0))->name, "two words");
    EXPECT_EQ(static_cast<CGroupItem*>(list.GetAt(0))->refreshInterval, 120);
    EXPECT_EQ(static_cast<CGroupItem*>(list.GetAt(1))->name, "");
    EXPECT_EQ(static_cast<CGroupItem*>(list.GetAt(1))->refreshInterval, 90);
}

TEST_F(DataFileTest, PasswordsSharedByManyAuctionsAreStoredAsEachAloneWouldBe) {
    // The stored forms of "secret" and of no password, as the fixture file holds them.
    const std::string kSecret = "617C7AB6EFD3045C", kNone = "CDDB5A06DEA172B8";
    const char* passwords[] = {"secret", "", "secret", "other", "secret", ""};
    for (int i = 0; i < 6; ++i) {
        CAuctionItem* a = MakeAuction(("90345678901" + std::to_string(i)).c_str(), "Wow! 100% !@ mint");
        a->SetSnipeUser("MyUser", false);
        CopyFieldText(a->EditExtras().snipePassword, kNameSize, passwords[i]);
        store.main.Add(a);
    }
    file->SetFileName((Folder() / "Shared.qv3").string());
    ASSERT_EQ(file->Save(true, false), 0);
    const std::string first = ReadBytes(Folder() / "Shared.qv3");
    const auto lines = Lines(first);
    ASSERT_GE(lines.size(), 7u);
    auto storedPassword = [](const std::string& line) {
        size_t at = 0;
        // The password is field 34: skip 34 TABs and take the text up to the next one.
        for (int tabs = 0; tabs < 34; ++tabs) at = line.find('\t', at) + 1;
        return line.substr(at, line.find('\t', at) - at);
    };
    // Every auction with "secret" gets the same stored text and both empty passwords the same
    // other text; lines[4] is the auction with "other".
    for (int i : {0, 2, 4}) EXPECT_EQ(kSecret, storedPassword(lines[i + 1]));
    for (int i : {1, 5}) EXPECT_EQ(kNone, storedPassword(lines[i + 1]));
    EXPECT_NE(kSecret, storedPassword(lines[4]));

    // Read back: every auction has its own password again.
    store.RemoveAllItems(true);
    // The list was emptied first, so this load alone fills it.
    ASSERT_EQ(file->Load(false, false), 0);
    ASSERT_EQ(store.main.GetSize(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(passwords[i], store.Main(i)->Extras().snipePassword) << i;
    // The title with !, % and !@ comes back unchanged.
    EXPECT_STREQ("Wow! 100% !@ mint", store.Main(3)->title);
}

TEST_F(DataFileTest, SaveReportsNothingToDoAndFailuresHonestly) {
    file->SetFileName((Folder() / "Quiet.qv3").string());
    // An empty list with nothing changed gives 1, nothing to do, and no file is made.
    EXPECT_EQ(file->Save(false, false), 1);
    EXPECT_FALSE(fs::exists(Folder() / "Quiet.qv3"));

    store.main.Add(MakeAuction("623456789012", "kept"));
    file->SetFileName((root / "no-such-folder" / "Lost.qv3").string());
    EXPECT_EQ(file->Save(true, false), kDataFileResultFailed);
    // The failed save leaves the data marked as needing a save and writes a log line.
    EXPECT_TRUE(file->NeedsSave());
    ASSERT_FALSE(log.empty());
}

TEST_F(DataFileTest, OneBadRecordNoLongerStopsLaterSaves) {
    file->SetFileName((Folder() / "Bad.qv3").string());
    store.main.Add(MakeAuction("723456789012", "first"));
    ASSERT_EQ(file->Save(true, false), 0);
    // A record with item number "0" is left out of the file; the save still returns 0 and writes
    // the other two.
    store.main.Add(MakeAuction("0", "broken"));
    store.main.Add(MakeAuction("823456789012", "second"));
    ASSERT_EQ(file->Save(true, false), 0);

    std::string saved = ReadBytes(Folder() / "Bad.qv3");
    EXPECT_NE(saved.find("823456789012"), std::string::npos);
    EXPECT_EQ(saved.find("\nbroken"), std::string::npos);
    ExpectCurrentLayout(saved, 2);
    EXPECT_EQ(saved.find("\tbroken\t"), std::string::npos);
    // The record left out is kept, whole, after the lines that were saved.
    const std::string kept = ReadBytes(Folder() / "Temp" / "cor_Bad.qv3");
    const size_t brokenLine = kept.find("\n0\t");
    ASSERT_NE(brokenLine, std::string::npos);
    EXPECT_NE(kept.find("\tbroken\t", brokenLine), std::string::npos);
    EXPECT_EQ(kept.substr(kept.size() - 3), "\r\r\n");
    EXPECT_LT(kept.find("823456789012"), brokenLine);
    // Records are counted from 0, so record 1 of 3 is the broken one.
    EXPECT_NE(std::find(log.begin(), log.end(), "save failed rec 1 of 3"), log.end());
    const std::string written = "data file Bad.qv3 was written without 1 record(s); they are kept in " +
                                (Folder() / "Temp" / "cor_Bad.qv3").string();
    EXPECT_NE(std::find(log.begin(), log.end(), written), log.end());
    // The file that held one record more was kept before it was replaced.
    CQVArray backups(true);
    EXPECT_EQ(file->ListBackUps(backups, false, false), 1);
}

// Two saves on different threads: one takes its text, and before it writes,
// another takes a newer text and writes it. The older text must not replace
// the newer file (the auction added in between would be lost until the next save).
TEST_F(DataFileTest, AnOlderSaveNeverWritesOverANewerOne) {
    file->SetFileName((Folder() / "Order.qv3").string());
    store.main.Add(MakeAuction("923456789012", "first"));
    int laterSave = -1;
    // The hook runs after the outer save has taken its text; it adds an auction and saves again on
    // the same thread, so the newer save finishes first.
    file->SetBeforeWriteHook([&] {
        store.main.Add(MakeAuction("923456789013", "added meanwhile"));
        laterSave = file->Save(true, false);
    });
    EXPECT_EQ(file->Save(true, false), 0);
    EXPECT_EQ(laterSave, 0);
    const std::string saved = ReadBytes(Folder() / "Order.qv3");
    EXPECT_NE(saved.find("923456789012"), std::string::npos);
    EXPECT_NE(saved.find("923456789013"), std::string::npos) << "the newer save's file was replaced by the older";

    // Saves in turn still write each time.
    store.main.Add(MakeAuction("923456789014", "third"));
    EXPECT_EQ(file->Save(true, false), 0);
    EXPECT_NE(ReadBytes(Folder() / "Order.qv3").find("923456789014"), std::string::npos);
}

// A save takes the text of data file A; before it writes, File > Open makes
// B the data file. The text is A's: it never reaches B, and B's own list is
// what the next save writes there.
TEST_F(DataFileTest, ASaveTakenBeforeFileOpenNeverWritesIntoTheOpenedFile) {
    const fs::path a = Folder() / "A.qv3";
    const fs::path b = Folder() / "B.qv3";
    const std::string bBytes = ReadBytes(Data("current.qv3"));
    WriteBytes(b, bBytes);
    file->SetFileName(a.string());
    store.main.Add(MakeAuction("923456789021", "only in A"));
    ASSERT_EQ(file->Save(true, false), 0);

    store.main.Add(MakeAuction("923456789022", "added to A before the switch"));
    int opened = -1;
    // Opening B inside the hook switches the file while the outer save still holds A's text.
    file->SetBeforeWriteHook([&] { opened = file->OpenFile(b.string()); });
    EXPECT_EQ(file->Save(true, false), 0);
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(file->GetPath(), b.string());
    EXPECT_TRUE(ReadBytes(b) == bBytes) << "A's text was written into B";

    ASSERT_EQ(file->Save(true, false), 0);
    const std::string saved = ReadBytes(b);
    // 123456789012 is from B's own list; "92345678902" is the prefix of both of A's auctions, so
    // neither may be in B.
    EXPECT_NE(saved.find("123456789012"), std::string::npos);
    EXPECT_EQ(saved.find("92345678902"), std::string::npos) << saved;
}

// The engine's save takes the text of the data file; before it writes, the
// window restores a backup, and the save writes while the backup is being
// read. The backup file is never written; the data file keeps its name and
// gets the restored list at the next save.
TEST_F(DataFileTest, ASaveDuringARestoreNeverWritesTheBackup) {
    const fs::path data = Folder() / "A.qv3";
    const fs::path backup = Folder() / "BackUp" / "A_restored.qv3";
    fs::create_directories(backup.parent_path());
    const std::string backupBytes = ReadBytes(Data("current.qv3"));
    WriteBytes(backup, backupBytes);
    file->SetFileName(data.string());
    store.main.Add(MakeAuction("923456789031", "A's auction"));

    std::mutex m;
    std::condition_variable changed;
    bool taken = false, go = false, written = false;
    // signal and await pass flags between the threads under one mutex; await gives up after 10
    // seconds and returns false, so a save stuck waiting becomes a failed assertion instead of a
    // hang.
    const auto signal = [&](bool& flag) {
        std::lock_guard lock(m);
        flag = true;
        changed.notify_all();
    };
    const auto await = [&](bool& flag) {
        std::unique_lock lock(m);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return flag; });
    };
    // The engine's save stops between taking its text and writing until go is set.
    file->SetBeforeWriteHook([&] {
        signal(taken);
        await(go);
    });
    int engineSave = -1;
    std::thread engine([&] {
        engineSave = file->Save(true, false);
        signal(written);
    });
    ASSERT_TRUE(await(taken));
    bool writtenDuringRestore = false;
    // When the restore hands its list to the store, the save is let go and the restore waits for
    // it to finish writing.
    store.onReload = [&] {
        signal(go);
        writtenDuringRestore = await(written);
    };
    const int restored = file->RestoreBackUp(backup.string());
    store.onReload = nullptr;
    // go is set again in case onReload never ran, so the engine thread is not left waiting.
    signal(go);
    engine.join();
    EXPECT_EQ(restored, 0);
    EXPECT_TRUE(writtenDuringRestore) << "the engine's save waited for the restore";
    EXPECT_EQ(engineSave, 0);
    EXPECT_TRUE(ReadBytes(backup) == backupBytes) << "the backup file was written";
    EXPECT_EQ(file->GetPath(), data.string());

    ASSERT_EQ(file->Save(true, false), 0);
    const std::string saved = ReadBytes(data);
    EXPECT_NE(saved.find("123456789012"), std::string::npos)
        << "the restored list is saved into the data file";
    EXPECT_TRUE(ReadBytes(backup) == backupBytes);
}

TEST_F(DataFileTest, DamagedFileLoadsEveryValidRecordAndIsBackedUpBeforeReplacement) {
    std::string good = ReadBytes(Data("current.qv3"));
    auto lines = Lines(good);
    // The 16-byte length keeps the NUL inside the garbage line, 2u << 20 makes a line of 2,097,152
    // x's, and the last group line is cut after 20 bytes.
    std::string damaged = lines[0] + lines[1] + std::string("\x01\x02\xff garbage\t\t\x00\x7f", 16) + "\n" +
                          std::string(2u << 20, 'x') + "\n" + lines[2] + lines[3] + lines[4] +
                          lines[5].substr(0, 20);  // cut inside a group line
    WriteBytes(Folder() / "Damaged.qv3", damaged);
    file->SetFileName((Folder() / "Damaged.qv3").string());
    ASSERT_EQ(file->Load(false, false), 0);
    EXPECT_EQ(store.main.GetSize(), 2);
    EXPECT_EQ(store.deleted.GetSize(), 1);
    // Two lines are dropped and logged while the records around them still load.
    EXPECT_EQ(file->DroppedCount(), 2);
    ASSERT_FALSE(log.empty());

    ASSERT_EQ(file->Save(false, false), 0);
    CQVArray backups(true);
    ASSERT_EQ(file->ListBackUps(backups, false, false), 1);
    // The first save keeps the damaged file, byte for byte, as the only backup.
    EXPECT_EQ(ReadBytes(file->BackupFolder(false) / static_cast<CBackUpFile*>(backups.GetAt(0))->name),
              damaged);
}

// A line that ends before its last field (a three-field line, a last line cut
// off mid-record) is read as far as it goes, is reported with the damaged
// lines, and the file is backed up before it is first replaced.
TEST_F(DataFileTest, ShortRecordLinesAreReadReportedAndBackedUp) {
    auto lines = Lines(ReadBytes(Data("current.qv3")));
    // Keeps the first n fields with the TAB after each, so n = 20 keeps fields 0 to 19 and the
    // line stops where field 20 would begin.
    const auto firstFields = [](const std::string& line, int n) {
        size_t at = 0;
        for (int i = 0; i < n; ++i) at = line.find('\t', at) + 1;
        return line.substr(0, at);
    };
    const std::string text = lines[0] + lines[1] + "333456789012\t1\t3\t\r\r\n" + firstFields(lines[2], 20);
    WriteBytes(Folder() / "Short.qv3", text);
    file->SetFileName((Folder() / "Short.qv3").string());
    ASSERT_EQ(file->Load(false, false), 0);

    ASSERT_EQ(store.main.GetSize(), 3);
    EXPECT_EQ(file->DroppedCount(), 0);
    // Both short lines load and none is dropped.
    EXPECT_EQ(file->ShortCount(), 2);
    const CAuctionItem* three = store.Main(1);
    EXPECT_EQ(three->itemNumber.str(), "333456789012");
    EXPECT_EQ(three->listingType, 3);
    const CAuctionItem* cut = store.Main(2);
    EXPECT_EQ(cut->title.str(), "Lens cap");
    EXPECT_EQ(cut->endTime.GetTime(), 1650000000);
    EXPECT_EQ(cut->location.str(), "London");  // field 19, the last one on the line
    EXPECT_EQ(cut->shipsTo.str(), "");         // field 20 was cut off: the record's default
    const std::string report =
        "data file Short.qv3: 2 record line(s) were short or damaged (2 read as far as they go, 0 not "
        "loaded) and "
        "0 group line(s) were not loaded";
    EXPECT_NE(std::find(log.begin(), log.end(), report), log.end());

    ASSERT_EQ(file->Save(false, false), 0);
    CQVArray backups(true);
    ASSERT_EQ(file->ListBackUps(backups, false, false), 1);
    EXPECT_EQ(ReadBytes(file->BackupFolder(false) / static_cast<CBackUpFile*>(backups.GetAt(0))->name), text);
    // After saving, all three records are written out in the current layout.
    ExpectCurrentLayout(ReadBytes(Folder() / "Short.qv3"), 3);

    // A whole file reports nothing.
    log.clear();
    // Loading the whole fixture must log nothing.
    file->SetFileName(Data("current.qv3"));
    ASSERT_EQ(file->Load(false, false), 0);
    EXPECT_EQ(file->ShortCount(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(DataFileTest, FileIsWholeAfterAKillAtAnyMoment) {
    const fs::path path = Folder() / "Crash.qv3";
    file->SetFileName(path.string());
    // 400 records make each save take long enough that a kill often lands mid-write.
    for (int i = 0; i < 400; ++i) {
        char number[16];
        // "9%011d" gives 12-digit numbers, 900000000000 to 900000000399.
        std::snprintf(number, sizeof number, "9%011d", i);
        store.main.Add(MakeAuction(number, "a title long enough to make the file take a while to write"));
    }
    // The file exists whole before the first kill.
    ASSERT_EQ(file->Save(true, false), 0);
    // A fixed seed makes the kill times the same on each run.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child changes one note and saves, over and over, until it is killed.
        if (child == 0) {
            for (int n = 0;; ++n) {
                store.Main(n % 400)->SetNotes(std::to_string(n).c_str());
                file->Save(true, false);
            }
        }
        // Kill after 0 to 3999 microseconds, at some point inside a save.
        usleep(random() % 4000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        TestAuctionStore check;
        CGroupManager checkGroups;
        CUserFile reader(&check, &checkGroups);
        reader.SetFileName(path.string());
        // A fresh reader must find all 400 records and drop none, whatever moment the kill hit.
        ASSERT_EQ(reader.Load(false, false), 0);
        ASSERT_EQ(check.main.GetSize(), 400) << "round " << round;
        ASSERT_EQ(reader.DroppedCount(), 0) << "round " << round;
    }
}

TEST_F(DataFileTest, MovingAuctionsIntoAnotherFile) {
    file->SetFileName((Folder() / "Here.qv3").string());
    CQVArray moving(true);
    moving.Add(MakeAuction("123456789012", "already there"));
    fs::copy_file(Data("current.qv3"), Folder() / "There.qv3");
    std::string message;
    // 123456789012 is already in There, so the move succeeds without changing its bytes.
    EXPECT_EQ(file->MoveAuctionsToFile(moving, (Folder() / "There.qv3").string(), &message), 0);
    EXPECT_EQ(ReadBytes(Folder() / "There.qv3"), ReadBytes(Data("current.qv3")));
    // Moving into the file that is open fails with 1 and a message.
    EXPECT_EQ(file->MoveAuctionsToFile(moving, (Folder() / "Here.qv3").string(), &message), 1);
    EXPECT_EQ(message, "Cannot move auctions in the same file");

    // Into a file of the older form: none of its records is lost.
    fs::copy_file(Data("legacy.qvf"), Folder() / "Old.qvf");
    CQVArray other(true);
    other.Add(MakeAuction("923456789012", "new one"));
    ASSERT_EQ(file->MoveAuctionsToFile(other, (Folder() / "Old.qvf").string(), &message), 0);
    TestAuctionStore check;
    CGroupManager checkGroups;
    CUserFile reader(&check, &checkGroups);
    reader.SetFileName((Folder() / "Old.qvf").string());
    ASSERT_EQ(reader.Load(false, false), 0);
    // The moved auction comes first and the older file's own record follows with its price.
    ASSERT_EQ(check.main.GetSize(), 2);
    EXPECT_STREQ(check.Main(0)->itemNumber, "923456789012");
    EXPECT_STREQ(check.Main(1)->itemNumber, "423456789012");
    EXPECT_EQ(check.Main(1)->currentPrice, 1234);
}

TEST_F(DataFileTest, ValidateCountsOpenAuctions) {
    // For current.qv3 the result is 1 for counts up to 2 and 0 from 3; a missing file gives the
    // failure code.
    EXPECT_EQ(CUserFile::ValidateDataFile(Data("current.qv3"), 0), 1);
    EXPECT_EQ(CUserFile::ValidateDataFile(Data("current.qv3"), 2), 1);
    EXPECT_EQ(CUserFile::ValidateDataFile(Data("current.qv3"), 3), 0);
    EXPECT_EQ(CUserFile::ValidateDataFile(Data("legacy.qvf"), 1), 0);
    EXPECT_EQ(CUserFile::ValidateDataFile((root / "missing.qv3").string(), 1), kDataFileResultFailed);
}

// With no file named in the settings (settings lost or reset), the program's
// own data file is the list the user works on: it is opened whenever it is
// there, whichever of it and the older version's file is newer, and the older
// file is opened (and converted) only when it is alone. The log says which
// file was opened and why.
TEST_F(DataFileTest, AnExistingDataFileIsNeverReplacedUnseenWhenTheSettingsNameNone) {
    const std::string own = ReadBytes(Data("current.qv3"));
    const std::string older = ReadBytes(Data("legacy.qvf"));
    const fs::path ownPath = Folder() / "Quorvane.qv3";
    const fs::path olderPath = Folder() / "Quorvane.qvf";
    const auto logged = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    // Each save names its file in the settings: the settings are lost again before each start.
    const auto startWithoutSettings = [&] {
        WriteSettingString("Options\\General", "LastFileName", "");
        log.clear();
        // Init with no file named picks the data file to open from what is in the folder.
        file->Init(nullptr, nullptr);
    };

    WriteBytes(ownPath, own);
    startWithoutSettings();
    EXPECT_EQ(file->GetFileName(), "Quorvane.qv3");
    EXPECT_TRUE(
        logged("No data file is named in the settings: Quorvane.qv3 was opened, the program's own data "
               "file"));

    struct Case {
        const char* name;
        bool olderFileIsNewer;
    };
    for (const Case& c : {Case{"the older version's file is older", false},
                          Case{"the older version's file was written last", true}}) {
        SCOPED_TRACE(c.name);
        // Both files are rewritten each round and their times set after, since writing sets a
        // file's time.
        WriteBytes(ownPath, own);
        WriteBytes(olderPath, older);
        const auto now = fs::file_time_type::clock::now();
        // One file is set a day older than the other, so the two rounds swap which was written
        // last.
        fs::last_write_time(ownPath, c.olderFileIsNewer ? now - std::chrono::hours(24) : now);
        fs::last_write_time(olderPath, c.olderFileIsNewer ? now : now - std::chrono::hours(24));

        startWithoutSettings();
        ASSERT_EQ(file->GetFileName(), "Quorvane.qv3");
        EXPECT_TRUE(
            logged("No data file is named in the settings: Quorvane.qv3 was opened, the program's own "
                   "data file; Quorvane.qvf beside it is the older version's file and is left as it is"))
            << ::testing::PrintToString(log);
        ASSERT_EQ(file->Load(false, false), 0);
        ASSERT_EQ(store.main.GetSize(), 2) << "the program's own list, not the older file's";
        EXPECT_STREQ(store.Main(0)->itemNumber, "123456789012");
        EXPECT_EQ(store.Main(0)->maxBid, 2500);
        ASSERT_EQ(file->Save(true, false), 0);
        EXPECT_EQ(file->GetFileName(), "Quorvane.qv3");
        // The save writes back the same list, so the program's own file keeps its bytes.
        EXPECT_EQ(ReadBytes(ownPath), own);
        EXPECT_EQ(ReadBytes(olderPath), older) << "the older version's file is left as it was";
    }

    // The older version's file alone: it is opened, and saved as the program's own.
    fs::remove(ownPath);
    startWithoutSettings();
    ASSERT_EQ(file->GetFileName(), "Quorvane.qvf");
    EXPECT_TRUE(
        logged("No data file is named in the settings and there is no Quorvane.qv3: Quorvane.qvf was "
               "opened, the older version's data file (it is saved as Quorvane.qv3)"))
        << ::testing::PrintToString(log);
    ASSERT_EQ(file->Load(false, false), 0);
    ASSERT_EQ(store.main.GetSize(), 1);
    EXPECT_STREQ(store.Main(0)->itemNumber, "423456789012");
    ASSERT_EQ(file->Save(true, false), 0);
    EXPECT_EQ(file->GetFileName(), "Quorvane.qv3");
    // The older file is still left as it was after the save.
    EXPECT_EQ(ReadBytes(olderPath), older);

    // The older file opened by name over an existing file of the program's
    // name: its first save keeps a copy of what was there.
    WriteBytes(ownPath, own);
    file->SetFileName(olderPath.string());
    ASSERT_EQ(file->Load(false, false), 0);
    ASSERT_EQ(file->Save(true, false), 0);
    EXPECT_EQ(file->GetFileName(), "Quorvane.qv3");
    CQVArray backups(true);
    ASSERT_EQ(file->ListBackUps(backups, false, false), 1);
    EXPECT_EQ(ReadBytes(file->BackupFolder(false) / static_cast<CBackUpFile*>(backups.GetAt(0))->name), own);
}
