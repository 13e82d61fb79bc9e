// Damaged files at start: a copy is kept before the program writes over
// them, and each is named once in the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../core/TempHome.h"
#include "core/GroupItem.h"
#include "core/UserFile.h"
#include "engine/ManagerAuctions.h"
#include "mainwindow/StartFiles.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, so a file can be put in a folder that does not exist yet.
// Binary mode keeps the text byte for byte.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Collects every file whose name begins with the given name plus ".damaged-". The rfind at
// position 0 is a prefix test, and the rest of the name is not checked, so each kept copy is
// counted whatever follows.
std::vector<fs::path> Copies(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(name + ".damaged-", 0) == 0)
            out.push_back(e.path());
    return out;
}

TEST(StartFiles, DamagedSettingsAndRegistryAreCopiedAndNamed) {
    TempHome home;
    const fs::path settings = home.Root() / "settings";
    const fs::path registry = home.Root() / "config/registry";
    Write(settings / "Options.ini", "[Options]\nUID=5\n");
    Write(settings / "Views.ini", "[Views\nSortColumn=3\n");  // unterminated section header
    // The first line has four tab-separated fields; the second has no tabs at all and is the
    // damage.
    Write(registry, "HKEY_CURRENT_USER\\Software\\Quorvane\tInstallPath\tsz\t/opt/q\nbroken line\n");
    const std::string report = CheckSettingsAndRegistry(settings, registry);

    const auto views = Copies(settings, "Views.ini");
    // The registry's copies are looked for beside it, in its parent folder.
    const auto reg = Copies(registry.parent_path(), "registry");
    ASSERT_EQ(views.size(), 1u) << report;
    EXPECT_EQ(Read(views[0]), "[Views\nSortColumn=3\n") << "the copy is the damaged file itself";
    EXPECT_NE(report.find("Views.ini could not be read"), std::string::npos) << report;
    ASSERT_EQ(reg.size(), 1u) << report;
    EXPECT_NE(report.find("registry could not be read"), std::string::npos);
    EXPECT_TRUE(Copies(settings, "Options.ini").empty()) << "a sound file is left alone";
    EXPECT_EQ(report.find("Options.ini"), std::string::npos);

    // Nothing damaged, nothing missing: nothing to say. A missing registry is no damage.
    TempHome clean;
    Write(clean.Root() / "s/Options.ini", "[Options]\nUID=5\n");
    // The registry path names nothing, so the check must treat it as missing rather than damaged
    // and return an empty report.
    EXPECT_EQ(CheckSettingsAndRegistry(clean.Root() / "s", clean.Root() / "none"), "");
}

TEST(StartFiles, AnUnreadableDataFileIsKeptAsACopy) {
    TempHome home;
    CManagerAuctions auctions;
    CUserFile file(&auctions, &GetGroupManager());
    const fs::path data = home.Root() / "data/Quorvane.qv3";
    Write(data, std::string("\x89PNG\r\n\x1a\n binary junk that is no data file\n"));
    file.SetFileName(data.string());
    // CheckLoadedDataFile reads what this load left in the file object, so the load must come
    // first.
    file.Load(false, false);
    const std::string report = CheckLoadedDataFile(file);
    EXPECT_NE(report.find("The data file"), std::string::npos) << report;
    const auto copies = Copies(data.parent_path(), "Quorvane.qv3");
    ASSERT_EQ(copies.size(), 1u);
    // The copy holds the same bytes as the file still on disk, so the copy was taken before
    // anything was written over it.
    EXPECT_EQ(Read(copies[0]), Read(data));

    // A missing data file is a first start, not damage.
    CUserFile none(&auctions, &GetGroupManager());
    none.SetFileName((home.Root() / "data/none.qv3").string());
    none.Load(false, false);
    EXPECT_EQ(CheckLoadedDataFile(none), "");
    // The group manager is shared by the whole process; it is emptied so later tests start without
    // groups.
    GetGroupManager().DeleteAllObjects();
}

}  // namespace
