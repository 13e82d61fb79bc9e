// eBay page addresses and the page opener.
#include "core/EbayPages.h"

#include <sys/stat.h>

#include <mutex>
#include <thread>

#include "core/AuctionItem.h"
#include "core/ControlServices.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "platform/Process.h"

namespace {

std::mutex g_openerMutex;
std::filesystem::path g_opener;

std::filesystem::path OpenerProgram() {
    {
        std::lock_guard lock(g_openerMutex);
        if (!g_opener.empty())
            return g_opener;
    }
    if (const char* path = std::getenv("PATH")) {
        std::string folders = path;
        size_t from = 0;
        while (from <= folders.size()) {
            size_t end = folders.find(':', from);
            std::filesystem::path candidate =
                std::filesystem::path(
                    folders.substr(from, end == std::string::npos ? std::string::npos : end - from)) /
                "xdg-open";
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
    }
    return "/usr/bin/xdg-open";
}

// Texts from the auction go into the address encoded.
std::string Encoded(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool IsWebAddress(const std::string& address) {
    std::string scheme = address.substr(0, 8);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme.rfind("https://", 0) == 0 || scheme.rfind("http://", 0) == 0;
}

}  // namespace

void SetPageOpenerProgram(const std::filesystem::path& program) {
    std::lock_guard lock(g_openerMutex);
    g_opener = program;
}

std::string& CGlobals::BuildEbayUrl(int kind, std::string& out, const CAuctionItem* auction, int arg) {
    out.clear();
    if (!auction)
        return out;
    int siteIndex = preferredSite;
    if (siteIndex < 0 || siteIndex >= static_cast<int>(sites_.size()))
        siteIndex = 0;
    if (CUsers* user = FindUserForItem(auction); user && user->ownShipping && user->siteIndex != -1)
        siteIndex = user->siteIndex;
    CPreferredSite* site = GetSite(siteIndex);
    CPreferredSite* us = GetSite(0);
    CPreferredSite* uk = sites_.size() > 1 ? GetSite(1) : nullptr;
    if (!site || !us)
        return out;
    // Every page goes over https: the browser carries the user's eBay cookies.
    const std::string item = Encoded(auction->itemNumber.str());
    const std::string seller = Encoded(auction->seller.str());
    const std::string otherDomain = site->domainFlag == 1 && uk ? uk->domain : us->domain;
    const std::string home = "https://www." + site->domain;
    switch (kind) {
        case EBAY_PAGE_ITEM:
            out = home + "/itm/-/" + item + "?nordt=true&rt=nc";
            break;
        case EBAY_PAGE_BIDS:
            out = home + "/bfl/viewbids/" + item;
            break;
        case EBAY_PAGE_SELLER_ITEMS:
            out = home + "/sch/" + seller + "/m.html?_ipg&_from&_nkw&_armrs=1&_sop=12";
            break;
        case EBAY_PAGE_ACCOUNT:
            out = site->requestAddress +
                  "?ViewAccount&pagination=0&printerfriendly=false&skip=0&userid=" + seller +
                  "&daysback=-4&acctpagetype=0&itemId=" + item + "&showZero=0&sortorder=0&hc=1";
            break;
        case EBAY_PAGE_CONTACT_SELLER:
            out = "https://contact." + otherDomain +
                  "/ws/eBayISAPI.dll?ShowSellerFAQ&_trksid=p4340.l1499&frm=284&rt=nc&iid=" + item +
                  "&ssPageName=PageSellerM2MFAQ_VI&redirect=0&requested=" + seller;
            break;
        case EBAY_PAGE_ACCOUNT_PRINT:
            out = "https://cgi." + otherDomain +
                  "/ws/eBayISAPI.dll?ViewAccount&pagination=0&printerfriendly=true&skip=0&userid=" + seller +
                  "&daysback=-4&acctpagetype=0&itemId=" + item + "&showZero=0&sortorder=0&hc=1";
            break;
        case EBAY_PAGE_FEEDBACK: {
            out = "https://feedback." + site->domain +
                  "/ws/eBayISAPI.dll?LeaveFeedbackShow&useridto=" + seller + "&item=" + item;
            const std::string transaction = auction->GetTransactionId();
            if (arg == 1 && !transaction.empty())
                out += "&transactid=" + Encoded(transaction);
            out += "&ssPageName=STRK:MEWNX:LF";
            break;
        }
        case EBAY_PAGE_ITEM_TITLE:
            out = home + "/itm/-/" + item + "#itemTitle";
            break;
        default:
            break;
    }
    return out;
}

void OpenEbayPage(CAuctionItem* auction, int kind, int arg) {
    std::string address;
    TheGlobals().BuildEbayUrl(kind, address, auction, arg);
    if (!address.empty())
        OpenUrl(address, 5, false, true);
}

int OpenUrl(const std::string& address, int show, bool mustExist, bool useEmbedded) {
    const bool web = IsWebAddress(address);
    if (useEmbedded && web) {
        if (qv::MessageTarget* browser = ProgramValues::BrowserWnd()) {
            std::string text = address;
            STR_MESSAGE message;
            SendStrMessage(&message, browser, UIK_OPEN_URL, text.data(), 0);
            return 0;
        }
    }
    if (!web) {
        struct stat st {};
        // Local files only where the caller asks for an existing one.
        if (!mustExist || ::stat(address.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return 0;
    }
    // The opener gets the address as one argument, never through a shell.
    std::string error;
    const std::filesystem::path opener = OpenerProgram();
    const pid_t pid = qv::SpawnProcess(opener, {opener.filename().string(), address}, &error);
    if (pid <= 0)
        return 2;
    // The opener ends once the browser has the address; it is reaped aside.
    std::thread([pid] { qv::WaitChildProcess(pid, 60000); }).detach();
    return 33;
}
