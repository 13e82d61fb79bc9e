// The member service's query (request 718): the answer's values, and the
// update information fetched into a private temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ExecFixture.h"
#include "engine/RequestTypes.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// Collects the files in the data folder's Temp directory whose names start with the fixed prefix.
// The error_code overload means a missing directory gives an empty list rather than an exception,
// so tests can use "empty" to mean no file was left behind.
std::vector<fs::path> TempFiles() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(qv::DataFolder() / "Temp", ec))
        if (e.path().filename().string().rfind("temlate01201", 0) == 0)
            out.push_back(e.path());
    return out;
}

TEST_F(ExecFixture, MemberQueryReadsTheAnswerAndFetchesTheUpdateInformation) {
    const std::string info = "[Program]\r\nCurrentVersion=3.5.13.0\r\n";
    // The service answer uses CRLF line endings and carries a 200-character digest, so the test
    // can check how long a digest may be when it is kept.
    site_.SetPage("/update3.php",
                  "Result=0\r\nTime=1700000000\r\nUID=42\r\nUpdateInfo=https://www.ebay.com/info.ini\r\n"
                  "Digest=" +
                      std::string(200, 'd') + "\r\n",
                  "text/plain");
    site_.SetPage("/info.ini", info, "text/plain");

    CUrlToFileRequest query;
    query.address = "https://www.ebay.com/update3.php?req=abc";
    // Run returns 0 here and the answer's values land in the request's fields; the update
    // information named by UpdateInfo is fetched into a file whose path is returned in
    // tempFilePath.
    EXPECT_EQ(0, Run(GET_URL_TO_FILE, &query));
    EXPECT_EQ(0, query.resultCode);
    EXPECT_EQ(1700000000, query.serviceTime);
    EXPECT_EQ(42, query.userId);
    // The 200 'd' characters come back cut to their first 127.
    EXPECT_EQ(std::string(127, 'd'), query.passwordDigest);
    ASSERT_FALSE(query.tempFilePath.empty());
    // The temporary file must sit directly in the data folder's Temp directory, the same place
    // TempFiles looks.
    EXPECT_EQ(fs::path(query.tempFilePath).parent_path(), qv::DataFolder() / "Temp");
    struct stat st {};
    ASSERT_EQ(0, stat(query.tempFilePath.c_str(), &st));
    // Only the permission bits are compared: 0600 means the owner may read and write, and nobody
    // else has any access.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    std::ifstream in(query.tempFilePath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(info, text.str());
    // The test deletes the file itself, so the later checks that no temporary file is left start
    // from an empty directory.
    fs::remove(query.tempFilePath);

    // Asked without update information: the answer alone.
    CUrlToFileRequest bare;
    bare.address = query.address;
    // With skipUpdateInfo set, the answer is still parsed but nothing is fetched and no file is
    // made.
    bare.skipUpdateInfo = true;
    EXPECT_EQ(0, Run(GET_URL_TO_FILE, &bare));
    EXPECT_EQ(42, bare.userId);
    EXPECT_TRUE(bare.tempFilePath.empty());
    // One request in total: it came from the first query, so the bare query asked for nothing
    // more.
    EXPECT_EQ(1u, site_.RequestsTo("/info.ini").size());
}

TEST_F(ExecFixture, MemberQueryFailuresLeaveNoFileBehind) {
    // This answer uses bare LF endings, has no Result or Time line, and names an update page the
    // fake site does not serve.
    site_.SetPage("/update3.php", "UID=7\nUpdateInfo=https://www.ebay.com/gone.ini\n", "text/plain");
    CUrlToFileRequest query;
    query.address = "https://www.ebay.com/update3.php?req=abc";
    const int result = Run(GET_URL_TO_FILE, &query);
    EXPECT_EQ(99, query.resultCode);  // the answer gave no code
    EXPECT_EQ(7, query.userId);
    EXPECT_NE(0, result);  // the update information is not there
    EXPECT_TRUE(query.tempFilePath.empty());
    // The failed fetch must not leave a partly written temporary file.
    EXPECT_TRUE(TempFiles().empty());

    CUrlToFileRequest unreachable;
    // Port 1 has no listener, so the query itself fails before any update information could be
    // named.
    unreachable.address = "https://www.ebay.com:1/update3.php";
    EXPECT_NE(0, Run(GET_URL_TO_FILE, &unreachable));
    EXPECT_TRUE(TempFiles().empty());
}

// What comes back from the service is outside input: an answer that cannot be
// trusted is marked, its update information is neither fetched nor kept.
TEST_F(ExecFixture, MemberQueryMarksAnswersItCannotUse) {
    site_.SetPage("/info.ini", "[Program]\r\nCurrentVersion=3.5.13.0\r\n", "text/plain");
    // A page of more than 10 MB, used to check that oversized update information is refused rather
    // than kept.
    site_.SetPage("/big.ini", "[Program]\r\n" + std::string(10 * 1024 * 1024, ';'), "text/plain");
    const std::string ok = "Result=0\nTime=1700000000\nUID=42\nUpdateInfo=https://www.ebay.com/info.ini\n";
    // problem says whether query.problem should be filled; infoFetches is how many requests
    // /info.ini should get in that case.
    struct Case {
        const char* name;
        std::string answer;
        bool problem;
        size_t infoFetches;
    };
    // Only the first answer is usable; each other case breaks one rule: a non-numeric field, an
    // oversized digest, an update address that is not https, or oversized update information.
    const Case cases[] = {
        {"well formed", ok, false, 1},
        {"time not a number", "Result=0\nTime=17e8\nUID=42\nUpdateInfo=https://www.ebay.com/info.ini\n", true, 0},
        {"user id not a number", "Result=0\nTime=1700000000\nUID=4x2\nUpdateInfo=https://www.ebay.com/info.ini\n",
         true, 0},
        {"1 MB digest", ok + "Digest=" + std::string(1024 * 1024, 'a') + "\n", true, 0},
        {"update information over http", "Result=0\nTime=1700000000\nUpdateInfo=http://www.ebay.com/info.ini\n",
         true, 0},
        {"10 MB update information", "Result=0\nTime=1700000000\nUpdateInfo=https://www.ebay.com/big.ini\n", true,
         0},
    };
    for (const Case& c : cases) {
        // Clearing the request record per case keeps each infoFetches count to that case's own
        // requests.
        site_.ClearRequests();
        site_.SetPage("/update3.php", c.answer, "text/plain");
        CUrlToFileRequest query;
        query.address = "https://www.ebay.com/update3.php?req=abc";
        // An unusable answer is still a successful run: the fault shows only in query.problem, and
        // the problem text is printed when the check fails.
        EXPECT_EQ(0, Run(GET_URL_TO_FILE, &query)) << c.name;
        EXPECT_EQ(c.problem, !query.problem.empty()) << c.name << ": " << query.problem;
        EXPECT_EQ(c.infoFetches, site_.RequestsTo("/info.ini").size()) << c.name;
        // A temporary file is expected exactly when the answer had no problem, tying the file to a
        // usable answer.
        EXPECT_EQ(c.problem, query.tempFilePath.empty()) << c.name;
        if (!query.tempFilePath.empty())
            fs::remove(query.tempFilePath);
        // This runs for the well-formed case too, after its file has been removed, so every case
        // must leave the Temp directory without matching files.
        EXPECT_TRUE(TempFiles().empty()) << c.name;
    }
    // A server error is a failed request, not an answer without values.
    fakes::Fault fault;
    // The path is a regular expression, so the dot is escaped to match only a literal dot.
    fault.pathRegex = "/update3\\.php";
    fault.status = 503;
    site_.AddFault(fault);
    CUrlToFileRequest query;
    query.address = "https://www.ebay.com/update3.php?req=abc";
    EXPECT_EQ(7022, Run(GET_URL_TO_FILE, &query));
}

}  // namespace
