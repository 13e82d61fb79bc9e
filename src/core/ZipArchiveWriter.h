#pragma once
// A small zip writer: deflated entries (level 4) from texts or files. Used for
// the request dumps and the problem-report archive.
#include <ctime>
#include <string>

class ZipArchiveWriter {
public:
    // The entry dates of text entries are the local time now.
    ZipArchiveWriter();
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    // Creates a new archive (an existing file is replaced); false on failure.
    bool Open(const std::string& path);
    // An entry holding the file's bytes, dated by the file's modification
    // time; 0, a negative error, or 0 with an empty entry when the file cannot be read.
    int AddFile(const std::string& entryName, const std::string& path);
    // An entry holding the text; false when it could not be written.
    bool AddText(const std::string& entryName, const std::string& text);
    // AddText with the entry name "%03d<name>".
    bool AddTextIndexed(const std::string& name, int index, const std::string& text);
    // The archive file's current length.
    long GetSize();
    // Finishes the archive (empty global comment); true on success.
    bool Close();
    // True when every write so far succeeded.
    bool Healthy() const { return healthy_; }

private:
    bool OpenEntry(const std::string& entryName, unsigned long dosDate);

    std::tm created_{};
    void* zip_ = nullptr;
    std::string path_;
    bool healthy_ = true;
};
