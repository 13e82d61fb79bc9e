/*
 * Writes a zip archive through minizip: Open creates the file, each Add call writes one deflated
 * entry at level 4, and Close finishes it. healthy_ records any failed step, so Close returns
 * false after a failed entry even when closing succeeds. A file entry is dated by its modification
 * time; text entries and files stat cannot read get the writer's creation time, as minizip takes
 * tmz_date when dosDate is 0.
 */
#include "core/ZipArchiveWriter.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/Clock.h"

namespace {

constexpr int kLevel = 4;
constexpr size_t kFileChunk = 4096;
constexpr size_t kTextChunk = 512;

// Years since 1980 from bit 25, month 1 to 12 from bit 21, day from 16, hour from 11, minute from
// 5, halved seconds lowest; 14:30:10 fills the low 16 bits as (14 << 11) | (30 << 5) | 5.
unsigned long DosDate(const std::tm& t) {
    return (static_cast<unsigned long>(t.tm_year + 1900 - 1980) << 25) |
           (static_cast<unsigned long>(t.tm_mon + 1) << 21) | (static_cast<unsigned long>(t.tm_mday) << 16) |
           (static_cast<unsigned long>(t.tm_hour) << 11) | (static_cast<unsigned long>(t.tm_min) << 5) |
           static_cast<unsigned long>(t.tm_sec / 2);
}

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

ZipArchiveWriter::ZipArchiveWriter() {
    std::time_t now = static_cast<std::time_t>(qv::GetClock().NowSeconds());
    localtime_r(&now, &created_);
}

ZipArchiveWriter::~ZipArchiveWriter() {
    if (zip_)
        zipClose(static_cast<zipFile>(zip_), nullptr);
}

bool ZipArchiveWriter::Open(const std::string& path) {
    if (zip_)
        return false;
    // path_ is kept even when opening fails.
    zip_ = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    path_ = path;
    healthy_ = zip_ != nullptr;
    return zip_ != nullptr;
}

bool ZipArchiveWriter::OpenEntry(const std::string& entryName, unsigned long dosDate) {
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<unsigned>(created_.tm_sec);
    info.tmz_date.tm_min = static_cast<unsigned>(created_.tm_min);
    info.tmz_date.tm_hour = static_cast<unsigned>(created_.tm_hour);
    info.tmz_date.tm_mday = static_cast<unsigned>(created_.tm_mday);
    info.tmz_date.tm_mon = static_cast<unsigned>(created_.tm_mon);
    info.tmz_date.tm_year = static_cast<unsigned>(created_.tm_year + 1900);
    info.dosDate = dosDate;
    int err = zipOpenNewFileInZip(static_cast<zipFile>(zip_), entryName.c_str(), &info, nullptr, 0, nullptr,
                                  0, nullptr, Z_DEFLATED, kLevel);
    if (err != ZIP_OK)
        healthy_ = false;
    return err == ZIP_OK;
}

int ZipArchiveWriter::AddFile(const std::string& entryName, const std::string& path) {
    if (!zip_)
        return ZIP_PARAMERROR;
    unsigned long dosDate = 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        std::tm modified{};
        localtime_r(&st.st_mtime, &modified);
        dosDate = DosDate(modified);
    }
    if (!OpenEntry(entryName, dosDate))
        return ZIP_ERRNO;
    zipFile zf = static_cast<zipFile>(zip_);
    std::unique_ptr<std::FILE, FileClose> in(std::fopen(path.c_str(), "rb"));
    // A file that cannot be opened still gets an empty entry and the result 0.
    if (in) {
        char buffer[kFileChunk];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) {
            if (zipWriteInFileInZip(zf, buffer, static_cast<unsigned>(n)) != ZIP_OK) {
                healthy_ = false;
                zipCloseFileInZip(zf);
                return -1;
            }
            // A short read means end of file or a read error, so the loop ends without another
            // fread.
            if (n < sizeof buffer)
                break;
        }
    }
    if (zipCloseFileInZip(zf) != ZIP_OK) {
        healthy_ = false;
        return -1;
    }
    return 0;
}

bool ZipArchiveWriter::AddText(const std::string& entryName, const std::string& text) {
    if (!zip_ || !OpenEntry(entryName, 0))
        return false;
    zipFile zf = static_cast<zipFile>(zip_);
    bool ok = true;
    // At most 512 bytes per write; an empty text gives an empty entry, and the entry is closed
    // even after a failed write.
    for (size_t at = 0; at < text.size() && ok; at += kTextChunk) {
        size_t n = std::min(kTextChunk, text.size() - at);
        ok = zipWriteInFileInZip(zf, text.data() + at, static_cast<unsigned>(n)) == ZIP_OK;
    }
    if (zipCloseFileInZip(zf) != ZIP_OK)
        ok = false;
    if (!ok)
        healthy_ = false;
    return ok;
}

bool ZipArchiveWriter::AddTextIndexed(const std::string& name, int index, const std::string& text) {
    char entry[260];
    // Example: index 7 and "log.txt" give "007log.txt"; longer names are cut to 259 characters.
    std::snprintf(entry, sizeof entry, "%03d%s", index, name.c_str());
    return AddText(entry, text);
}

long ZipArchiveWriter::GetSize() {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

bool ZipArchiveWriter::Close() {
    if (!zip_)
        return false;
    int err = zipClose(static_cast<zipFile>(zip_), nullptr);
    // Cleared before the result is checked, so the destructor does not close the archive again.
    zip_ = nullptr;
    if (err != ZIP_OK)
        healthy_ = false;
    return err == ZIP_OK && healthy_;
}
