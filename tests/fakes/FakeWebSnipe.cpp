/*
 * Fakes a web-snipe service on top of FakeEbay, whose four routes answer the program's item list,
 * send and result calls. Each handler takes the shared mutex, checks the Basic Authorization
 * header, deciphers the hexadecimal req parameter with DES in ECB mode and splits it into
 * key:value fields. It checks those fields against the expected layout and records the first
 * mismatch in the call's problem instead of refusing the call. Answers are built from the rows,
 * bid results and row errors set by the setters and wrapped by Frame, which a configured failure
 * replaces; each answered call is kept for Calls.
 */
#include "fakes/FakeWebSnipe.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>

namespace fakes {

namespace {

// Standard padded Base64, used only to build the expected Basic credentials. Example: "Man" fills
// one whole group and gives "TWFu"; "Ma" leaves two bytes, giving three characters and one '=',
// "TWE=".
std::string Base64(const std::string& in) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Accepts 0–9 and A–F only; any other character gives -1, which makes Decipher fail.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;  // the program writes upper-case digits only
}

// "k1:v1;k2:v2..." split at ';' into (key, value) in order; the value of the
// last field keeps any further ';' (the send row's data field).
std::vector<std::pair<std::string, std::string>> Fields(const std::string& text, size_t maxFields) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    // The loop runs while pos <= size, so an empty text still yields one ("", "") field and a
    // trailing ';' yields a final empty field.
    while (pos <= text.size()) {
        // Once out holds maxFields-1 fields, the end is forced to the text's end. Example:
        // "a:1;b:2;c:3" with maxFields 2 gives (a, 1) and (b, "2;c:3").
        size_t end = out.size() + 1 == maxFields ? text.size() : text.find(';', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string field = text.substr(pos, end - pos);
        // Only the first ':' splits, so values may contain ':'; a field without one becomes a key
        // with an empty value.
        size_t colon = field.find(':');
        if (colon == std::string::npos)
            out.emplace_back(field, "");
        else
            out.emplace_back(field.substr(0, colon), field.substr(colon + 1));
        pos = end + 1;
    }
    return out;
}

// Returns the text between the first begin and the next end after it; a missing marker gives an
// empty string, which looks the same as an empty value.
std::string Between(const std::string& text, const std::string& begin, const std::string& end) {
    size_t b = text.find(begin);
    if (b == std::string::npos)
        return {};
    b += begin.size();
    size_t e = text.find(end, b);
    return e == std::string::npos ? std::string() : text.substr(b, e - b);
}

// An empty expected value checks only the key. The first mismatch in count, key or value is
// written to problem and ends the check; callers ignore the result and read problem.
bool Expect(const std::vector<std::pair<std::string, std::string>>& fields,
            const std::vector<std::pair<std::string, std::string>>& expected, std::string& problem) {
    if (fields.size() != expected.size()) {
        problem = "wrong field count";
        return false;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].first != expected[i].first) {
            problem = "field " + std::to_string(i) + " is " + fields[i].first;
            return false;
        }
        if (!expected[i].second.empty() && fields[i].second != expected[i].second) {
            problem = "field " + fields[i].first + " is " + fields[i].second;
            return false;
        }
    }
    return true;
}

}  // namespace

struct FakeWebSnipe::Impl {
    // The site serves only kHost, under its own CA name; the outer class passes its CA file and
    // connect-to entries through.
    FakeEbay site{[] {
        FakeEbay::Options o;
        o.hosts = {FakeWebSnipe::kHost};
        o.caCommonName = "Quorvane Test CA";
        return o;
    }()};
    // Guards every field below; handlers and setters lock it.
    mutable std::mutex mutex;
    // Defaults for the cipher key, the Basic login and the member's name and password; the setters
    // replace them.
    std::string key = "Pn4vKq2Z";
    std::string login = "zu:pe8rik";
    std::string user = "member";
    std::string password = "member-pass";
    std::vector<WebSnipeRow> snipes;
    // -1 makes cnt report the real number of rows; SetAnnouncedCount makes it report another
    // value.
    int announced = -1;
    // Both maps are keyed by item: result strings for the result call, and error code and text for
    // sent rows.
    std::map<std::string, std::vector<std::string>> bidResults;
    std::map<std::string, std::pair<int, std::string>> rowErrors;
    WebSnipeFailure failure = WebSnipeFailure::None;
    std::vector<WebSnipeCall> calls;

    // The frame around status and message, or the configured fault.
    std::string Frame(int status, const std::string& message, const std::string& inner,
                      const std::string& after) {
        // Any failure other than None replaces the whole answer. NonNumericStatus still carries
        // after (the row table), MissingTable drops it, and CutReply stops in the middle of a tag.
        switch (failure) {
            case WebSnipeFailure::BadPassword:
                return "<adres><id>3</id><text>Login failed (98)</text></adres>";
            case WebSnipeFailure::ServiceError:
                return "<adres><id>4</id><text>Failure (99)</text></adres>";
            case WebSnipeFailure::MissingFrame:
                return "<html><body>Service unavailable</body></html>";
            case WebSnipeFailure::CutReply:
                return "<adres><id>0</id><text>Don";
            case WebSnipeFailure::NonNumericStatus:
                return "<adres><id>OK</id><text>Done</text><cnt>1</cnt></adres>" + after;
            case WebSnipeFailure::MissingTable:
                return "<adres><id>0</id><text>Done</text><cnt>1</cnt></adres>";
            case WebSnipeFailure::None:
                break;
        }
        // Normal layout: status and message inside adres, inner (cnt or row answers) before its
        // close, then after on a new line, all inside html.
        return "<html><adres><id>" + std::to_string(status) + "</id><text>" + message + "</text>" + inner +
               "</adres>\n" + after + "</html>";
    }

    // The whole header is compared, so scheme, spelling and credentials must match exactly.
    bool Authorised(const httplib::Request& req) {
        return req.get_header_value("Authorization") == "Basic " + Base64(login);
    }

    // Records the call; false (with a 401 challenge or a refusal written) when
    // it is not to be answered.
    bool Begin(const httplib::Request& req, httplib::Response& res, const std::string& page,
               WebSnipeCall& call) {
        // The request is recorded before the authorisation check, but a refused call returns
        // before Finish and so never reaches calls.
        call.page = page;
        call.method = req.method;
        call.rawBody = req.body;
        call.rawQuery = req.has_param("req") ? req.get_param_value("req") : std::string();
        call.authorised = Authorised(req);
        if (!call.authorised) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"qv\"");
            return false;
        }
        // A deciphering failure is only noted and leaves text empty; the field check that follows
        // then finds too few fields and overwrites the note with its own.
        if (!Decipher(call.rawQuery, key, call.text))
            call.problem = "req is not enciphered hexadecimal";
        return true;
    }

    // The call is moved in, so each answered request is stored exactly once, under the lock its
    // handler holds.
    void Finish(httplib::Response& res, WebSnipeCall call, const std::string& body) {
        calls.push_back(std::move(call));
        res.set_content(body, "text/html");
    }

    // The member's user and password sit in two neighbouring fields starting at userField; too few
    // fields count as no match.
    bool MemberMatches(const std::vector<std::pair<std::string, std::string>>& f, size_t userField) const {
        return f.size() > userField + 1 && f[userField].second == user && f[userField + 1].second == password;
    }

    void GetItems(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        WebSnipeCall call;
        if (!Begin(req, res, "qv_ongetitems.php", call))
            return;
        auto f = Fields(call.text, 5);
        Expect(f, {{"qv", "quorvane"}, {"user", ""}, {"pass", ""}, {"empty", "1"}, {"empty2", "2"}},
               call.problem);
        // Only a well-formed request is checked for the member; a malformed one still gets the
        // table, and the test reads the problem instead.
        if (call.problem.empty() && !MemberMatches(f, 1))
            return Finish(res, std::move(call), "<adres><id>3</id><text>Login failed (98)</text></adres>");
        std::string table = "<table n='res'>";
        for (size_t i = 0; i < snipes.size(); ++i) {
            const WebSnipeRow& r = snipes[i];
            table += "<tr n='row" + std::to_string(i) + "'>";
            // Empty values leave the cell out entirely, so tests can build rows with missing
            // cells.
            auto cell = [&](const char* n, const std::string& v) {
                if (!v.empty())
                    table += std::string("<td class='c' n='") + n + "'>" + v + "</td>";
            };
            cell("i", r.item);
            cell("q", r.quantity);
            cell("p", r.maxBidCents);
            cell("t", r.leadSeconds);
            cell("u", r.user);
            cell("id", r.id);
            cell("ad", r.added);
            table += "</tr>\n";
        }
        table += "</table>";
        // Example: with three rows and SetAnnouncedCount(5), cnt says 5 while the table holds
        // three rows.
        int count = announced >= 0 ? announced : static_cast<int>(snipes.size());
        Finish(res, std::move(call), Frame(0, "Done", "<cnt>" + std::to_string(count) + "</cnt>", table));
    }

    void SendItems(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        WebSnipeCall call;
        if (!Begin(req, res, "qv_onsenditems.php", call))
            return;
        // Five fields are expected, but up to six are split, so any extra ';' gives a sixth field
        // and a wrong field count.
        auto f = Fields(call.text, 6);
        Expect(f, {{"qv", "quorvane"}, {"req", "3"}, {"user", ""}, {"pass", ""}, {"rows", ""}}, call.problem);
        // The body: "row000=<hex>\n&row001=<hex>\n..."
        std::string answers;
        size_t pos = 0;
        int index = 0;
        while (pos < req.body.size()) {
            size_t end = req.body.find('&', pos);
            if (end == std::string::npos)
                end = req.body.size();
            std::string part = req.body.substr(pos, end - pos);
            char name[16];
            std::snprintf(name, sizeof name, "row%03d=", index);
            // Parts must come in order from row000 and each must end in a newline; the first bad
            // part ends parsing.
            if (part.rfind(name, 0) != 0 || part.empty() || part.back() != '\n') {
                call.problem = "body part " + std::to_string(index) + " is malformed";
                break;
            }
            std::string text;
            // Drops the 7-character "rowNNN=" and the final newline, leaving only the hexadecimal.
            if (!Decipher(part.substr(7, part.size() - 8), key, text))
                call.problem = "row is not enciphered";
            char head[40];
            std::snprintf(head, sizeof head, "qv:quorvane;data:<row%03d>", index);
            // The deciphered row must begin with its own index, as in "qv:quorvane;data:<row002>"
            // for the third part, and end with "</row>".
            if (text.rfind(head, 0) != 0 || text.size() < 6 ||
                text.compare(text.size() - 6, 6, "</row>") != 0)
                call.problem = "row " + std::to_string(index) + " is not a row text";
            call.rows.push_back(text);
            // The item comes from the row's first <a> element; only items with a configured error
            // get an answer row, the rest get none.
            std::string item = Between(text, "<a>", "</a>");
            auto error = rowErrors.find(item);
            if (error != rowErrors.end()) {
                char tag[16];
                std::snprintf(tag, sizeof tag, "<row%03d>", index);
                answers += tag + std::string("<a>") + item + "</a><aerr>" +
                           std::to_string(error->second.first) + "</aerr><atxt>" + error->second.second +
                           "</atxt></row>";
            }
            pos = end + 1;
            ++index;
        }
        // Checked only when all else passed and exactly five fields exist: the rows value must
        // equal the number of body parts.
        if (call.problem.empty() && f.size() == 5 && f[4].second != std::to_string(index))
            call.problem = "rows says " + f[4].second + " but the body holds " + std::to_string(index);
        // Rows in the body go with POST and none with GET; a GET carrying rows or a POST without
        // any is flagged.
        if (call.problem.empty() && (index > 0) != (req.method == "POST"))
            call.problem = "wrong method";
        if (call.problem.empty() && !MemberMatches(f, 2))
            return Finish(res, std::move(call), "<adres><id>3</id><text>Login failed (98)</text></adres>");
        Finish(res, std::move(call), Frame(0, "Saved", answers, ""));
    }

    void GetResult(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        WebSnipeCall call;
        if (!Begin(req, res, "qv_ongetitemres.php", call))
            return;
        auto f = Fields(call.text, 6);
        Expect(
            f,
            {{"qv", "quorvane"}, {"user", ""}, {"pass", ""}, {"item", ""}, {"empty", "1"}, {"empty2", "2"}},
            call.problem);
        // The item is the fourth field's value; with too few fields an empty item is looked up and
        // normally finds no results.
        std::string item = f.size() > 3 ? f[3].second : std::string();
        std::vector<std::string> results;
        auto found = bidResults.find(item);
        if (found != bidResults.end())
            results = found->second;
        std::string table = "<table n='res'>";
        for (size_t i = 0; i < results.size(); ++i)
            table += "<tr n='row" + std::to_string(i) + "'><td n='br'>" + results[i] + "</td></tr>";
        table += "</table>";
        // cnt gives the number of results, and the table is sent only when there is at least one
        // result.
        Finish(res, std::move(call),
               Frame(0, "Result", "<cnt>" + std::to_string(results.size()) + "</cnt>",
                     results.empty() ? "" : table));
    }
};

// Route patterns are regular expressions, hence the escaped dots. Both GET and POST of the send
// page go to SendItems, which checks the method against the body. The lambdas reach impl_ through
// this.
FakeWebSnipe::FakeWebSnipe() : impl_(std::make_unique<Impl>()) {
    const std::string base = kBasePath;
    impl_->site.AddRoute("GET", base + "/qv_ongetitems\\.php",
                         [this](const httplib::Request& q, httplib::Response& r) { impl_->GetItems(q, r); });
    impl_->site.AddRoute("GET", base + "/qv_onsenditems\\.php",
                         [this](const httplib::Request& q, httplib::Response& r) { impl_->SendItems(q, r); });
    impl_->site.AddRoute("POST", base + "/qv_onsenditems\\.php",
                         [this](const httplib::Request& q, httplib::Response& r) { impl_->SendItems(q, r); });
    impl_->site.AddRoute("GET", base + "/qv_ongetitemres\\.php",
                         [this](const httplib::Request& q, httplib::Response& r) { impl_->GetResult(q, r); });
}

FakeWebSnipe::~FakeWebSnipe() {
    // Stops the site before impl_ is destroyed, since the routes call into impl_.
    Stop();
}

bool FakeWebSnipe::Start() {
    return impl_->site.Start();
}
void FakeWebSnipe::Stop() {
    impl_->site.Stop();
}
std::string FakeWebSnipe::BaseAddress() const {
    return std::string("https://") + kHost + kBasePath;
}
std::vector<std::string> FakeWebSnipe::ConnectToEntries() const {
    return impl_->site.ConnectToEntries();
}
const std::string& FakeWebSnipe::CaFile() const {
    return impl_->site.CaFile();
}

void FakeWebSnipe::SetCipherKey(const std::string& key) {
    std::lock_guard lock(impl_->mutex);
    impl_->key = key;
}
void FakeWebSnipe::SetHttpLogin(const std::string& login) {
    std::lock_guard lock(impl_->mutex);
    impl_->login = login;
}
void FakeWebSnipe::SetMember(const std::string& user, const std::string& password) {
    std::lock_guard lock(impl_->mutex);
    impl_->user = user;
    impl_->password = password;
}
void FakeWebSnipe::SetSnipes(std::vector<WebSnipeRow> rows) {
    std::lock_guard lock(impl_->mutex);
    impl_->snipes = std::move(rows);
}
void FakeWebSnipe::SetAnnouncedCount(int count) {
    std::lock_guard lock(impl_->mutex);
    impl_->announced = count;
}
void FakeWebSnipe::SetBidResults(const std::string& item, std::vector<std::string> results) {
    std::lock_guard lock(impl_->mutex);
    impl_->bidResults[item] = std::move(results);
}
void FakeWebSnipe::SetRowError(const std::string& item, int code, const std::string& text) {
    std::lock_guard lock(impl_->mutex);
    impl_->rowErrors[item] = {code, text};
}
// Not under the mutex: the delay is held by the site itself.
void FakeWebSnipe::SetDelayMs(int ms) {
    impl_->site.SetResponseDelayMs(ms);
}

void FakeWebSnipe::SetFailure(WebSnipeFailure failure) {
    std::lock_guard lock(impl_->mutex);
    impl_->failure = failure;
}
size_t FakeWebSnipe::Arrived() const {
    // Read from the site's own request record rather than from calls.
    return impl_->site.Requests().size();
}

std::vector<WebSnipeCall> FakeWebSnipe::Calls() const {
    // Returns a copy taken under the lock, so tests can read while handlers are running.
    std::lock_guard lock(impl_->mutex);
    return impl_->calls;
}

bool FakeWebSnipe::Decipher(const std::string& hex, const std::string& key, std::string& out) {
    out.clear();
    // The hexadecimal must be a non-empty multiple of 16 characters (two per byte, 8-byte DES
    // blocks), and the key exactly 8 bytes. Example: 32 characters give 16 bytes, two blocks.
    if (hex.empty() || hex.size() % 16 != 0 || key.size() != 8)
        return false;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    // OpenSSL 3 keeps DES in the legacy provider, and explicitly loading one provider stops the
    // default from loading on its own, so both are loaded; the statics make this happen once per
    // process.
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    (void)legacy;
    (void)standard;
    EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
    if (!des)
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Eight spare bytes leave room for anything EVP_DecryptFinal_ex writes after the update.
    std::string plain(bytes.size() + 8, '\0');
    int n = 0, m = 0;
    // Padding is off, so the input must be whole blocks, which the length check ensures, and the
    // plain text comes back with whatever filler the sender added.
    bool ok =
        EVP_DecryptInit_ex(ctx, des, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr) &&
        EVP_CIPHER_CTX_set_padding(ctx, 0) &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n,
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size())) &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(des);
    if (!ok)
        return false;
    plain.resize(static_cast<size_t>(n + m));
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    out = plain;
    return true;
}

}  // namespace fakes
