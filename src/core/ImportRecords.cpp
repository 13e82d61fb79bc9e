// Storing, copying and the run bookkeeping of the import records.
#include "core/ImportRecords.h"

#include "core/AuctionItem.h"
#include "core/Cipher.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "core/Values.h"

namespace {

// Cuts a text to at most max bytes, never inside a UTF-8 character.
std::string CutText(std::string_view text, size_t max) {
    // A byte of the form 10xxxxxx continues a character, so end steps back until text[end] starts
    // one. For example, cutting a, C3, A9 at 2 finds A9 at index 2, so end becomes 1 and the
    // result is "a".
    if (text.size() <= max)
        return std::string(text);
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string ReadText(std::string_view section, std::string_view key, int index) {
    // An empty default, so a missing key reads as an empty text.
    std::string out;
    ReadSettingStringN(out, section, key, index, "");
    return out;
}

}  // namespace

std::string StoreImportCredential(std::string_view text) {
    // The text is escaped, then enciphered into a buffer of kImportFieldMax + 1 bytes.
    // LoadImportCredential undoes the steps in reverse order: it deciphers, unescapes, then cuts
    // the result to kImportFieldMax bytes.
    char out[kImportFieldMax + 1];
    const std::string escaped = EscapeFieldText(text);
    EncryptStoredValue(escaped.c_str(), out, sizeof out);
    return out;
}

std::string LoadImportCredential(std::string_view stored) {
    char out[kImportFieldMax + 1];
    const std::string hex(stored);
    DecryptStoredValue(hex.c_str(), out, sizeof out);
    return CutText(UnescapeFieldText(out), kImportFieldMax);
}

void CFavourite::Load(std::string_view section, int index) {
    // Missing keys give 0 or empty, except GroupID, which gives -1, and Source, which keeps the
    // value the record already held. User and password are read through LoadImportCredential.
    SetID(ReadSettingIntN(section, "ID", index, 0));
    name = ReadText(section, "Name", index);
    type = ReadSettingIntN(section, "Type", index, 0);
    url = ReadText(section, "Url", index);
    limit = ReadSettingIntN(section, "Limit", index, 0);
    folder = ReadSettingIntN(section, "Folder", index, 0);
    parent = ReadSettingIntN(section, "Parent", index, 0);
    user = LoadImportCredential(ReadText(section, "User", index));
    pass = LoadImportCredential(ReadText(section, "Pass", index));
    groupId = ReadSettingIntN(section, "GroupID", index, -1);
    groupName = CutText(ReadText(section, "GroupName", index), kImportFieldMax);
    source = ReadSettingIntN(section, "Source", index, source);
}

void CFavourite::Save(std::string_view section, int index, bool withPassword) const {
    WriteSettingIntN(section, "ID", index, ID());
    WriteSettingStringN(section, "Name", index, name);
    WriteSettingIntN(section, "Type", index, type);
    WriteSettingStringN(section, "Url", index, url);
    WriteSettingIntN(section, "Limit", index, limit);
    WriteSettingIntN(section, "Folder", index, folder);
    WriteSettingIntN(section, "Parent", index, parent);
    // The user name is always stored enciphered. The password key is written only when
    // withPassword is set; otherwise this call writes no Pass key for the index.
    WriteSettingStringN(section, "User", index, StoreImportCredential(user));
    if (withPassword)
        WriteSettingStringN(section, "Pass", index, StoreImportCredential(pass));
    WriteSettingIntN(section, "GroupID", index, groupId);
    WriteSettingStringN(section, "GroupName", index, CutText(groupName, kImportFieldMax));
    WriteSettingIntN(section, "Source", index, source);
}

// lastRun starts at the construction moment and startTime at AuctionNullTime.
CBaseScheduleImport::CBaseScheduleImport() : lastRun(CTime::GetCurrentTime()), startTime(AuctionNullTime()) {}

void CBaseScheduleImport::Load(std::string_view section, int index) {
    // The base record's keys are read first. Among the keys that follow, a missing BlockSeller
    // gives 1 and every other missing key gives 0.
    CFavourite::Load(section, index);
    importOnStart = ReadSettingIntN(section, "ImportOnStart", index, 0);
    importNoFixed = ReadSettingIntN(section, "ImportNoFixed", index, 0);
    alertOnNewItems = ReadSettingIntN(section, "AlertOnNewItems", index, 0);
    blockSeller = ReadSettingIntN(section, "BlockSeller", index, 1);
    timeHour = ReadSettingIntN(section, "TimeHour", index, 0);
    timeMinute = ReadSettingIntN(section, "TimeMinute", index, 0);
}

void CBaseScheduleImport::Save(std::string_view section, int index, bool withPassword) const {
    CFavourite::Save(section, index, withPassword);
    WriteSettingIntN(section, "ImportOnStart", index, importOnStart);
    WriteSettingIntN(section, "ImportNoFixed", index, importNoFixed);
    WriteSettingIntN(section, "AlertOnNewItems", index, alertOnNewItems);
    WriteSettingIntN(section, "BlockSeller", index, blockSeller);
    WriteSettingIntN(section, "TimeHour", index, timeHour);
    WriteSettingIntN(section, "TimeMinute", index, timeMinute);
}

void CBaseScheduleImport::CopyFrom(const CBaseScheduleImport& o) {
    // Copies every field, the run fields (message, sheduled, lastRun, startTime) included, and
    // cuts the user name, password and group name to kImportFieldMax bytes.
    SetID(o.ID());
    type = o.type;
    folder = o.folder;
    parent = o.parent;
    name = o.name;
    url = o.url;
    favouriteText = o.favouriteText;
    limit = o.limit;
    login = o.login;
    user = CutText(o.user, kImportFieldMax);
    pass = CutText(o.pass, kImportFieldMax);
    groupId = o.groupId;
    groupName = CutText(o.groupName, kImportFieldMax);
    source = o.source;
    timeHour = o.timeHour;
    timeMinute = o.timeMinute;
    importOnStart = o.importOnStart;
    importNoFixed = o.importNoFixed;
    alertOnNewItems = o.alertOnNewItems;
    blockSeller = o.blockSeller;
    message = o.message;
    sheduled = o.sheduled;
    lastRun = o.lastRun;
    startTime = o.startTime;
}

void CImportItem::SetPrice(std::string_view text) {
    // Both prices are capped at 31 bytes and cut on a character boundary.
    price = CutText(text, 31);
}
void CImportItem::SetSecondPrice(std::string_view text) {
    secondPrice = CutText(text, 31);
}

void CImportItems::ResetCounters() {
    // Zeroes every count and both page numbers.
    fixedAuctions = found = oldLoadedAuctions = deletedCount = dublicateAuctions = addedAuctions = 0;
    allPage = lastPage = 0;
}

void CImportItems::AppendLog(std::string_view text) {
    // With no log attached, the text is dropped; each entry ends with CR LF.
    if (!log)
        return;
    log->append(text);
    log->append("\r\n");
}

bool CImportItems::KeepPage(std::string_view page) {
    // At most kMaxKeptPages pages are kept; a later page is dropped and false returned.
    if (keptPages.size() >= kMaxKeptPages)
        return false;
    keptPages.emplace_back(page);
    return true;
}

void CImportItems::DetachRun(bool all) {
    // The log, page request and dump are always detached; with all set, the progress and parent
    // window are detached too and the items cleared.
    log = nullptr;
    pageRequest = nullptr;
    dump = nullptr;
    if (all) {
        progress = nullptr;
        parentWindow = nullptr;
        items.clear();
    }
}

void CImportItems::SetProgressText(const std::string& text) {
    // With no progress attached, the text is dropped.
    if (progress)
        progress->SetText(text);
}

bool CImportItems::StopRequested() {
    // True when the attached progress reports a cancel or when WaitProcessExit(0) returns true;
    // with no progress attached, only the second test counts.
    return (progress && progress->Cancelled()) || WaitProcessExit(0);
}
