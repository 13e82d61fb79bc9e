/*
 * Builds each data-file test on a throwaway folder: the XDG data and config variables and the
 * settings folder point into it, times read as UTC, and a CUserFile is made over an in-memory
 * auction store and a group manager whose lists the tests inspect directly.
 */
#pragma once
// A temporary data folder with its own settings, an auction store and a group
// manager, for the data-file tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/AuctionItem.h"
#include "core/AuctionStore.h"
#include "core/GroupItem.h"
#include "core/SettingsStore.h"
#include "core/UserFile.h"

// Implements the store with three plain lists; NotifyListReloaded counts reloads and runs
// onReload, so a test can act at the moment a load or restore hands over its list.
class TestAuctionStore : public IAuctionStore {
public:
    CQVArray& MainList() override { return main; }
    CQVArray& DeletedList() override { return deleted; }
    void RemoveAllItems(bool deleteRecords) override {
        for (CQVArray* list : {&main, &deleted}) {
            for (CObject* o : *list) {
                if (deleteRecords)
                    delete o;
                else
                    removed.Add(o);  // other threads may still hold them; freed later
            }
            list->RemoveAll();
        }
    }
    void NotifyListReloaded() override {
        ++reloads;
        if (onReload)
            onReload();
    }
    CAuctionItem* Main(int i) { return static_cast<CAuctionItem*>(main.GetAt(i)); }
    CAuctionItem* Deleted(int i) { return static_cast<CAuctionItem*>(deleted.GetAt(i)); }

    CQVArray main{true};
    CQVArray deleted{true};
    CQVArray removed{true};
    int reloads = 0;
    std::function<void()> onReload;  // runs where the window is told of a reloaded list
};

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-datafile-XXXXXX";
        root = mkdtemp(tmpl);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        // TZ=UTC makes times written to and read from files the same on every machine.
        setenv("TZ", "UTC", 1);
        tzset();
        std::filesystem::create_directories(root / "data" / "Quorvane 3" / "Settings");
        SetSettingsFolder((root / "data" / "Quorvane 3" / "Settings").string());
        file = std::make_unique<CUserFile>(&store, &groups);
        file->SetLogger([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        // The file is destroyed before the folder it writes into is removed.
        file.reset();
        std::filesystem::remove_all(root);
    }
    std::string Data(const std::string& name) const {
        // Fixture files are read from the source tree, so tests copy them into the folder before
        // changing them.
        return std::string(QV_SOURCE_DIR) + "/tests/core/data/" + name;
    }
    std::filesystem::path Folder() const { return root / "data" / "Quorvane 3"; }

    std::filesystem::path root;
    TestAuctionStore store;
    CGroupManager groups;
    std::unique_ptr<CUserFile> file;
    std::vector<std::string> log;
};

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
