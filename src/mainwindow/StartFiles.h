#pragma once
// Files the program could not read at start: the settings files, the
// registry store and the data file. A damaged one is copied aside before the
// program writes over it, and the user is told once what could not be read.
#include <filesystem>
#include <string>

class CUserFile;

// Copies the file to "<file>.damaged-<date and time>" beside it; the copy's
// path, empty when it could not be made.
std::filesystem::path KeepDamagedCopy(const std::filesystem::path& file);

// Checks the settings files and the registry store before the program
// writes to them; one line per damaged file (the copy kept is named).
std::string CheckSettingsAndRegistry(const std::filesystem::path& settingsFolder,
                                     const std::filesystem::path& registryFile);

// After the data file was loaded: a line when records could not be read.
std::string CheckLoadedDataFile(const CUserFile& file);
