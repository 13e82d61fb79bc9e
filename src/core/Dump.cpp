/*
 * Collects the diagnostic entries of one request and writes them, after a "Header.txt" entry, into
 * one zip archive. Entries are released through DeleteAllObjects in Reset and Clear, and so also
 * by the destructor. WriteZip writes a ".part" file and renames it only when it is complete, then
 * records the path. After refresh-item requests, WriteZip prunes earlier archives of nearly the
 * same size through DeleteSimilarDumps.
 */
#include "core/Dump.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/ZipArchiveWriter.h"
#include "platform/Clock.h"

namespace {

constexpr int GET_REFRESH_ITEM_TYPE = 702;
constexpr const char* kHeaderSuffix = ".header.txt";
constexpr const char* kStreamSuffix = ".stream.html";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const std::string& GetFileVersionText() {
    // Function-local static, so the version text is read on the first call only.
    static const std::string version = GetProgramVersionText();
    return version;
}

CDump::CDump() = default;

CDump::~CDump() {
    Clear(true);
}

CDumpItem* CDump::AddItem(const char* name) {
    auto* item = new CDumpItem();
    item->name = name ? name : "";
    entries_.Add(item);
    return item;
}

CDumpItem* CDump::GetLastItem() const {
    return entries_.IsEmpty() ? nullptr : ItemAt(entries_.GetSize() - 1);
}

// Unlike Clear(false), Reset also sets the new request type.
void CDump::Reset(int type) {
    error = 0;
    headerText.clear();
    fileName.clear();
    entries_.DeleteAllObjects();
    requestType = type;
}

void CDump::Clear(bool resetType) {
    if (resetType)
        requestType = 0;
    error = 0;
    headerText.clear();
    fileName.clear();
    entries_.DeleteAllObjects();
}

std::string CDump::HeaderEntryText() const {
    char first[256];
    std::snprintf(first, sizeof first, "Request:%d\tError:%d\t\r\nver:%s\r\n", requestType, error,
                  GetFileVersionText().c_str());
    std::string text = first + headerText;
    if (CEbayTime* clock = GetEbayTimePtr())
        text += clock->FormatDumpTimes(nullptr);
    return text;
}

bool CDump::WriteZip(const char* name) {
    if (name)
        fileName = name;
    const std::string folder = folder_.empty() ? GetTempFolder() : folder_;
    // Without a file name the tick count becomes the stem, giving "<folder>/<ticks>.zip".
    const std::string stem = fileName.empty() ? std::to_string(qv::GetClock().TickCount()) : fileName;
    const std::string path = folder + "/" + stem + ".zip";
    // Written beside the archive and renamed when complete, so a failed
    // write (a full disk) leaves no partial archive.
    const std::string partial = path + ".part";
    {
        ZipArchiveWriter zip;
        if (!zip.Open(partial)) {
            ::unlink(partial.c_str());
            return false;
        }
        const std::string header = HeaderEntryText();
        if (!header.empty())
            zip.AddText("Header.txt", header);
        for (int i = 0; i < entries_.GetSize(); ++i) {
            CDumpItem* item = ItemAt(i);
            // An entry named "Login" yields "Login.header.txt" and "Login.stream.html". Unnamed
            // entries use "Header.txt" and "Stream1.html", with the index i passed alongside.
            std::string n = item->name.empty() ? "" : item->name + kHeaderSuffix;
            if (!item->header.empty())
                zip.AddTextIndexed(n.empty() ? "Header.txt" : n, i, item->header);
            if (!n.empty())
                n = n.substr(0, n.size() - std::char_traits<char>::length(kHeaderSuffix)) + kStreamSuffix;
            if (!item->stream.empty())
                zip.AddTextIndexed(n.empty() ? "Stream1.html" : n, i, item->stream);
        }
        // The rename happens only after Close succeeds. If either step fails, the part file is
        // removed.
        if (!zip.Close() || std::rename(partial.c_str(), path.c_str()) != 0) {
            ::unlink(partial.c_str());
            return false;
        }
    }
    // lastPath_ changes only after a successful rename, so a failed write keeps the previous path.
    lastPath_ = path;
    struct stat st {};
    if (requestType == GET_REFRESH_ITEM_TYPE && ::stat(path.c_str(), &st) == 0)
        DeleteSimilarDumps(path, static_cast<uint32_t>(st.st_size));
    return true;
}

int CDump::DeleteSimilarDumps(const std::string& zipPath, uint32_t size) {
    if (zipPath.size() <= 5)
        return 0;
    // Cuts ".zip" plus the last two characters of the stem. For example, "/tmp/abc12.zip" gives
    // the folder "/tmp" and the name prefix "abc", so names that differ only in those characters
    // match.
    const std::string prefix = zipPath.substr(0, zipPath.size() - 6);
    const size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash);
    const std::string namePrefix = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    std::vector<std::string> similar;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            // Only other archives: the Temp folder holds other files too.
            if (name.compare(0, namePrefix.size(), namePrefix) != 0 || !EndsWith(name, ".zip"))
                continue;
            std::string path = folder + "/" + name;
            struct stat st {};
            // Skips the new archive itself, entries that lstat cannot read, and anything that is
            // not a regular file. lstat does not follow symlinks.
            if (path == zipPath || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            long long diff = static_cast<long long>(st.st_size) - static_cast<long long>(size);
            // Matches within a fifth of size: for size 1000, a difference of 200 passes (200*5 =
            // 1000), while 201 does not (1005).
            if (std::llabs(diff) * 5 <= static_cast<long long>(size))
                similar.push_back(path);
        }
        ::closedir(dir);
    }
    int deleted = 0;
    // Deletion waits until the directory has been read and closed, so the listing is not changed
    // while it is being read.
    for (const std::string& path : similar)
        if (::unlink(path.c_str()) == 0)
            ++deleted;
    return deleted;
}
