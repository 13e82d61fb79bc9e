#pragma once
// The operations executor: carries out one queued request against eBay, the
// web-snipe service or the exchange-rate page. An operation is a short script
// of transfers on one reused request record: fill it, perform, read the page
// with the page readers, store the results on the auction, return one result
// code. Every worker thread owns one executor; dialogs build a temporary one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "core/Time.h"
#include "ebay/BidResultPage.h"
#include "ebay/Http.h"
#include "engine/EngineEnvironment.h"

class CAuctionItem;
class CUsers;
class CEbayTime;
class CImportItems;
struct ImportPageRequest;
struct CWebSyncRecord;

// The object of the sign-in requests and of sign-ins started inside other
// operations.
struct CSignInRecord {
    int word0 = 0;
    CAuctionItem* auction = nullptr;
    int spare = 0;
    CUsers* account = nullptr;
    int transferResult = 0;
    int signInResult = 0;
    int ownedByRequest = 0;
};

// The object of the proxy test.
struct CProxyTestRequest {
    std::string address;
    int useProxy = 0;
    std::string proxyHost;
    int proxyPort = 0;
    int proxyType = 0;
};

// The object of a file download. The file arrives in a private temporary
// file beside the target and takes the target's name (mode 0700) only when the
// answer was a 2xx, its size is the expected one and its SHA-256 the given
// one; otherwise nothing is left. An address that is not https is refused.
struct CDownloadRequest {
    qv::MessageTarget* progressWindow = nullptr;
    std::string targetPath;
    std::string address;
    int word1 = 0;
    int word2 = 0;
    int64_t expectedSize = 0;  // 0 = any size
    std::string sha256;        // 64 hexadecimal digits the file must match; required
};
// Download results besides the transfer codes.
constexpr int RC_DOWNLOAD_FILE_NOT_OPENED = 209;
constexpr int RC_DOWNLOAD_WRONG_SIZE = 221;
constexpr int RC_DOWNLOAD_WRONG_DIGEST = 222;
// The answer was not the page asked for (a non-2xx status).
constexpr int RC_HTTP_NOT_OK = 7022;
// The largest answer and update information the member service may send.
constexpr size_t kMaxUpdateInfoBytes = 256 * 1024;

// The object of the member service's query: the address (with its query)
// goes in, the answer's values come out. Unless skipUpdateInfo is set, the
// update information the answer names is fetched into a private temporary
// file, which the caller deletes.
struct CUrlToFileRequest {
    std::string address;
    bool skipUpdateInfo = false;
    int resultCode = 0;       // the service's code; 99 when the answer gives none
    int64_t serviceTime = 0;  // the service's clock, seconds since 1970
    int userId = 0;
    std::string updateInfoAddress;
    std::string passwordDigest;  // at most 127 characters
    std::string tempFilePath;
    // Why the answer or its update information cannot be used (a value that is
    // not a number, an answer or update information too large, update
    // information that is not https); empty when all is well.
    std::string problem;
};

// The member service's answer: one "key=value" a line ("Result", "Time",
// "UID", "UpdateInfo", "Digest"); the values read into the request.
void ParseMemberServiceAnswer(const std::string& answer, CUrlToFileRequest* request);

// The object of the object call: Call runs first; when it returns non-zero,
// CallAgain runs 2000 ms later.
class CExecCallObject {
public:
    virtual ~CExecCallObject() = default;
    virtual int Call(int argument) = 0;
    virtual void CallAgain(int argument) = 0;
};

// The diagnostics an executor writes into: the trace of every transfer and
// step lines. The program plugs its request dump in; null = no diagnostics.
class ExecDump {
public:
    virtual ~ExecDump() = default;
    virtual void Clear() = 0;
    virtual void AddTrace(const std::string& trace) = 0;
    // A transfer's trace with the page that came back (cookie values dropped).
    virtual void AddTrace(const std::string& trace, const std::string& page) { AddTrace(trace); }
    // Appends to the header text of the last trace, or to the dump's own header without traces.
    virtual void AppendHeader(const std::string& text) = 0;
    virtual void SetError(int code) = 0;
    virtual void WriteZip() {}
};

// Host names of the addresses the executor builds (real defaults). Schemes,
// paths and query keys are fixed by the operations.
struct ExecHosts {
    std::string usDomain = "ebay.com";
    std::string ukDomain = "ebay.co.uk";
    std::string itemHost = "www.ebay.com";
    std::string trackingHost = "cgi.ebay.com";
    std::string myEbayHost = "my.ebay.com";
    std::string usTimeHost = "cgi.ebay.com";
    std::string ukTimeHost = "cgi.ebay.co.uk";
    std::string signInHost = "signin.ebay.com";
    std::string ukSignInHost = "signin.ebay.co.uk";
    std::string ukHomeHost = "www.ebay.co.uk";
    std::string offerHost = "offer.ebay.com";
    std::string accountHost = "cgi.ebay.com";
    std::string exchangeRateHost = "www.x-rates.com";
};
void SetExecHosts(const ExecHosts& hosts);
ExecHosts GetExecHosts();

// What the executor reaches in other parts of the program: page readers,
// sign-in, the web-snipe requests, the clock setter and the queue's sign-in
// mark. The program wires them in; an operation whose reader is missing
// reports 201.
struct ExecServices {
    std::function<int(std::string& page, CAuctionItem& auction, int value)> parseItemPage;
    std::function<int(std::string_view page, std::string& address)> parsePlaceBidUrl;
    std::function<int(std::string& page, CAuctionItem& auction, bool hiddenIsError)> parseBidStatusMessage;
    std::function<int(std::string& page, CAuctionItem& auction)> parseSellerAccountPage;
    std::function<int(std::string& page, CAuctionItem& auction)> parseShippingRates;
    std::function<int(std::string& page)> parseCurrencyRatesPage;
    // Reads the official time page into the clock: page, clock, 1 = US page, transfer ms.
    std::function<int(std::string& page, CEbayTime& clock, int usPage, int durationMs)> parseOfficialTimePage;
    // Stands in for the sign-in browser (tests): one sign-in of the account,
    // run under the sign-in lock. Empty: the sign-in browser program is used.
    std::function<int(CSignInRecord& record, const std::string& name, const std::string& password)>
        signInWithBrowserProgram;
    // Stands in for the web-snipe requests (734, 735, 744); empty: the executor's own.
    std::function<int(int type, void* object)> webRequest;
    std::function<void()> markSignInActivity;
    // Sets the computer's clock; true on success.
    std::function<bool(const CTime& localTime)> setPcTime;
    // Ends leftover sign-in browser processes.
    std::function<void()> endSignInBrowsers;
};
void SetExecServices(ExecServices services);
ExecServices GetExecServices();

// The sign-in browser's executable: "Merrowgate" next to the running program
// unless another one was set (an empty path restores that).
void SetSignInProgram(const std::filesystem::path& program);
std::filesystem::path GetSignInProgram();
// The channel the My eBay imports talk to the sign-in browser over ("Import";
// tests that run side by side give each process its own).
void SetImportChannelName(const std::string& name);
std::string GetImportChannelName();

class CExec : public CQVHTTP, public IRequestExecutor {
public:
    explicit CExec(ExecDump* dump = nullptr);
    CExec(int workerIndex, ExecDump* dump);
    ~CExec() override;

    void Reset() override;
    void ApplySettings();
    int ExecuteCommand(qv::MessageTarget* window, int type, void* object, int source, int value,
                       int spare) override;
    // One transfer with the executor's additions: entity fix-up, site choice,
    // one followed meta refresh, the trace.
    int Execute(ST_STREAM* request) override;
    int LogStep(const char* tag, int result);
    int GetDurationMs() const;
    CUsers* GetAccountCredentials(CAuctionItem* auction, CUsers* account, std::string& name,
                                  std::string* password = nullptr, std::string* encodedName = nullptr,
                                  std::string* encodedPassword = nullptr);

    // Operations.
    int SyncEbayTime(CEbayTime* clock);
    // Reads the official time page for its Date header alone (see EBAY_TIME_PROBE).
    int ProbeEbayTime(CEbayTime* clock);
    int GetItemImage(CAuctionItem* auction);
    int DownloadFile(CDownloadRequest* request);
    int GetUrlToFile(CUrlToFileRequest* request);
    int TestProxy(CProxyTestRequest* request);
    int DirectSignIn(CSignInRecord* record);
    int GetCurrencyRates();
    int SendToEbay(CAuctionItem* auction);
    int SignIn(CSignInRecord* record, int source);
    // The sign-in check: reads the account's watch list and signs in when
    // eBay asks for it.
    int CheckSignIn(CSignInRecord* record, int source);
    // The sign-in page to start a sign-in with; returns the site's domain flag
    // (1 = the UK page, with the client switched to the UK site).
    int SelectSignInPage(std::string& address, CUsers* account, CAuctionItem* auction);
    int ParseRefreshItem(CAuctionItem* auction, int type, int value, std::string* pageCopy);
    int PrepareBid(CAuctionItem* auction);
    int ProcessBid(CAuctionItem* auction);
    int ProcessBuyItNow(CAuctionItem* auction);
    // The web-snipe service: fetch its snipes (734), send ours (735), and one
    // auction's web-snipe result (744).
    int GetWebItems(CWebSyncRecord* record);
    int SendWebItems(CWebSyncRecord* record);
    int GetWebBidResult(CAuctionItem* auction);

    // List import pages: the first page of a search or seller list (with the
    // address served after redirects), any later page, and the My eBay lists
    // read through the sign-in browser.
    int GetImportData(ImportPageRequest* request);
    int FetchPage(ImportPageRequest* request);
    int ImportWithBrowserProgram(int type, CImportItems* job, bool resetCounters, int spare);

    ST_STREAM& Request() { return request_; }
    int WorkerIndex() const { return workerIndex_; }
    // From another thread (a cancel): ends the transfer under way and makes
    // every later one end before it starts, with RC_TRANSFER_STOPPED.
    void Stop();

private:
    void ChooseSite(std::string& address);
    // eBay's clock holds no reading and the official page (result) could not
    // be read: the Date header of the time page's own answer starts it, else
    // that of a page read for this over https from the item host.
    void StartEbayClockFromDate(CEbayTime& clock, int result);
    int InOperationSignIn(CAuctionItem* auction);
    // One conversation with the sign-in browser for the record's account.
    int SignInWithBrowserProgram(CSignInRecord& record, const std::string& name, const std::string& password);
    // The request set up for a bid transfer with the bidding account.
    void SetBidRequest(const std::string& account, const std::string& encodedPassword, bool json);
    std::string OldMakeBidBody(CAuctionItem* auction, const std::string& encodedName,
                               const std::string& encodedPassword);
    std::string OldMakeBidAddress(CAuctionItem* auction);
    // The code of eBay's answer to a bid post (transfer is the post's own
    // result); failures that leave the bid's fate open are stored as the last result.
    using AnswerReader = int (*)(std::string page, CAuctionItem& auction);
    int ReadBidAnswer(CAuctionItem* auction, int transfer, const char* step,
                      AnswerReader read = ParseBidResultPage);
    // Puts eBay's first answer in the log when the bid tries again.
    void LogBidAnswer(CAuctionItem* auction, int code, const char* next);

    ST_STREAM request_;
    std::mutex stopMutex_;
    ST_STREAM* running_ = nullptr;  // the transfer under way, under stopMutex_
    bool stopped_ = false;
    int workerIndex_ = -1;
    ExecDump* dump_ = nullptr;
    CAuctionItem* currentAuction_ = nullptr;
    CUsers* currentAccount_ = nullptr;
    int currentType_ = 0;
    int64_t startMs_ = 0;
    int64_t endMs_ = 0;
};

// Runs one request on a temporary executor; the operation's duration in ms
// through duration. Used by the clock synchronisation on demand and the
// connection test.
int RunExecCommand(int spare, int type, void* object, int source, int value, int* duration,
                   ExecDump* dump = nullptr);
