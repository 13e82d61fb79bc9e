/*
 * Checks how backups are thinned and made, using the data file fixture and a fake clock.
 * SelectBackupsToThin takes backup times newest first and returns the indexes to delete.
 * MakeBackUp makes daily or per-minute copies, and ListBackUps counts those of one kind. Manual
 * copies are never thinned, while automatic ones are thinned to ten.
 */
#include <gtest/gtest.h>

#include "DataFileFixture.h"
#include "core/BackUpFile.h"
#include "platform/Clock.h"

namespace fs = std::filesystem;
namespace {
constexpr int64_t kDay = 86400;
// Rounds 1765800000 down to its UTC day start and adds 12 h, so offsets of a few minutes stay on
// the same day.
const int64_t kNoon = 1765800000 - 1765800000 % kDay + 12 * 3600;  // a noon in December 2025, UTC

std::vector<CTime> Times(std::initializer_list<int64_t> offsets) {
    std::vector<CTime> out;
    for (int64_t o : offsets) out.emplace_back(kNoon + o);
    return out;
}
}  // namespace

TEST_F(DataFileTest, ThinningKeepsAboutTenAndOnePerOlderDay) {
    struct Case {
        const char* what;
        std::vector<CTime> times;
        std::vector<int> doomed;
    };
    // Indexes refer to the list as given, newest first. Twelve copies from one day lose the third
    // and fourth so that ten remain, and eleven daily copies lose only the oldest.
    std::vector<Case> cases = {
        {"nine copies are left alone", Times({0, -kDay, -2 * kDay, -3 * kDay, -4 * kDay, -5 * kDay, -6 * kDay,
                                              -7 * kDay, -8 * kDay}),
         {}},
        {"eleven days: the oldest goes",
         Times({0, -kDay, -2 * kDay, -3 * kDay, -4 * kDay, -5 * kDay, -6 * kDay, -7 * kDay, -8 * kDay, -9 * kDay,
                -10 * kDay}),
         {10}},
        {"twelve of today: the third and fourth newest go",
         Times({0, -60, -120, -180, -240, -300, -360, -420, -480, -540, -600, -660}),
         {2, 3}},
        {"fourth and fifth newest share an older day: the fifth goes",
         Times({0, -kDay, -2 * kDay, -3 * kDay, -3 * kDay - 60, -5 * kDay, -6 * kDay, -7 * kDay, -8 * kDay,
                -9 * kDay, -10 * kDay}),
         {4}},
    };
    for (const auto& c : cases) EXPECT_EQ(SelectBackupsToThin(c.times), c.doomed) << c.what;
}

TEST_F(DataFileTest, BackupsByDayMinuteAndKind) {
    // The fake clock counts milliseconds, hence kNoon * 1000.
    qv::FakeClock clock(kNoon * 1000);
    qv::ScopedClock useClock(clock);
    file->SetFileName((Folder() / "Quorvane.qv3").string());
    WriteBytes(Folder() / "Quorvane.qv3", ReadBytes(Data("current.qv3")));

    EXPECT_TRUE(fs::exists(Folder()));
    file->MakeBackUp(false, false);
    clock.Advance(3600 * 1000);
    EXPECT_FALSE(file->MakeBackUp(false, false));  // same day: no second copy
    CQVArray list(true);
    EXPECT_EQ(file->ListBackUps(list, false, false), 1);

    // With the first argument true, copies are made per minute: 20 s later the same-minute copy is
    // replaced, so two are listed together with the daily one, and the first names the data file.
    file->MakeBackUp(true, false);
    clock.Advance(20 * 1000);
    file->MakeBackUp(true, false);  // same minute: replaces the copy
    CQVArray again(true);
    EXPECT_EQ(file->ListBackUps(again, false, false), 2);
    EXPECT_EQ(static_cast<CBackUpFile*>(again.GetAt(0))->GetDataFileName(), "Quorvane.qv3");

    for (int i = 0; i < 14; ++i) {
        clock.Advance(kDay * 1000);
        EXPECT_TRUE(file->MakeBackUp(false, true));
    }
    CQVArray manual(true);
    EXPECT_EQ(file->ListBackUps(manual, false, true), 14);  // manual copies are never thinned
    // Fourteen more automatic days leave ten automatic copies after thinning.
    for (int i = 0; i < 14; ++i) {
        clock.Advance(kDay * 1000);
        file->MakeBackUp(false, false);
    }
    CQVArray automatic(true);
    EXPECT_EQ(file->ListBackUps(automatic, false, false), 10);
}
