#pragma once
// The diagnostic record of one request: entries with the header text and the
// page of every transfer and step, written as one zip archive into the Temp
// folder. Texts reach it already masked: passwords and cookies never do.
#include <cstdint>
#include <string>

#include "core/Object.h"
#include "core/QVArray.h"

class CDumpItem : public CObject {
public:
    void* reserved = nullptr;
    std::string header;
    std::string stream;  // the page or data received
    std::string name;
};

class CDump : public CObject {
public:
    CDump();
    ~CDump() override;
    CDump(const CDump&) = delete;
    CDump& operator=(const CDump&) = delete;

    // A new entry with that name (empty for null) and empty texts.
    CDumpItem* AddItem(const char* name);
    CDumpItem* GetLastItem() const;
    int ItemCount() const { return entries_.GetSize(); }
    CDumpItem* ItemAt(int index) const { return static_cast<CDumpItem*>(entries_.GetAt(index)); }
    void SetError(int code) { error = code; }
    void Reset(int requestType);
    void Clear(bool resetType);
    // Writes the archive ("<Temp>/<file name>.zip", or the tick count without a
    // name); false when it could not be written completely (nothing is left then).
    bool WriteZip(const char* name);
    // Deletes the earlier archives of the same stem whose size is within a
    // fifth of size; returns their number.
    static int DeleteSimilarDumps(const std::string& zipPath, uint32_t size);
    // The text of the "Header.txt" entry.
    std::string HeaderEntryText() const;
    // Where WriteZip writes (the Temp folder of the program's data folder by default).
    void SetFolder(const std::string& folder) { folder_ = folder; }
    std::string LastPath() const { return lastPath_; }

    std::string headerText;
    std::string fileName;
    int requestType = 0;
    int error = 0;

private:
    CQVArray entries_{true};
    std::string folder_;
    std::string lastPath_;
};

// The program's file version text, read once.
const std::string& GetFileVersionText();
