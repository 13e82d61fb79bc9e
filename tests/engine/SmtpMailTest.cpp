// Alert e-mail against a real SMTP server on loopback: the message as it
// arrives, TLS required and verified, login only when wanted, and servers
// that go wrong.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "engine/SmtpMail.h"
#include "fakes/FakeSmtpServer.h"
#include "fakes/TestCertificates.h"

namespace {

using fakes::FakeSmtpServer;

// Splits the header block on CRLF and stops at the first empty line (end == from) or when no
// further CRLF is found, so the body after the blank separator is never included. Example: "A:
// 1\r\nB: 2\r\n\r\nbody" yields {"A: 1", "B: 2"}.
std::vector<std::string> HeaderLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < content.size()) {
        size_t end = content.find("\r\n", from);
        if (end == std::string::npos || end == from)
            break;
        lines.push_back(content.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

// Returns everything after the first CRLF CRLF pair, or an empty string when the content has no
// such separator.
std::string BodyOf(const std::string& content) {
    size_t blank = content.find("\r\n\r\n");
    return blank == std::string::npos ? std::string() : content.substr(blank + 4);
}

class SmtpMailTest : public ::testing::Test {
protected:
    // A mail ready to go to the server (the alert thread's settings).
    void Prepare(CSmtpMail& mail, const FakeSmtpServer& server, bool login = false) {
        // The third argument is the login switch; LoginOnlyWhenWanted shows the user name reaches
        // the server only when it is true.
        mail.SetServer(server.Host().c_str(), server.Port(), login);
        mail.SetUserName("alerts-user");
        mail.SetPassword("s3cret pass");
        mail.SetFrom("sniper@example.test");
        mail.SetTo("me@example.test");
        mail.SetSubject("Quorvane alert message");
        mail.SetMailer("Quorvane");
        mail.SetDisplayName("Quorvane");
        // The server's own CA file lets its certificate verify, and its connect-to entry sends the
        // host name to the loopback listener.
        mail.SetTls(server.CaFile(), {server.ConnectTo()});
        // The failure test lowers both values and expects Send to return within 5 seconds.
        mail.SetTimeouts(3000, 5000);
    }
};

TEST_F(SmtpMailTest, MessageArrivesWithItsHeaderLinesAndBodyIntact) {
    FakeSmtpServer server;
    ASSERT_TRUE(server.Start());
    // Larger than the transfer's upload buffer, so it goes in many pieces:
    // UTF-8 text, lines that start with a dot, lines near the length limit.
    std::string body =
        "<html><body>Alert - auction won ( $12.00 ) <br> Caf\xC3\xA9 \xE2\x80\x94 lamp<br>\r\n";
    // Each of these 800 lines starts with a dot, and the received body must still equal the sent
    // one byte for byte, so any dot stuffing has to be undone on arrival.
    for (int i = 0; i < 800; ++i)
        body += ".line " + std::to_string(i) + " of the report, with some words\r\n";
    // Each line is 990 letters plus CRLF, 992 bytes. Together these 60 lines add 59,520 bytes, and
    // the dotted lines add roughly 40 bytes each, which carries the total past the 80,000 checked
    // below.
    for (int i = 0; i < 60; ++i) body += std::string(990, static_cast<char>('a' + i % 26)) + "\r\n";
    body += "</body></html>";
    // Keeps the test meaningful if the loops above are ever shortened.
    ASSERT_GT(body.size(), 80000u);
    CSmtpMail mail;
    Prepare(mail, server);
    mail.SetBody(body.c_str(), true);
    ASSERT_EQ(mail.Send(), 0) << mail.GetErrorText();
    ASSERT_TRUE(server.WaitForMessages(1));
    auto received = server.Messages()[0];
    EXPECT_EQ(received.mailFrom, "sniper@example.test");
    EXPECT_EQ(received.recipients, std::vector<std::string>{"me@example.test"});

    auto headers = HeaderLines(received.content);
    // Nine lines: Date, whose value is the send time and so is checked only by prefix, plus the
    // eight fixed lines in rest, in this order.
    ASSERT_EQ(headers.size(), 9u);
    EXPECT_EQ(headers[0].rfind("Date: ", 0), 0u);
    const std::vector<std::string> rest = {
        "To: <me@example.test>",           "From: <sniper@example.test>",
        "X-Priority: 3 (Normal)",          "X-Mailer: Quorvane",
        "Subject: Quorvane alert message", "MIME-Version: 1.0",
        "Content-Transfer-Encoding: 8bit", "Content-Type: text/html; charset=\"UTF-8\""};
    EXPECT_EQ(std::vector<std::string>(headers.begin() + 1, headers.end()), rest);
    // The body arrives with an extra CRLF CRLF after the text that was sent.
    EXPECT_EQ(BodyOf(received.content), body + "\r\n\r\n");
    // Prepare was called without login, so no authentication reached the server.
    EXPECT_TRUE(server.Logins().empty());
}

TEST_F(SmtpMailTest, LoginOnlyWhenWanted) {
    FakeSmtpServer server;
    ASSERT_TRUE(server.Start());
    // The first message goes without login and the second with it, so exactly one login name is
    // recorded.
    for (bool login : {false, true}) {
        CSmtpMail mail;
        Prepare(mail, server, login);
        mail.SetBody("plain text", false);
        ASSERT_EQ(mail.Send(), 0) << mail.GetErrorText();
    }
    ASSERT_TRUE(server.WaitForMessages(2));
    EXPECT_EQ(server.Logins(), std::vector<std::string>{"alerts-user"});
    // Messages()[0] was sent with html false, so its Content-Type is text/plain.
    EXPECT_NE(server.Messages()[0].content.find("Content-Type: text/plain; charset=\"UTF-8\"\r\n"),
              std::string::npos);
}

TEST_F(SmtpMailTest, LongAndForgedHeaderValuesStayInTheirLine) {
    FakeSmtpServer server;
    ASSERT_TRUE(server.Start());
    CSmtpMail mail;
    Prepare(mail, server);
    // 296 's' characters, then a two-byte UTF-8 character, then "tail".
    mail.SetSubject((std::string(296, 's') + "\xC3\xA9" + "tail").c_str());
    mail.SetMailer("Quorvane\r\nBcc: thief@example.test");
    mail.SetTo("me@example.test\r\nX-Injected: 1");
    mail.SetBody("body", false);
    // The result is not checked, because the server may refuse the CRLF in the recipient; the
    // loops below examine only the messages that did arrive.
    mail.Send();
    // Whatever the server made of the odd recipient, no line was forged.
    for (const auto& received : server.Messages()) {
        for (const std::string& line : HeaderLines(received.content)) {
            EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
            EXPECT_NE(line.rfind("X-Injected:", 0), 0u) << line;
        }
        for (const std::string& rcpt : received.recipients) EXPECT_EQ(rcpt.find("thief"), std::string::npos);
    }

    CSmtpMail plain;
    Prepare(plain, server);
    // A 300-character subject with no other oddities; this mail must be accepted.
    plain.SetSubject(std::string(300, 's').c_str());
    plain.SetBody("body", false);
    ASSERT_EQ(plain.Send(), 0) << plain.GetErrorText();
    // Waits for the count already seen, so that the last message is complete before it is read.
    ASSERT_TRUE(server.WaitForMessages(server.Messages().size()));
    const std::string content = server.Messages().back().content;
    auto headers = HeaderLines(content);
    ASSERT_EQ(headers.size(), 9u);
    // "Subject: " is 9 bytes, so the subject is cut to 244 characters for a 253-byte line, 255
    // bytes with its CRLF.
    EXPECT_EQ(headers[5], "Subject: " + std::string(244, 's'));
    EXPECT_EQ(headers[6], "MIME-Version: 1.0");
    // The cut value is followed directly by CRLF, so nothing of it spilled into a continuation
    // line.
    EXPECT_NE(content.find(headers[5] + "\r\n"), std::string::npos);
    EXPECT_EQ(headers[5].size() + 2, 255u);
}

TEST_F(SmtpMailTest, ServersThatCannotTakeTheMailGiveACodeAndItsText) {
    struct Case {
        const char* what;
        FakeSmtpServer::Mode mode;
        bool foreignCa;
    };
    const Case cases[] = {
        {"no TLS offered", FakeSmtpServer::Mode::NoTls, false},
        {"certificate of another CA", FakeSmtpServer::Mode::StartTls, true},
        {"recipient rejected with 5xx", FakeSmtpServer::Mode::Reject, false},
        {"connection dropped during the message", FakeSmtpServer::Mode::Drop, false},
        {"server that never answers", FakeSmtpServer::Mode::Silent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSmtpServer server(c.mode);
        ASSERT_TRUE(server.Start());
        CSmtpMail mail;
        Prepare(mail, server, true);
        // Shorter timeouts keep the silent-server case within the 5-second bound checked below.
        mail.SetTimeouts(1000, 1500);
        if (c.foreignCa) {
            // A second CA with its own name; its PEM is written next to the server's file, and the
            // server's certificate does not verify against it.
            fakes::TestCertificates other({server.Host()}, "Someone Else");
            std::string file = server.CaFile() + ".other";
            ASSERT_TRUE(other.WriteCaPem(file));
            mail.SetTls(file, {server.ConnectTo()});
        }
        mail.SetBody("body", false);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(mail.Send(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_STRNE(mail.GetErrorText(), "");
        // In every mode, including a 5xx rejection and a dropped connection, no message is
        // delivered.
        EXPECT_TRUE(server.Messages().empty());
        // The password never went out without TLS.
        if (c.mode == FakeSmtpServer::Mode::NoTls)
            EXPECT_TRUE(server.Logins().empty());
    }
}

TEST_F(SmtpMailTest, AServerMissingOrUnreachableFails) {
    CSmtpMail none;
    none.SetServer("", 25, false);
    // Address joins host and port with a colon, so an empty host gives ":25".
    EXPECT_EQ(none.Address(), ":25");
    none.SetTimeouts(1000, 1500);
    EXPECT_NE(none.Send(), 0);
    EXPECT_STRNE(none.GetErrorText(), "");

    // Nothing listens on the port.
    FakeSmtpServer closed(FakeSmtpServer::Mode::Silent);
    // The server is started only to obtain a port and a connect-to entry, then stopped, so the
    // port is known but nothing answers on it.
    ASSERT_TRUE(closed.Start());
    const int port = closed.Port();
    const std::string connectTo = closed.ConnectTo();
    closed.Stop();
    CSmtpMail mail;
    mail.SetServer("smtp.example.test", port, false);
    // An empty CA file: the connection fails before any TLS would start.
    mail.SetTls({}, {connectTo});
    mail.SetTimeouts(1000, 1500);
    mail.SetFrom("a@example.test");
    mail.SetTo("b@example.test");
    // 7 singles out a failed connection, while the other failures are only checked to be nonzero.
    EXPECT_EQ(mail.Send(), 7);  // could not connect
    EXPECT_STRNE(mail.GetErrorText(), "");
}

}  // namespace
