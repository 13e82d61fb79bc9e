// The executor's web-snipe operations: fetch the snipes the service holds,
// send the program's snipes to it, and ask for one auction's result.
#include <memory>

#include "core/AuctionItem.h"
#include "core/Cipher.h"
#include "core/DialogServices.h"
#include "core/WebItem.h"
#include "ebay/Http.h"
#include "ebay/WebSnipeReplies.h"
#include "engine/Exec.h"
#include "engine/WebSnipeService.h"

namespace {

// A service request: traces show its enciphered texts masked.
class WebSnipeStream : public ST_STREAM {
public:
    // The base trace is passed through MaskWebSnipeText before it reaches a dump.
    std::string FormatTrace() const override { return MaskWebSnipeText(ST_STREAM::FormatTrace()); }
};

// The request set up for the service: the cookie file "default", save mode 2
// and the service's basic authentication; the member password for masking.
// False when the service's address is not https.
bool PrepareWebRequest(WebSnipeStream& request, const WebSnipeSettings& settings,
                       const MemberCredentials& member, const char* page, const std::string& text) {
    // An empty host is the refusal case, and no request is set up. Otherwise the host is allowed
    // before the address is set.
    std::string host = WebSnipeHost(settings.baseAddress);
    if (host.empty())
        return false;
    AllowWebSnipeHost(host);
    request.SetRequest(nullptr, nullptr, 2, settings.httpLogin.c_str());
    request.password = member.password;
    // The text goes as one query value: enciphered with the web-sync key and written as hex.
    request.address = settings.baseAddress + page + "?req=" + EncryptToHex(text, GetWebSyncKey());
    return true;
}

}  // namespace

int CExec::GetWebItems(CWebSyncRecord* record) {
    // A null record returns 0 without any transfer. Every other path stores its return value in
    // record->result as well.
    if (!record)
        return 0;
    const WebSnipeSettings settings = GetWebSnipeSettings();
    const MemberCredentials member = GetMemberCredentials();
    WebSnipeStream request;
    if (!PrepareWebRequest(request, settings, member, "/qv_ongetitems.php", WebFetchItemsText(member)))
        return record->result = RC_ADDRESS_REFUSED;
    int result = Execute(&request);
    // The reply is read only when the transfer itself succeeded. Otherwise the transfer code is
    // the result, and message and list are left as they were.
    if (result == 0)
        result =
            ParseWebSnipeItemsReply(request.responseText, record->message, record->list, &record->refused);
    return record->result = result;
}

int CExec::SendWebItems(CWebSyncRecord* record) {
    if (!record)
        return 0;
    const WebSnipeSettings settings = GetWebSnipeSettings();
    const MemberCredentials member = GetMemberCredentials();
    const std::string key = GetWebSyncKey();

    std::string body;
    CQVArray sent(false);
    // BuildWebSendBody reports how many rows went into the body and collects those rows in sent.
    // The reply is later matched against that subset, not the whole list.
    const int rows = BuildWebSendBody(record->list, key, body, sent);
    // An empty list still goes through, with a header for zero rows. Only a non-empty list of
    // which no row fit is stopped here.
    if (rows == 0 && record->list.GetSize() > 0) {
        // Every row was refused: nothing is sent.
        record->message = "The snipes are too long for the web-snipe service";
        return record->result = RC_WEB_ROW_TOO_LONG;
    }
    WebSnipeStream request;
    if (!PrepareWebRequest(request, settings, member, "/qv_onsenditems.php", WebSendHeaderText(member, rows)))
        return record->result = RC_ADDRESS_REFUSED;
    request.postData = std::move(body);
    record->result = Execute(&request);
    if (record->result != 0) {
        // A transfer failure gets a readable message from its code; the reply is not parsed.
        char text[256];
        record->message = FormatCommErrorText(record->result, text, sizeof text);
        return record->result;
    }
    record->result = ParseWebSnipeSendReply(request.responseText, record->message, sent);
    return record->result;
}

int CExec::GetWebBidResult(CAuctionItem* auction) {
    if (!auction)
        return 0;
    const WebSnipeSettings settings = GetWebSnipeSettings();
    const MemberCredentials member = GetMemberCredentials();
    std::string number;
    // The item number is copied under the auction's lock so that the transfer runs unlocked. If
    // the lock fails, the request is made with an empty number.
    if (auction->Lock()) {
        number = auction->itemNumber.str();
        auction->Unlock();
    }
    WebSnipeStream request;
    if (!PrepareWebRequest(request, settings, member, "/qv_ongetitemres.php",
                           WebFetchResultText(member, number)))
        return RC_ADDRESS_REFUSED;
    int result = Execute(&request);
    // The auction is changed only if it can be locked again. Otherwise the transfer or parse
    // result is returned and the auction is left as it was.
    if (!auction->Lock())
        return result;
    if (result == 0)
        result = ParseWebSnipeResultReply(request.responseText, *auction);
    // An auction without a web-snipe id is given one here before its last result is recorded.
    if (auction->webSnipeId == 0)
        auction->SetWebSnipeId(480, 0);
    auction->SetLastResult(0, result, 0, false);
    auction->Unlock();
    return result;
}
