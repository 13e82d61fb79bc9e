#include "ebay/Forms.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/QVArray.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "ebay/TextUtil.h"

using namespace ebay;

namespace {

constexpr size_t npos = std::string_view::npos;

bool Contains(std::string_view text, std::string_view what) { return text.find(what) != npos; }

std::string NamePart(std::string_view name) { return UrlEncoded(name); }

// The "&name=value" pair of a listed input as it stands in a body.
std::string ListedPair(const CImputValue& input) {
    return "&" + NamePart(input.name) + "=" + FormEncodeValue(input.value);
}

std::string PageTitleLower(std::string_view page) {
    std::string title;
    if (TextBetween(page, title, "<title>", "</title>") != kFound) return {};
    return AsciiLower(title);
}

}  // namespace

char* CleanTextBuffer(char* buffer) {
    if (!buffer) return buffer;
    char* out = buffer;
    for (char* p = buffer; *p; ++p) {
        unsigned char b = static_cast<unsigned char>(*p);
        if (b == 0xA0 || b == 0xC2) b = ' ';
        if (b >= 1 && b <= 30) continue;
        *out++ = static_cast<char>(b);
    }
    *out = '\0';
    return buffer;
}

std::string& CleanPageText(std::string& page) {
    size_t out = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(page[i]);
        if (b == 0xA0 || b == 0xC2) b = ' ';
        if (b >= 1 && b <= 30) continue;
        page[out++] = static_cast<char>(b);
    }
    page.resize(out);
    return page;
}

void PreparePageText(std::string& page) {
    CleanPageText(page);
    std::string block;
    int start = 0;
    for (;;) {
        int endPos = 0;
        if (FindMatchingElement(page, block, "class=\"dspn\"", "</div>", &endPos, start, true) != kFound) break;
        // The block's "<" is where the search resumes once every copy is gone:
        // a hidden block that directly follows is removed too.
        size_t blockStart = static_cast<size_t>(endPos) - block.size();
        ReplaceAll(page, block, "");
        start = static_cast<int>(blockStart);
    }
}

int CollectFormInputs(std::string_view form, std::string& action, std::string& body, const char* captureName,
                      std::string* captureValue, CQVArray* inputs, bool includeCredentials) {
    int result = kNoInputs;
    body.clear();
    if (form.empty() || HtmlAttributeValue(form, "action", action) != kFound) return kFoundNot;
    std::string tag;
    int pos = 0;
    while (ExtractHtmlElement(form, tag, "<input ", ">", &pos, pos, true) == kFound) {
        CImputValue input;
        if (ReadInputAttributes(tag, input) != kFound) continue;
        if (captureName && captureValue && EqualsNoCase(input.name, captureName)) *captureValue = input.value;
        std::string encoded = FormEncodeValue(input.value, false);
        ReplaceAll(input.value, " ", "+");
        if (includeCredentials || (!EqualsNoCase(input.name, "userid") && !EqualsNoCase(input.name, "pass"))) {
            body += "&" + NamePart(input.name) + "=" + encoded;
            result = kFound;
            if (inputs) inputs->Add(new CImputValue(input));
        }
    }
    return result;
}

int ParseHtmlForm(const char* formName, std::string_view page, std::string& action, std::string& body,
                  int* position, const char* captureName, std::string* captureValue, CQVArray* inputs,
                  const char* attrName, bool includeCredentials) {
    action.clear();
    body.clear();
    int pos = position ? *position : 0;
    std::string form;
    if (ExtractHtmlElement(page, form, "<form", "</form>", &pos, pos, true) != kFound) {
        if (position) *position = pos;
        return kFoundNot;
    }
    const char* attribute = (attrName && *attrName) ? attrName : "name";
    while (formName && *formName) {
        std::string value;
        if (HtmlAttributeValue(form, attribute, value) == kFound && Contains(value, formName)) break;
        if (ExtractHtmlElement(page, form, "<form", "</form>", &pos, pos, true) != kFound) {
            form.clear();
            break;
        }
    }
    if (position) *position = pos;
    int result = CollectFormInputs(form, action, body, captureName, captureValue, inputs, includeCredentials);
    ReplaceAll(action, "&amp;", "&");
    return result;
}

int FindFormByInput(const char* first, const char* second, std::string_view page, std::string& action,
                    std::string& body, int* position, CQVArray* inputs) {
    if (!first || !second) return kFoundNot;
    int pos = position ? *position : 0;
    std::string form, tag;
    while (ExtractHtmlElement(page, form, "<form", "</form>", &pos, pos, true) == kFound) {
        int tagPos = 0;
        while (ExtractHtmlElement(form, tag, "<input ", ">", &tagPos, tagPos, true) == kFound) {
            if (Contains(tag, first) && Contains(tag, second)) {
                if (position) *position = pos;
                return CollectFormInputs(form, action, body, nullptr, nullptr, inputs, false);
            }
        }
    }
    return kFoundNot;
}

int FillSignInCredentials(const CQVArray& inputs, std::string& body, std::string_view userId,
                          std::string_view password) {
    ReplaceAll(body, "keepMeSignInOption=0", "keepMeSignInOption=1");
    ReplaceAll(body, "javascriptenabled=1", "javascriptenabled=0");
    std::string user = UrlEncoded(userId);
    std::string pass = UrlEncoded(password);
    if (ReplaceAll(body, "&pass=", "&pass=" + pass) == 0) body += "&pass=" + pass;
    int result = 0;
    for (CObject* obj : inputs) {
        auto* input = dynamic_cast<CImputValue*>(obj);
        if (!input) continue;
        if (EqualsNoCase(input->name, "recgUser") && !input->value.empty()) result = 1;
        if (EqualsNoCase(input->type, "password") && input->name != "pass") {
            ReplaceAll(body, ListedPair(*input), "&" + NamePart(input->name) + "=" + pass);
        } else if (Contains(input->placeholder, "email or username") && EqualsNoCase(input->type, "text")) {
            ReplaceAll(body, ListedPair(*input), "&" + NamePart(input->name) + "=" + user);
        }
    }
    if (ReplaceAll(body, "&userid=", "&userid=" + user) == 0 && result == 0) body += "&userid=" + user;
    return result;
}

int FindBidForm(std::string_view page, std::string& action, std::string& body, std::string_view userId,
                std::string_view password) {
    CQVArray inputs(true);
    int result = kFoundNot;
    for (const char* second : {"MakeBid", "BinConfirm", "PlaceBid"}) {
        inputs.Clear();
        int pos = 0;
        result = FindFormByInput("MfcISAPICommand", second, page, action, body, &pos, &inputs);
        if (result == kFound) break;
    }
    if (result != kFound) return result;
    UrlDecodeInPlace(action);
    ReplaceAll(action, "&amp;", "&");
    FillSignInCredentials(inputs, body, userId, password);
    return kFound;
}

int FindPlaceBidForm(std::string_view page, int64_t maxBidCents, std::string& action, std::string& body) {
    CQVArray inputs(true);
    for (const char* name : {"PlaceBid", "reviewbid", "reviewbin"}) {
        inputs.Clear();
        int pos = 0;
        if (ParseHtmlForm(name, page, action, body, &pos, nullptr, nullptr, &inputs) != kFound) continue;
        if (!Contains(body, "maxbid=")) return kFoundNot;
        char amount[64];
        snprintf(amount, sizeof amount, "%.2f", static_cast<double>(maxBidCents) / 100.0);
        for (CObject* obj : inputs) {
            auto* input = dynamic_cast<CImputValue*>(obj);
            if (input && input->name == "maxbid" && input->value.empty()) input->value = amount;
        }
        BuildPostData(inputs, body);
        return kFound;
    }
    return kFoundNot;
}

int ParseSignInForm(std::string_view page, CQVArray* inputs, std::string& action, std::string& body,
                    bool includeCredentials) {
    int pos = 0;
    int result = ParseHtmlForm("signin-form", page, action, body, &pos, nullptr, nullptr, inputs, nullptr,
                               includeCredentials);
    if (result == kFound) return result;
    pos = 0;
    return ParseHtmlForm("SignInForm", page, action, body, &pos, nullptr, nullptr, inputs, nullptr,
                         includeCredentials);
}

CImputValue* FindFormInput(const CQVArray& inputs, std::string_view name) {
    for (CObject* obj : inputs) {
        auto* input = dynamic_cast<CImputValue*>(obj);
        if (input && EqualsNoCase(input->name, name)) return input;
    }
    return nullptr;
}

int ParseDirectSignInForm(std::string_view page, CQVArray* inputs, std::string& action, std::string& body,
                          std::string_view userId, std::string_view password) {
    CQVArray local(true);
    CQVArray* list = inputs ? inputs : &local;
    int result = ParseSignInForm(page, list, action, body, false);
    if (result != kFound) return result;
    UrlDecodeInPlace(action);
    ReplaceAll(action, "&amp;", "&");
    FillSignInCredentials(*list, body, userId, password);
    return kFound;
}

bool IsSignInPage(std::string_view page) {
    static const char* const kMarkers[] = {
        "To continue, register or sign in",
        "eBay members, sign in to save time for bidding, selling, and other activities",
        "Your sign in information is not valid",
        "ign in or register to continue",
        "ign in to your account",
        "<form name=\"SignInForm",
        "class=\"signin-view-container\"",
        "Oops, that's not a match",
        "lready an eBay user?",
        "Enter your User ID and Password",
        "lease sign in again to make changes to your account",
        "TextSpan\",\"text\":\"sign in or register\",\"styles",
        "Please verify yourself",
        "<form id=\"SignInForm",
    };
    for (const char* marker : kMarkers)
        if (Contains(page, marker)) return true;
    std::string title = PageTitleLower(page);
    return Contains(title, "security measure") || Contains(title, "sign in or register");
}

bool NeedsSignInForWatchList(std::string_view page) {
    if (IsSignInPage(page)) return true;
    std::string title;
    if (TextBetween(page, title, "<title>", "</title>") != kFound) return true;
    return !Contains(AsciiLower(title), "my ebay - watch");
}

int ParseSignInSecurityPage(std::string& page, SignInPageState& state, std::string& action, std::string& body) {
    if (page.size() < 2000) return kPageTooShort;
    ReplaceAll(page, "\n", "");
    ReplaceAll(page, "\r", "");
    state.plainPage = 1;
    state.pageCode = 0;

    struct Group {
        std::initializer_list<const char*> markers;
        int code;
    };
    static const Group kGroups[] = {
        {{">Verification code</label>"}, kPageVerifyCode},
        {{"We'll provide you with a PIN that you'll enter on the next page", "<title>Reset your password</title>"},
         kPagePinReset},
        {{"<title>Confirm your account</title>", "<h1>Confirm your account</h1>",
          "efore you continue, we need to verify your identity and confirm", "d like to receive your confirmation code",
          "Please verify yourself to continue"},
         kPageConfirmAccount},
        {{"Validating JavaScript Engine"}, kPageJsValidation},
        {{"s, that's not a match"}, kPageNotAMatch},
        {{"Security Measure", "enter the verification code", "nter a verification code to continue",
          ">Verification code</label>"},
         kPageVerifyCode},
        {{"Your sign in information is not valid", "To continue, register or sign in", "Page Not Responding",
          "eBay members, sign in to save time for bidding, selling, and other activities",
          "ign in or register to continue", "ign in to your account", "Sign in to My eBay", "Keep me signed in for"},
         kPageSignIn},
    };
    bool found = false;
    for (const Group& group : kGroups) {
        for (const char* marker : group.markers) {
            if (Contains(page, marker)) {
                found = true;
                break;
            }
        }
        if (!found && group.code == kPageSignIn && IsSignInPage(page)) found = true;
        if (found) {
            state.pageCode = group.code;
            state.plainPage = 0;
            break;
        }
    }
    int pos = 0;
    if (ParseHtmlForm("rtmform", page, action, body, &pos) == kFound) return kPageRtmForm;
    return state.pageCode;
}

bool IsAdultContentPage(std::string_view page) {
    std::string title;
    if (ExtractHtmlElement(page, title, "class=\"sectiontitle", "</td>") == kFound && Contains(title, "Adult Login"))
        return true;
    return Contains(page, "Sign in to view mature content") ||
           Contains(page, "Access to mature content is restricted to members age 18 and older.") ||
           Contains(page, "Sign in to your account") || Contains(page, "Sign in to view Adult Only content");
}

int FindAdultContentForm(std::string_view page, std::string& action, std::string& body) {
    int result = kFoundNot;
    for (const char* name : {"AdultCheck", "AdultSigninAccepted"}) {
        int pos = 0;
        result = ParseHtmlForm(name, page, action, body, &pos);
        if (result == kFound) break;
    }
    if (result != kFound) return result;
    UrlDecodeInPlace(action);
    ReplaceAll(action, "&amp;", "&");
    ReplaceAll(body, "&amp;", "&");
    if (!Contains(body, "Submit=submit")) body += "&Submit=submit";
    return kFound;
}

bool IsInformationVerifiedPage(std::string_view page) {
    std::string title;
    return ExtractHtmlElement(page, title, "class=\"pagetitle", "</span>") == kFound &&
           Contains(title, "Information Verified");
}

std::string& UrlEncodeCopy(std::string_view text, std::string& out) {
    out = UrlEncoded(text);
    return out;
}
