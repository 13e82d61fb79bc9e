#pragma once
// Puts the files of a staging folder into the data folder as one unit.
//
// Every new file first lands beside its target under a hidden name (copied
// when the target's folder lies on another file system, as a "BackUp" folder
// linked to another disk does); then each old file is moved aside and the new
// one renamed into its place. All these renames stay inside one folder, so
// they cannot fail for a file system boundary. A failure at any step puts
// every old file back, removes what was added (files and the folders made for
// them) and leaves the data folder as it was. The old files are deleted only
// once every new one is in place.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class StagedInstall {
public:
    // rename(2) by default; a test can make any step fail (return -1, errno set).
    using Rename = std::function<int(const char* from, const char* to)>;

    StagedInstall(std::filesystem::path staging, std::filesystem::path dataFolder, Rename rename = {});
    StagedInstall(const StagedInstall&) = delete;
    StagedInstall& operator=(const StagedInstall&) = delete;

    // relativePaths: the staged files ("/" separators), each below both folders.
    // False with the message to show in *error; the data folder is then unchanged.
    bool Install(const std::vector<std::string>& relativePaths, std::string* error);

private:
    struct Step {
        std::filesystem::path target;
        std::filesystem::path incoming;  // the new file beside the target
        std::filesystem::path aside;     // the old file moved away, when there was one
        bool installed = false;
    };

    bool MakeParents(const std::filesystem::path& target, std::string* error);
    bool PlaceBeside(const std::string& relative, Step& step, std::string* error);
    bool Swap(Step& step, std::string* error);
    void RollBack();
    void Commit();

    std::filesystem::path staging_;
    std::filesystem::path data_;
    Rename rename_;
    std::vector<Step> steps_;
    std::vector<std::filesystem::path> madeFolders_;
};
