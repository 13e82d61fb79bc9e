// The executor's short operations: eBay time, item picture, file download,
// proxy test, direct sign-in page, currency rates, watch list, and the
// sign-in request with its lock.
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <filesystem>

#include "core/AuctionItem.h"
#include "core/Cipher.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/PcClock.h"
#include "core/Sites.h"
#include "core/Syncronize.h"
#include "ebay/EbayDates.h"
#include "ebay/Forms.h"
#include "engine/Exec.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

namespace {

constexpr int kTransferTimedOut = 7028;
constexpr int kFileNotOpened = 209;
constexpr int kWrongSize = 221;
constexpr int kHttpError = RC_HTTP_NOT_OK;
constexpr int kNoReader = 201;

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

void RemoveFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// Whether a time page that could not be fetched was logged since one last was.
std::atomic<bool> g_timePageFailureLogged{false};

// The official time page's address at one of its hosts: over https only, so
// that nobody on the way can answer it.
std::string TimePageAddress(const std::string& host) {
    return "https://" + host + "/ws/eBayISAPI.dll?EbayTime";
}

// Whether eBay's clock that could not be started was logged since it last was.
std::atomic<bool> g_clockNotStartedLogged{false};

// A time page that could not be fetched is a failed reading, logged once
// until a page is fetched again; only a clock that holds a reading keeps it.
void NoteTimePageFetch(int result, bool clockHasReading) {
    if (result == 0)
        g_timePageFailureLogged = false;
    else if (!g_timePageFailureLogged.exchange(true))
        WriteLog(LOG_ERRORS, 0, nullptr, 0, 0, 0,
                 clockHasReading ? "The official eBay time could not be fetched over https (%d); "
                                   "eBay's clock keeps its last reading"
                                 : "The official eBay time could not be fetched over https (%d)",
                 result);
}

// eBay's clock holds no reading, or one started from an answer's Date header.
bool NeedsDateStart(const CEbayTime& clock) {
    return !clock.IsSynchronized() || clock.IsProvisional();
}

bool IsCloseDateReading(const CHTTP::EbayDateReading& date) {
    return date.receivedTick >= date.sentTick &&
           date.receivedTick - date.sentTick <= static_cast<uint64_t>(kMaxDateWindowMs);
}

// The clock time to set from a reading: year to hour of the last sync,
// minutes and seconds of eBay's time, an hour off when they are far apart.
CTime ClockFromReading(const CEbayTime::Fields& f) {
    SystemTime sync{}, ebay{};
    f.lastSync.GetLocal(sync);
    f.ebay.GetLocal(ebay);
    CTime t(sync.year, sync.month, sync.day, sync.hour, ebay.minute, ebay.second);
    int64_t minutes = (t - f.lastSync) / 60;
    if (minutes > 30) t = t - 3600;
    if (minutes < -30) t = t + 3600;
    return t;
}

}  // namespace

int CExec::SyncEbayTime(CEbayTime* clock) {
    ExecHosts hosts = GetExecHosts();
    int usPage = 1;
    request_.SetRequest(nullptr, nullptr, 2, nullptr);
    request_.address = TimePageAddress(hosts.usTimeHost);
    uint64_t begin = qv::GetClock().TickMs();
    int result = Execute(&request_);
    if (result == kTransferTimedOut) {
        usPage = 0;
        request_.SetRequest(nullptr, nullptr, 2, nullptr);
        request_.address = TimePageAddress(hosts.ukTimeHost);
        begin = qv::GetClock().TickMs();
        result = Execute(&request_);
    }
    int durationMs = static_cast<int>(qv::GetClock().TickMs() - begin);
    NoteTimePageFetch(result, clock && clock->IsSynchronized());
    if (result != 0 && clock && NeedsDateStart(*clock))
        StartEbayClockFromDate(*clock, result);
    if (result != 0 || !clock) return result;

    ExecServices services = GetExecServices();
    if (!services.parseOfficialTimePage) return kNoReader;
    result = services.parseOfficialTimePage(request_.responseText, *clock, usPage, durationMs);
    // Refused against the pair kept: neither eBay's clock nor the computer's moves.
    if (result == kReadingRefused) return 0;
    if (result != 0 && NeedsDateStart(*clock))
        StartEbayClockFromDate(*clock, result);
    CGlobals& globals = TheGlobals();
    if (result == 204 && globals.useEBayTimeServer.load() == 0) globals.useEBayTimeServer = 1;
    if (result == 0 && !globals.synchronizeClock.load())
        ForgetPcClockRefusal();
    if (result == 0 && globals.synchronizeClock.load() && services.setPcTime) {
        CEbayTime::Fields f = clock->Get();
        // eBay's time when the setting begins: the reading plus the time since.
        const CTime ebayBefore = f.ebay + (CTime::GetCurrentTime() - f.curr);
        const uint64_t tickBefore = qv::GetClock().TickMs();
        bool set = services.setPcTime(ClockFromReading(f));
        clock->SetClockSet(set ? 1 : 0);
        if (set) {
            // The pair is taken again against the clock just set, so eBay time
            // stays right without reading it a second time.
            const int64_t settingSeconds =
                static_cast<int64_t>((qv::GetClock().TickMs() - tickBefore + 500) / 1000);
            TakePairAfterClockSetting(*clock, CTime::GetCurrentTime(), ebayBefore + settingSeconds);
        }
    }
    return result;
}

void CExec::StartEbayClockFromDate(CEbayTime& clock, int result) {
    // Only an answer of eBay's own hosts over https counts (the HTTP layer's
    // date reading), and only one that came back soon enough to tell eBay's
    // time closely; the page read here carries no account.
    EbayDateReading date;
    const bool answered = LastEbayDateReading(date) && IsCloseDateReading(date);
    if (clock.IsProvisional()) {
        // A clock started from a Date header is corrected by the answer's
        // own Date alone: nothing else is read for it.
        if (answered)
            clock.AddSecondReading(date.ebaySecond, date.sentTick, date.receivedTick);
        return;
    }
    const std::string itemHost = GetExecHosts().itemHost;
    int itemResult = 0;
    if (!answered) {
        request_.SetRequest(nullptr, nullptr, 2, nullptr);
        request_.address = "https://" + itemHost + "/";
        itemResult = Execute(&request_);
    }
    if ((answered || LastEbayDateReading(date)) &&
        StartClockFromDateHeader(clock, date.ebaySecond, date.sentTick, date.receivedTick)) {
        g_clockNotStartedLogged = false;
        if (answered)
            WriteLog(LOG_ERRORS, 0, nullptr, 0, 0, 0,
                     "The official eBay time could not be read (%d): eBay's clock was started from the Date "
                     "header of the time page's answer (%s)",
                     result, date.host.c_str());
        else
            WriteLog(LOG_ERRORS, 0, nullptr, 0, 0, 0,
                     "The official eBay time could not be read (%d): eBay's clock was started from the Date "
                     "header of a page of %s read for it",
                     result, date.host.c_str());
        return;
    }
    if (!g_clockNotStartedLogged.exchange(true))
        WriteLog(LOG_ERRORS, 0, nullptr, 0, 0, 0,
                 "eBay's clock could not be started: neither the official time page (%d) nor a page of %s (%d) "
                 "told eBay's time over https; snipes wait until it is known",
                 result, itemHost.c_str(), itemResult);
}

int CExec::ProbeEbayTime(CEbayTime* clock) {
    // The answer's Date header reaches eBay's clock on the way (the HTTP
    // layer's date readings); the page itself is not read.
    request_.SetRequest(nullptr, nullptr, 2, nullptr);
    request_.address = TimePageAddress(GetExecHosts().usTimeHost);
    const uint64_t begin = qv::GetClock().TickMs();
    const int result = Execute(&request_);
    NoteTimePageFetch(result, clock && clock->IsSynchronized());
    // The connection and its handshake delay the request: the next probe
    // starts that much earlier.
    const uint64_t sent = LastSentTick();
    if (result == 0 && clock && sent >= begin)
        clock->NoteProbeSendLag(sent - begin);
    return result;
}

int CExec::GetItemImage(CAuctionItem* auction) {
    if (!auction) return 0;
    std::string picture, path;
    {
        ItemLockScope scope(auction, 1);
        picture = auction->pictureUrl.str();
        path = GetItemDataFile(auction);
    }
    if (picture.empty() || path.empty()) return 0;
    request_.SetRequest(nullptr, nullptr, 3, nullptr);
    request_.address = picture;
    request_.type = 1;
    request_.headerFlag = 0;
    // The user's item pictures are the user's alone (0600).
    const int fd = qv::OpenPrivateFile(path, true);
    std::unique_ptr<FILE, FileCloser> file(fd < 0 ? nullptr : fdopen(fd, "wb"));
    if (!file) {
        if (fd >= 0) close(fd);
        return kFileNotOpened;
    }
    request_.outputFile = file.get();
    int result = Execute(&request_);
    request_.outputFile = nullptr;
    file.reset();
    if (result != 0) RemoveFile(path);
    return result;
}

namespace {

bool IsHttpsAddress(const std::string& address) {
    return address.rfind("https://", 0) == 0;
}

bool IsHexDigest(const std::string& text, size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsSuccessStatus(int status) {
    return status >= 200 && status < 300;
}

// A non-negative decimal number of at most 18 digits.
bool ReadDecimal(const std::string& text, int64_t* value) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

int CExec::DownloadFile(CDownloadRequest* download) {
    if (!download) return 0;
    // Code fetched to be run: only over https and only with the digest it must match.
    if (!IsHttpsAddress(download->address) || !IsHexDigest(download->sha256, 64)) return RC_ADDRESS_REFUSED;
    const std::filesystem::path target(download->targetPath);
    std::string temp = (target.parent_path() / (target.filename().string() + ".part-XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return kFileNotOpened;
    std::unique_ptr<FILE, FileCloser> file(fdopen(fd, "wb"));
    if (!file) {
        close(fd);
        RemoveFile(temp);
        return kFileNotOpened;
    }
    request_.SetRequest(nullptr, nullptr, 2, nullptr);
    request_.type = 1;
    request_.address = download->address;
    request_.progressWindow = download->progressWindow;
    request_.outputFile = file.get();
    request_.headerFlag = 0;
    request_.timeout = 300;
    std::string finalAddress;
    request_.finalAddress = &finalAddress;
    int result = Execute(&request_);
    request_.finalAddress = nullptr;
    request_.outputFile = nullptr;
    request_.progressWindow = nullptr;
    // A redirect may not take the download off https.
    if (result == 0 && !finalAddress.empty() && !IsHttpsAddress(finalAddress)) result = RC_ADDRESS_REFUSED;
    const bool flushed = std::fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0;
    const long written = std::ftell(file.get());
    file.reset();
    if (result == 0 && !IsSuccessStatus(request_.httpStatus)) result = kHttpError;
    if (result == 0 && !flushed) result = kFileNotOpened;
    if (result == 0 && download->expectedSize != 0 && written != download->expectedSize) result = kWrongSize;
    if (result == 0 && FileSha256Hex(temp) != LowerCase(download->sha256)) result = RC_DOWNLOAD_WRONG_DIGEST;
    std::error_code ec;
    if (result == 0) {
        std::filesystem::permissions(temp, std::filesystem::perms::owner_all, ec);
        if (!ec) std::filesystem::rename(temp, target, ec);
        if (ec) result = kFileNotOpened;
    }
    if (result != 0) RemoveFile(temp);
    return result;
}

void ParseMemberServiceAnswer(const std::string& answer, CUrlToFileRequest* request) {
    request->resultCode = 99;
    request->problem.clear();
    size_t start = 0;
    while (start < answer.size()) {
        size_t end = answer.find('\n', start);
        if (end == std::string::npos)
            end = answer.size();
        std::string line = answer.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        int64_t number = 0;
        if (key == "Result") {
            request->resultCode = std::atoi(value.c_str());
        } else if (key == "Time") {
            if (!ReadDecimal(value, &number)) request->problem = "the service's time is not a number";
            request->serviceTime = number;
        } else if (key == "UID") {
            if (!ReadDecimal(value, &number) || number > INT32_MAX)
                request->problem = "the user id is not a number";
            else
                request->userId = static_cast<int>(number);
        } else if (key == "UpdateInfo") {
            request->updateInfoAddress = value;
        } else if (key == "Digest") {
            request->passwordDigest = value.substr(0, 127);
        }
    }
}

namespace {

// The body of a response read with its headers; false unless the last status is 200.
bool BodyOfOkResponse(const std::string& response, std::string* body) {
    size_t at = 0;
    int status = 0;
    while (response.compare(at, 5, "HTTP/") == 0) {
        const size_t space = response.find(' ', at);
        const size_t end = response.find("\r\n\r\n", at);
        if (space == std::string::npos || end == std::string::npos)
            return false;
        status = std::atoi(response.c_str() + space + 1);
        at = end + 4;
    }
    if (status != 200)
        return false;
    *body = response.substr(at);
    return true;
}


}  // namespace

int CExec::GetUrlToFile(CUrlToFileRequest* query) {
    if (!query)
        return 0;
    query->tempFilePath.clear();
    request_.SetRequest(nullptr, nullptr, 2, nullptr);
    request_.address = query->address;
    int result = Execute(&request_);
    if (result == 0 && !IsSuccessStatus(request_.httpStatus))
        result = kHttpError;
    if (result != 0)
        return result;
    ParseMemberServiceAnswer(request_.responseText, query);
    if (request_.responseText.size() > kMaxUpdateInfoBytes) query->problem = "the answer is too large";
    if (query->skipUpdateInfo || query->updateInfoAddress.empty() || !query->problem.empty())
        return 0;
    if (!IsHttpsAddress(query->updateInfoAddress)) {
        query->problem = "the update information is not at an https address";
        return 0;
    }
    request_.SetRequest(nullptr, nullptr, 2, nullptr);
    request_.address = query->updateInfoAddress;
    request_.headerFlag = 1;
    result = Execute(&request_);
    std::string body;
    if (result == 0 && !BodyOfOkResponse(request_.responseText, &body))
        result = kHttpError;
    if (result != 0)
        return result;
    if (body.size() > kMaxUpdateInfoBytes) {
        query->problem = "the update information is too large";
        return 0;
    }
    // A private file of our own, never a fixed name in a shared folder.
    const std::filesystem::path folder = qv::DataFolder() / "Temp";
    qv::MakeFolders(folder, 0700);
    std::string path = (folder / "temlate01201-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return kFileNotOpened;
    std::unique_ptr<FILE, FileCloser> file(fdopen(fd, "wb"));
    const bool written = file && std::fwrite(body.data(), 1, body.size(), file.get()) == body.size() &&
                         std::fflush(file.get()) == 0;
    if (!file)
        close(fd);
    file.reset();
    if (!written) {
        RemoveFile(path);
        return kFileNotOpened;
    }
    query->tempFilePath = path;
    return 0;
}

int CExec::TestProxy(CProxyTestRequest* test) {
    if (!test) return 0;
    request_.SetRequest(nullptr, nullptr, 2, nullptr);
    request_.address = test->address;
    SetProxy(test->useProxy, test->proxyHost.c_str(), test->proxyPort, test->proxyType);
    return Execute(&request_);
}

int CExec::DirectSignIn(CSignInRecord* record) {
    if (!record) return 0;
    record->word0 = 0;
    std::string name, encodedPassword;
    GetAccountCredentials(record->auction, nullptr, name, nullptr, nullptr, &encodedPassword);
    request_.SetRequest(nullptr, name.c_str(), 1, nullptr);
    request_.password = encodedPassword;
    request_.address = "https://" + GetExecHosts().signInHost + "/ws/eBayISAPI.dll?SignIn&ru=";
    Execute(&request_);
    return 0;
}

int CExec::GetCurrencyRates() {
    request_.SetRequest(nullptr, nullptr, 2, nullptr);
    request_.address = "http://" + GetExecHosts().exchangeRateHost + "/table/?from=USD";
    int result = Execute(&request_);
    if (result != 0) return result;
    ExecServices services = GetExecServices();
    return services.parseCurrencyRatesPage ? services.parseCurrencyRatesPage(request_.responseText) : kNoReader;
}

int CExec::SendToEbay(CAuctionItem* auction) {
    if (!auction) return 0;
    std::string name, encodedPassword;
    GetAccountCredentials(auction, nullptr, name, nullptr, nullptr, &encodedPassword);
    ExecHosts hosts = GetExecHosts();
    std::string number;
    {
        ItemLockScope scope(auction, 1);
        number = auction->itemNumber.str();
    }
    // The account's cookies travel with these requests, so they go over https.
    request_.SetRequest(nullptr, name.c_str(), 1, nullptr);
    request_.password = encodedPassword;
    request_.address = "https://" + hosts.trackingHost + "/ws/eBayISAPI.dll?MakeTrack&item=" + number +
                       "&fromMakeTrack=true";
    const int trackResult = Execute(&request_);
    LogStep("SendToEbay", trackResult);
    int result = trackResult;

    std::string notes;
    {
        ItemLockScope scope(auction, 1);
        notes = auction->Extras().notes;
    }
    if (!notes.empty()) {
        std::string encodedNotes;
        UrlEncodeCopy(notes, encodedNotes);
        request_.SetRequest(nullptr, name.c_str(), 1, nullptr);
        request_.password = encodedPassword;
        request_.address = "https://" + hosts.myEbayHost +
                           "/ws/eBayISAPI.dll?MyEbayBeta&SubmitAction.AddNote=x&isBulkNotesSaveMode=true";
        request_.postData = "SubmitAction.AddNote=Save&Note=" + encodedNotes + "&LineID=" + number;
        result = Execute(&request_);
        LogStep("SendToEbay.AddNote", result);
    }
    // A note delivered does not make up for an item that never reached the watch list.
    return trackResult != 0 ? trackResult : result;
}

int CExec::SignIn(CSignInRecord* record, int) {
    if (!record) return 0;
    ExecServices services = GetExecServices();
    if (services.markSignInActivity) services.markSignInActivity();
    ScopedGlobalLock lock(LOCK_SIGNIN);
    if (!lock) return 212;
    std::string name, password;
    GetAccountCredentials(record->auction, record->account, name, &password);
    if (services.signInWithBrowserProgram)
        record->signInResult = services.signInWithBrowserProgram(*record, name, password);
    else
        record->signInResult = SignInWithBrowserProgram(*record, name, password);
    if (services.endSignInBrowsers) services.endSignInBrowsers();
    return record->signInResult;
}

int CExec::InOperationSignIn(CAuctionItem* auction) {
    CSignInRecord record;
    record.auction = auction;
    return SignIn(&record, 0);
}
