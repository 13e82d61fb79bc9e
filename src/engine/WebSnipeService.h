#pragma once
// The web-snipe service: where it lives, how the program signs in to it, and
// the request texts it expects. Every request text is enciphered under the
// web-sync key (single DES, upper-case hexadecimal) and travels as the query
// value "req" or, for the rows of a send, as body values "row000", "row001"...
// The service's address must be https: the texts carry the member-service
// password and the rows the eBay passwords.
#include <string>
#include <string_view>

#include "core/DialogServices.h"

class CQVArray;
class CWEBItem;

struct WebSnipeSettings {
    // Scheme, host and base path; the page names are appended.
    std::string baseAddress = "https://sync.quorvane.com/qv";
    // HTTP basic authentication of the service, "user:password".
    std::string httpLogin = "zu:pe8rik";
};
void SetWebSnipeSettings(const WebSnipeSettings& settings);
WebSnipeSettings GetWebSnipeSettings();
// Reads "WebSnipeBase" of "Options\Hosts" and "WebSyncHttpLogin" of
// "Options\Advanced"; a base address that is not https on a plain host name
// is ignored with a log line and the default is used.
void LoadWebSnipeSettings();

// True for "https://" + a plain host name, optionally followed by a path.
bool IsWebSnipeBaseAddress(std::string_view address);
// The host of an https base address; empty when it is not one.
std::string WebSnipeHost(std::string_view address);
// Lets the service's host receive the credentials of the web-snipe requests
// (the HTTP layer sends credentials only to the hosts it lists); run before
// each request, since the list may have been set again since.
void AllowWebSnipeHost(const std::string& host);

// The request texts, before enciphering.
std::string WebFetchItemsText(const MemberCredentials& member);
std::string WebFetchResultText(const MemberCredentials& member, std::string_view itemNumber);
std::string WebSendHeaderText(const MemberCredentials& member, int rows);
std::string WebSendRowText(int row, const CWEBItem& item);

// The body of a send: one "row%03d=<hex>\n" value per row, joined by "&". A
// row whose text is longer than the cipher takes gets RC_WEB_ROW_TOO_LONG as
// its error code and is left out; sent receives the rows that went into the
// body, in order (the service numbers its answers by them). Returns the count.
int BuildWebSendBody(const CQVArray& rows, const std::string& key, std::string& body, CQVArray& sent);

// The text with every enciphered value ("req=" and "rowNNN=" values) masked,
// for traces and logs.
std::string MaskWebSnipeText(std::string text);
