#pragma once
// Page clean-up, HTML forms (reading them, filling in the account) and the
// tests that tell a sign-in or security page from the page that was asked for.
// All functions are stateless; none transfers, locks or logs.
//
// Post bodies are "&name=value" pairs (so they begin with "&"): names are
// URL-encoded, a blank of a value is sent as "+", and every other byte of a
// value that is not plain is URL-encoded ("+" itself as "%2B").
#include <cstdint>
#include <string>
#include <string_view>

#include "ebay/HtmlHelpers.h"

class CQVArray;

// Page kinds met during sign-in (result codes).
namespace ebay {
constexpr int kPageSignIn = 208;         // the page still asks for sign-in
constexpr int kPageTooShort = 221;       // too short to be a page
constexpr int kPageVerifyCode = 260;     // verification-code page
constexpr int kPageRtmForm = 278;        // the page carries the "rtmform" form
constexpr int kPagePinReset = 285;       // PIN or password-reset page
constexpr int kPageConfirmAccount = 288; // confirm-account page
constexpr int kPageJsValidation = 289;   // JavaScript validation page
constexpr int kPageNotAMatch = 291;      // the "not a match" page
}  // namespace ebay

// What the sign-in classifier writes into the sign-in step.
struct SignInPageState {
    int plainPage = 1;  // 1 when no special page was recognised
    int pageCode = 0;   // the page kind, 0 when none
};

// 0xA0 and 0xC2 become blanks; bytes 1 to 30 are dropped.
char* CleanTextBuffer(char* buffer);
std::string& CleanPageText(std::string& page);
// CleanPageText, then removes every block that eBay hides (class="dspn" divs).
void PreparePageText(std::string& page);

// Finds a form (by a substring of its name attribute, or attrName; an empty
// formName takes the first form at or after *position) and reads its action
// and inputs. 0 found, 205 no form or no action, 206 no usable input.
int ParseHtmlForm(const char* formName, std::string_view page, std::string& action, std::string& body,
                  int* position = nullptr, const char* captureName = nullptr, std::string* captureValue = nullptr,
                  CQVArray* inputs = nullptr, const char* attrName = nullptr, bool includeCredentials = false);
int CollectFormInputs(std::string_view form, std::string& action, std::string& body, const char* captureName,
                      std::string* captureValue, CQVArray* inputs, bool includeCredentials);
// The form holding an input tag that contains both texts.
int FindFormByInput(const char* first, const char* second, std::string_view page, std::string& action,
                    std::string& body, int* position = nullptr, CQVArray* inputs = nullptr);
// Puts the account into a post body read without credentials; 1 when the form
// has a filled "recgUser" input, else 0.
int FillSignInCredentials(const CQVArray& inputs, std::string& body, std::string_view userId,
                          std::string_view password);
int FindBidForm(std::string_view page, std::string& action, std::string& body, std::string_view userId,
                std::string_view password);
// The form that asks for the bid once more; empty "maxbid" inputs get the
// maximum bid (cents) as an amount with two decimals.
int FindPlaceBidForm(std::string_view page, int64_t maxBidCents, std::string& action, std::string& body);
int ParseSignInForm(std::string_view page, CQVArray* inputs, std::string& action, std::string& body,
                    bool includeCredentials);
// The first input of the list with that name (any letter case), or null.
CImputValue* FindFormInput(const CQVArray& inputs, std::string_view name);
// The sign-in form with the account filled in and the action decoded.
int ParseDirectSignInForm(std::string_view page, CQVArray* inputs, std::string& action, std::string& body,
                          std::string_view userId, std::string_view password);

bool IsSignInPage(std::string_view page);
bool NeedsSignInForWatchList(std::string_view page);
// Classifies a page shown during sign-in; removes CR and LF from page.
int ParseSignInSecurityPage(std::string& page, SignInPageState& state, std::string& action, std::string& body);

bool IsAdultContentPage(std::string_view page);
// The adult-content form ("AdultCheck", else "AdultSigninAccepted"), ready to post.
int FindAdultContentForm(std::string_view page, std::string& action, std::string& body);
bool IsInformationVerifiedPage(std::string_view page);

std::string& UrlEncodeCopy(std::string_view text, std::string& out);
