/*
 * Tests for the browser button: how the main program's install folder is looked up in a registry
 * store, how a page address becomes one command-line argument that the main program parses as a
 * single add request, how that program is started, how the button object answers commands, and how
 * registration writes and removes keys. The end-to-end tests run the command-line front end and
 * the real main program, and check that the address reaches an already running instance in exactly
 * one hand-over record. Each test gets a fresh folder under /tmp that is removed afterwards. The
 * helpers spawn processes with explicit environments and wait on files or log text with bounded
 * polling.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app/CommandLine.h"
#include "browserbutton/ButtonCommand.h"
#include "browserbutton/ButtonObject.h"
#include "browserbutton/ButtonRegistration.h"
#include "HandoverReceiver.h"
#include "core/TempHome.h"
#include "mainwindow/LoopbackSites.h"
#include "platform/AtomicFile.h"
#include "platform/InstanceSocket.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The four keys the lookup-order test writes. There is one machine-level and one user-level key,
// and the second of each pair is nested one level deeper under the product key.
constexpr const char kMachine1[] = "HKEY_LOCAL_MACHINE\\software\\Quorvane";
constexpr const char kUser1[] = "HKEY_CURRENT_USER\\Software\\Quorvane";
constexpr const char kMachine2[] = "HKEY_LOCAL_MACHINE\\software\\Quorvane\\Quorvane";
constexpr const char kUser2[] = "HKEY_CURRENT_USER\\software\\Quorvane\\Quorvane";

class ButtonTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place and creates the folder, so the template must be a
    // writable array, not a string literal.
    void SetUp() override {
        char templ[] = "/tmp/qvbutton-XXXXXX";
        base_ = mkdtemp(templ);
    }
    // remove_all also takes the registry files, recording scripts and logs that the tests create
    // under base_.
    void TearDown() override { fs::remove_all(base_); }
    fs::path base_;
};

// A stand-in main program that writes its argument count and arguments, one
// a line, into args.txt beside itself.
fs::path MakeRecordingProgram(const fs::path& folder) {
    // The folder is created first, so callers can pass paths with blanks or several missing
    // levels.
    fs::create_directories(folder);
    const fs::path program = folder / "Quorvane";
    // The first line printed is "$#", so one argument gives the lines "1" and the argument.
    // Writing args.tmp and then renaming it makes args.txt appear complete in one step, so
    // AwaitFile never sees a half-written file.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                              "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n";
    // owner_all includes execute permission, which posix_spawn needs to run the script through its
    // #! line.
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

// A missing or unreadable file yields an empty vector, because getline fails at once.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Waits (bounded) for a file that another process writes.
bool AwaitFile(const fs::path& file) {
    // 500 tries of 20 ms each bound the wait to about ten seconds.
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(file))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Runs the front end with the given arguments and environment; its exit
// code, or -1 when it did not end in time.
int RunCli(std::vector<std::string> args, std::vector<std::string> env) {
    // argv[0] is the front end's own path, as a shell would pass it.
    args.insert(args.begin(), QV_BUTTON_CLI);
    std::vector<char*> argv;
    // The char pointers point into the strings of args, which is a by-value copy and lives until
    // posix_spawn returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Only PATH is added, so nothing else from the test's own environment reaches the front end or
    // the programs it starts.
    env.push_back("PATH=/usr/bin:/bin");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, QV_BUTTON_CLI, nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    // A child that has not ended within 10000 ms is reported as -1, just like a failed spawn.
    if (!qv::WaitChildProcess(pid, 10000, &status))
        return -1;
    // A child ended by a signal also gives -1, so 0 means a normal exit with status zero.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ButtonTest, MainProgramPathFollowsTheLookupOrder) {
    // Each case lists the keys in the order they are written, and the path expected for them, with
    // "" meaning nothing was found.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> values;  // key, InstallPath ("" = key only)
        const char* expected;
    };
    // The table pins down several rules. A machine key wins over user keys. The nested key of a
    // level replaces the first-level one. A user key that exists without InstallPath does not stop
    // the search. With only the nested machine key written, the result is empty.
    const Case cases[] = {
        {"nothing registered", {}, ""},
        {"machine only", {{kMachine1, "/opt/m1"}}, "/opt/m1/Quorvane"},
        {"user only", {{kUser1, "/home/u/q1"}}, "/home/u/q1/Quorvane"},
        {"machine hides user", {{kMachine1, "/opt/m1"}, {kUser1, "/home/u/q1"}}, "/opt/m1/Quorvane"},
        {"second machine key wins", {{kMachine1, "/opt/m1"}, {kMachine2, "/opt/m2"}}, "/opt/m2/Quorvane"},
        {"second user key replaces first",
         {{kUser1, "/home/u/q1"}, {kUser2, "/home/u/q2"}},
         "/home/u/q2/Quorvane"},
        {"second machine key beats user keys",
         {{kUser1, "/home/u/q1"}, {kMachine2, "/opt/m2"}, {kUser2, "/home/u/q2"}},
         "/opt/m2/Quorvane"},
        {"no user key ends the search early", {{kMachine2, "/opt/m2"}}, ""},
        {"empty user key, then second user key",
         {{kUser1, ""}, {kUser2, "/home/u/q2"}},
         "/home/u/q2/Quorvane"},
        {"no second user key keeps the first", {{kMachine1, "/opt/m1"}}, "/opt/m1/Quorvane"},
        {"empty second user key keeps the first",
         {{kUser1, "/home/u/q1"}, {kUser2, ""}},
         "/home/u/q1/Quorvane"},
    };
    // n gives each case its own store file, so keys from earlier cases cannot change later
    // results.
    int n = 0;
    for (const Case& c : cases) {
        qv::RegistryStore store(base_ / ("registry" + std::to_string(n++)));
        for (const auto& [key, path] : c.values) {
            // An empty path means the key is created without an InstallPath value.
            if (*path)
                ASSERT_TRUE(store.SetString(key, "InstallPath", path));
            else
                ASSERT_TRUE(store.CreateKey(key));
        }
        EXPECT_EQ(button::FindMainProgramPath(store), c.expected) << c.name;
    }
}

// The cases show which characters are encoded. Blanks, quotes, angle brackets, tab, newline and
// DEL become %XX. A doubled hyphen becomes %2D%2D, while the single hyphens in "Red-Shoes-Size-9"
// stay. Letters, digits, '/', '?', '=', ';' and UTF-8 bytes pass unchanged.
TEST_F(ButtonTest, AddressesAreEncodedIntoOneHarmlessArgument) {
    struct Case {
        std::string url;
        std::string encoded;
    };
    const Case cases[] = {
        {"https://www.ebay.com/itm/123456789012", "https://www.ebay.com/itm/123456789012"},
        {"https://www.ebay.com/itm/Red-Shoes-Size-9/1234", "https://www.ebay.com/itm/Red-Shoes-Size-9/1234"},
        {"https://www.ebay.com/sch/i.html?_nkw=red shoes",
         "https://www.ebay.com/sch/i.html?_nkw=red%20shoes"},
        {"https://x/\" --type=renderer \"", "https://x/%22%20%2D%2Dtype=renderer%20%22"},
        {"https://x/?a=--no-sandbox", "https://x/?a=%2D%2Dno-sandbox"},
        {"https://x/</URL></ADD_QV_END><SYNHRO_TIME>1</SYNHRO_TIME><EBAY_TIME>5</EBAY_TIME>",
         "https://x/%3C/URL%3E%3C/ADD_QV_END%3E%3CSYNHRO_TIME%3E1%3C/SYNHRO_TIME%3E%3CEBAY_TIME%3E5%3C/"
         "EBAY_TIME%3E"},
        {"https://x/\tline\nbreak\x7f", "https://x/%09line%0Abreak%7F"},
        {"https://www.ebay.de/itm/Stra\xc3\x9f"
         "e",
         "https://www.ebay.de/itm/Stra\xc3\x9f"
         "e"},
    };
    for (const Case& c : cases) {
        std::string argument, error;
        ASSERT_TRUE(button::BuildButtonArgument(c.url, &argument, &error)) << c.url;
        // Every argument has the same wrapper with COUNT 0. Because '<' and '>' in the address are
        // encoded, an address holding "</URL></ADD_QV_END><SYNHRO_TIME>…" cannot close the record
        // early or add fields.
        EXPECT_EQ(argument, "<ADD_QV_AAL_ITEM><COUNT>0</COUNT><URL>" + c.encoded + "</URL></ADD_QV_END>");
        // What the main program makes of it: one address to add, nothing else.
        const CommandLineRequest request = ParseCommandLine(argument);
        // ParseCommandLine must find exactly one item request whose url is the encoded text, with
        // count and ebayTime left at zero.
        EXPECT_EQ(request.record.kind, EXTERNAL_KIND_ITEM_OR_LIST) << c.url;
        EXPECT_EQ(request.record.count, 0);
        EXPECT_EQ(std::string(request.record.url), c.encoded);
        EXPECT_EQ(request.record.ebayTime, 0);
        // Even an address that carried "--type=renderer" must not be read as a browser subprocess
        // command line once encoded.
        EXPECT_FALSE(IsBrowserSubprocessCommandLine(argument)) << c.url;
    }
}

TEST_F(ButtonTest, AddressLengthIsBoundedByTheRecord) {
    const std::string prefix = "https://www.ebay.com/itm/";
    // The main program reads at most 2047 characters inside the request's
    // outer tags, 27 of which are the count and address tags.
    const std::string longest = prefix + std::string(2020 - prefix.size(), '7');
    std::string argument, error;
    ASSERT_TRUE(button::BuildButtonArgument(longest, &argument, &error));
    EXPECT_EQ(std::string(ParseCommandLine(argument).record.url), longest);

    // Every one of these is refused. One is 2021 characters. One is 2019 raw characters ending in
    // a blank, which encodes to %20 and makes 2021, so the bound applies to the encoded length.
    // The others are 2046 characters and the empty address.
    for (const std::string& url : {longest + "7", prefix + std::string(2018 - prefix.size(), '7') + " ",
                                   prefix + std::string(2046 - prefix.size(), '7'), std::string()}) {
        // A refused call must leave the output argument as it was and explain itself in error.
        argument = "untouched";
        error.clear();
        EXPECT_FALSE(button::BuildButtonArgument(url, &argument, &error)) << url.size();
        EXPECT_EQ(argument, "untouched");
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(ButtonTest, StartsTheMainProgramWithAnArgumentVector) {
    // A folder name with blanks checks that the program path is passed as one vector element, not
    // split by a shell.
    const fs::path folder = base_ / "install dir with blanks";
    const fs::path program = MakeRecordingProgram(folder);
    pid_t pid = -1;
    // The injected spawner records the child's pid so the test can wait for it. Returning pid > 0
    // is what StartMainProgram treats as a successful start.
    auto spawner = [&](const std::string& path, const std::vector<std::string>& args, std::string* error) {
        pid = qv::SpawnProcess(path, args, error);
        return pid > 0;
    };
    std::string error;
    // The quotes and semicolons in the address must arrive inside the single encoded argument, not
    // be run as shell text.
    const std::string url = "https://www.ebay.com/itm/1?q=a b\"; touch /tmp/pwned; echo \"";
    ASSERT_TRUE(button::StartMainProgram(program.string(), url, &error, spawner)) << error;
    // Waiting for the child first means args.txt is complete when it is read.
    ASSERT_TRUE(qv::WaitChildProcess(pid, 10000));
    const auto lines = Lines(folder / "args.txt");
    ASSERT_EQ(lines.size(), 2u);
    // A count of 1 shows the whole address arrived as a single argument.
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(
        lines[1],
        "<ADD_QV_AAL_ITEM><COUNT>0</COUNT><URL>https://www.ebay.com/itm/1?q=a%20b%22;%20touch%20/tmp/pwned;"
        "%20echo%20%22</URL></ADD_QV_END>");

    // Nothing usable registered: refused before anything starts.
    for (const std::string& path :
         {std::string(), std::string("Quorvane"), std::string("relative/Quorvane")}) {
        pid = -1;
        EXPECT_FALSE(button::StartMainProgram(path, "https://www.ebay.com/itm/1", &error, spawner)) << path;
        EXPECT_EQ(pid, -1);
    }
}

TEST_F(ButtonTest, ButtonObjectAnswersCommandsAndStartsOnlyForItsOwnCommand) {
    // The minimal site returns whatever url holds, so the test can change the page between Exec
    // calls.
    struct Site : button::ButtonSite {
        std::string url;
        std::string LocationURL() override { return url; }
    } site;
    site.url = "https://www.ebay.com/itm/42";
    const fs::path folder = base_ / "install";
    button::CQVButton object(MakeRecordingProgram(folder).string());
    std::vector<std::string> logged;
    // The log callback captures logged by reference. It is reset to nullptr at the end, so no
    // later log line reaches the destroyed vector.
    button::SetButtonLog([&](const std::string& line) { logged.push_back(line); });

    // Exec takes a command group, a command id and an option. Only a null group, id 0 and no help
    // option start the program.
    EXPECT_EQ(object.Exec(nullptr, 0, 0), button::BUTTON_OK);  // no site yet: nothing to do
    object.SetSite(&site);
    // Even after SetSite, GetSite is expected to report no site.
    EXPECT_EQ(object.GetSite(), nullptr);
    EXPECT_EQ(object.Exec("group", 0, 0), button::BUTTON_UNKNOWN_GROUP);
    EXPECT_EQ(object.Exec(nullptr, 1, 0), button::BUTTON_NOT_SUPPORTED);
    EXPECT_EQ(object.Exec(nullptr, 0, button::kButtonShowHelp), button::BUTTON_NO_HELP);
    // None of the calls above may have started the program.
    EXPECT_FALSE(fs::exists(folder / "args.txt"));

    // 3000 characters exceed the 2020-character bound. Exec still returns OK, but it logs a "too
    // long" line and starts nothing.
    site.url = std::string(3000, 'x');
    EXPECT_EQ(object.Exec(nullptr, 0, 0), button::BUTTON_OK);  // refused, logged, still OK
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("too long"), std::string::npos);

    site.url = "https://www.ebay.com/itm/42";
    // Exec does not wait for the child, so the file is awaited.
    EXPECT_EQ(object.Exec(nullptr, 0, 0), button::BUTTON_OK);
    ASSERT_TRUE(AwaitFile(folder / "args.txt"));
    EXPECT_EQ(Lines(folder / "args.txt").back(),
              "<ADD_QV_AAL_ITEM><COUNT>0</COUNT><URL>https://www.ebay.com/itm/42</URL></ADD_QV_END>");
    button::SetButtonLog(nullptr);
}

TEST_F(ButtonTest, RegistrationIsIdempotentAndUnregisterRemovesOnlyItsOwnKeys) {
    qv::RegistryStore store(base_ / "registry");
    // One foreign extension key and one foreign class key are written first, so unregistering can
    // be shown to leave them alone.
    const std::string other =
        std::string(button::kExtensionsKey) + "\\{00000000-0000-0000-0000-000000000001}";
    ASSERT_TRUE(store.SetString(other, "ButtonText", "Someone else's button"));
    ASSERT_TRUE(
        store.SetString("HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-000000000002}", "", "Other"));

    std::string error;
    const std::string module = "/opt/quorvane/Quorvane64.so";
    ASSERT_TRUE(button::RegisterButton(store, module, &error)) << error;
    // With no install path recorded, registering records the module's folder:
    // "/opt/quorvane/Quorvane64.so" gives "/opt/quorvane".
    EXPECT_EQ(store.GetString(kUser1, "InstallPath"), "/opt/quorvane") << "nothing recorded: the button's folder";
    std::string first;
    // Comparing the whole store file before and after a second registration shows that repeating
    // it changes nothing.
    ASSERT_TRUE(qv::ReadWholeFile(store.File(), first));
    ASSERT_TRUE(button::RegisterButton(store, module, &error)) << error;
    std::string second;
    ASSERT_TRUE(qv::ReadWholeFile(store.File(), second));
    EXPECT_EQ(first, second);

    const std::string extension = std::string(button::kExtensionsKey) + "\\" + button::kButtonClassId;
    EXPECT_EQ(store.GetString(extension, "ButtonText"), "Add eBay auction to Quorvane");
    EXPECT_EQ(store.GetString(extension, "MenuText"), "Quorvane");
    EXPECT_EQ(store.GetString(extension, "Icon"), "/opt/quorvane/Quorvane64.so,201");
    EXPECT_EQ(store.GetString(extension, "CLSID"), "{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}");
    EXPECT_EQ(store.GetString(extension, "ClsidExtension"), button::kButtonClassId);
    const std::string server =
        std::string("HKEY_CLASSES_ROOT\\CLSID\\") + button::kButtonClassId + "\\InprocServer32";
    EXPECT_EQ(store.GetString(server, ""), module);
    EXPECT_EQ(store.GetString(server, "ThreadingModel"), "Apartment");
    EXPECT_EQ(store.GetString("HKEY_CLASSES_ROOT\\IeButton.QVButton\\CurVer", ""), "IeButton.QVButton.1");

    // A module that moved: registering again leaves no trace of the old path.
    ASSERT_TRUE(button::RegisterButton(store, "/usr/lib/quorvane/Quorvane64.so", &error));
    EXPECT_EQ(store.GetString(server, ""), "/usr/lib/quorvane/Quorvane64.so");
    EXPECT_EQ(store.GetString(kUser1, "InstallPath"), "/opt/quorvane") << "a recorded install path stays";

    // The second round unregisters with nothing left to remove. It must still succeed and leave
    // the foreign keys and the shared extensions key in place.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(button::UnregisterButton(store, &error)) << error;
        EXPECT_FALSE(store.KeyExists(extension));
        EXPECT_FALSE(store.KeyExists(std::string("HKEY_CLASSES_ROOT\\CLSID\\") + button::kButtonClassId));
        EXPECT_FALSE(store.KeyExists("HKEY_CLASSES_ROOT\\IeButton.QVButton"));
        EXPECT_FALSE(store.KeyExists("HKEY_CLASSES_ROOT\\IeButton.QVButton.1"));
        EXPECT_TRUE(store.KeyExists(button::kExtensionsKey));
        EXPECT_EQ(store.GetString(other, "ButtonText"), "Someone else's button");
        EXPECT_EQ(store.GetString("HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-000000000002}", ""),
                  "Other");
    }
}

// The front end, as a browser extension's host would run it, with the user's
// registry store in a private configuration folder.
TEST_F(ButtonTest, CommandLineFrontEndRegistersAndStartsTheRegisteredProgram) {
    // The test's store sits at config/Quorvane/registry, the file the front end opens when
    // XDG_CONFIG_HOME points at config.
    const fs::path config = base_ / "config";
    fs::create_directories(config);
    const fs::path install = base_ / "install";
    MakeRecordingProgram(install);
    qv::RegistryStore store(config / "Quorvane" / "registry");
    ASSERT_TRUE(store.SetString(kUser1, "InstallPath", install.string()));

    // Each run gets only these two variables plus the PATH that RunCli adds.
    auto run = [&](const std::vector<std::string>& args) {
        return RunCli(args, {"XDG_CONFIG_HOME=" + config.string(), "HOME=" + base_.string()});
    };

    EXPECT_EQ(run({"register"}), 0);
    const std::string server =
        std::string("HKEY_CLASSES_ROOT\\CLSID\\") + button::kButtonClassId + "\\InprocServer32";
    // The front end registers the canonical path of the button module it was built with.
    EXPECT_EQ(store.GetString(server, ""), fs::canonical(QV_BUTTON_MODULE).string());

    EXPECT_EQ(run({"exec", "https://www.ebay.com/itm/123456789012"}), 0);
    ASSERT_TRUE(AwaitFile(install / "args.txt"));
    const auto lines = Lines(install / "args.txt");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[1],
        "<ADD_QV_AAL_ITEM><COUNT>0</COUNT><URL>https://www.ebay.com/itm/123456789012</URL></ADD_QV_END>");

    // Removing args.txt lets the last check show that none of the later runs started the program.
    fs::remove(install / "args.txt");
    // A too-long address, a page outside eBay and an unknown command must each fail with a
    // non-zero exit.
    EXPECT_NE(run({"exec", std::string(3000, 'x')}), 0);
    EXPECT_NE(run({"exec", "https://www.example.net/itm/123456789012"}), 0) << "eBay pages only";
    EXPECT_NE(run({"bogus"}), 0);
    EXPECT_EQ(run({"unregister"}), 0);
    EXPECT_FALSE(store.KeyExists(server));
    EXPECT_FALSE(fs::exists(install / "args.txt"));
}

// The button's command starts the real main program, which finds a program
// already running (this test) and hands it exactly one record with the
// encoded address.
TEST_F(ButtonTest, RealMainProgramHandsTheAddressOverToTheRunningOne) {
    const fs::path run = base_ / "run";
    const fs::path home = base_ / "home";
    fs::create_directories(run);
    // The owner-only run folder serves as XDG_RUNTIME_DIR, where the instance socket is created.
    fs::permissions(run, fs::perms::owner_all);
    fs::create_directories(home / ".config");
    qv::RegistryStore store(home / ".config" / "Quorvane" / "registry");
    // InstallPath points at the real program's folder, so the front end's exec starts the real
    // program.
    ASSERT_TRUE(store.SetString(kUser1, "InstallPath", fs::path(QV_QUORVANE).parent_path().string()));
    // The test itself becomes the running main instance. The program started by exec finds it and
    // hands the record over.
    qv::InstanceServer server(InstanceFolderIn(run));
    ASSERT_TRUE(server.TryBecomeMain());

    const std::string url =
        "https://www.ebay.com/itm/123456789012?x=\" --type=renderer <SYNHRO_TIME>1</SYNHRO_TIME>";
    ASSERT_EQ(
        RunCli({"exec", url}, {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                               "XDG_DATA_HOME=" + (home / ".local/share").string(),
                               "XDG_RUNTIME_DIR=" + run.string(), "QT_QPA_PLATFORM=offscreen"}),
        0);

    // Messages are collected for up to 15000 ms. The last must be the hand-over, and there must be
    // exactly one of them.
    const std::vector<qv::InstanceMessage> got = ReceiveUntilHandover(server, 15000);
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got.back().type, uint32_t(qv::INSTANCE_HANDOVER));
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [](const qv::InstanceMessage& m) { return m.type == qv::INSTANCE_HANDOVER; }),
              1);
    // The record is zeroed before the payload is deserialized into it.
    ExternalCommandRecord record{};
    ASSERT_TRUE(DeserializeExternalRecord(got.back().payload.data(), got.back().payload.size(), &record));
    EXPECT_EQ(record.kind, EXTERNAL_KIND_ITEM_OR_LIST);
    EXPECT_EQ(record.count, 0);
    // The injected option and tags arrive only in encoded form inside the url.
    EXPECT_STREQ(record.url,
                 "https://www.ebay.com/itm/123456789012?x=%22%20%2D%2Dtype=renderer%20%3CSYNHRO_TIME%3E1%3C/"
                 "SYNHRO_TIME%3E");
}

// The real main program against the fake eBay in a throw-away home: started
// and ended as a user would, its output in <name>.log.
class MainProgramRun {
public:
    // The body runs after every member is built, home_ included. The environment read here
    // therefore reflects whatever home_'s construction set, and XDG_RUNTIME_DIR is replaced by
    // this run's own folder.
    MainProgramRun() {
        fs::create_directories(run_);
        fs::permissions(run_, fs::perms::owner_all);
        started_ = sites.Start();
        sites.StoreSettings();
        env = {"HOME=" + std::string(getenv("HOME")), "XDG_CONFIG_HOME=" + std::string(getenv("XDG_CONFIG_HOME")),
               "XDG_DATA_HOME=" + std::string(getenv("XDG_DATA_HOME")), "XDG_RUNTIME_DIR=" + run_.string(),
               "QT_QPA_PLATFORM=offscreen"};
    }
    // waitpid with WNOHANG returns 0 while the child still runs. It is then killed and reaped, so
    // no program outlives the test.
    ~MainProgramRun() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool SitesStarted() const { return started_; }

    // An auction of the fake eBay, ending in three hours.
    void AddItem(const std::string& number) {
        fakes::BidItem item;
        item.number = number;
        // Three hours is 3 × 3600 × 1000 = 10,800,000 ms after the fake site's clock.
        item.endMs = sites.site.NowMs() + 3 * 3600 * 1000;
        sites.routes.AddItem(item);
    }

    // Starts the main program and waits (bounded) until it says it started.
    bool Start(const std::string& name) {
        log_ = home_.Root() / (name + ".log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The file actions run in order, so fd 1 is already the log when fd 2 is made a copy of
        // it. Both output streams then land in one truncated, owner-only file.
        posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> mainEnv = env;
        mainEnv.push_back("PATH=/usr/bin:/bin");
        std::vector<char*> envp;
        for (auto& e : mainEnv) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = QV_QUORVANE;
        // The program gets no arguments beyond its own path, as when a user starts it.
        char* argv[] = {program.data(), nullptr};
        const bool spawned = posix_spawn(&pid_, QV_QUORVANE, &actions, nullptr, argv, envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // Startup counts only once the log contains "main program started", checked for up to 15
        // s.
        return spawned && Until([&] { return Log().find("main program started") != std::string::npos; }, 15000);
    }

    // Ends the program with SIGTERM; true when it exits with status 0 in time.
    bool Terminate() {
        if (kill(pid_, SIGTERM) != 0)
            return false;
        int status = -1;
        const bool ended = qv::WaitChildProcess(pid_, 6000, &status);
        // pid_ is cleared only after the child has been reaped, so the destructor never signals a
        // pid that is already gone.
        if (ended)
            pid_ = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // True once the program asked the fake for the item's page.
    bool ItemRead(const std::string& number, int ms) {
        return Until(
            [&] {
                // The fake site keeps every request, so any request for "/itm/-/<number>" so far
                // counts.
                for (const auto& r : sites.site.Requests())
                    if (r.path == "/itm/-/" + number)
                        return true;
                return false;
            },
            ms);
    }

    std::string Log() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The condition is tested before the first sleep, so a condition that is already true returns
    // at once. The steady clock keeps the deadline immune to wall-clock changes.
    static bool Until(const std::function<bool()>& condition, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // The environment is public, so RunCli can give the front end the same runtime folder and
    // reach the running instance.
    std::vector<std::string> env;
    LoopbackSites sites;

private:
    TempHome home_;
    // This relies on home_ being declared, and so built, before run_.
    fs::path run_ = home_.Root() / "run";
    fs::path log_;
    pid_t pid_ = -1;
    bool started_ = false;
};

// The whole way with the real main program running against the fake eBay:
// the button's command starts a second Quorvane, which hands the running one
// exactly one record; the running one adds the auction, reads it from the
// fake and, on SIGTERM, saves it with the title the fake serves.
TEST_F(ButtonTest, ButtonCommandAddsTheAuctionToTheRunningProgram) {
    MainProgramRun program;
    ASSERT_TRUE(program.SitesStarted());
    const std::string number = "284466220055";
    program.AddItem(number);
    // The store is opened at the path the front end reads, under the XDG_CONFIG_HOME the test
    // environment provides.
    qv::RegistryStore store(fs::path(getenv("XDG_CONFIG_HOME")) / "Quorvane" / "registry");
    ASSERT_TRUE(store.SetString(kUser1, "InstallPath", fs::path(QV_QUORVANE).parent_path().string()));

    ASSERT_TRUE(program.Start("main")) << program.Log();
    // With program.env, the front end and the second program it starts use the same runtime folder
    // as the running one.
    ASSERT_EQ(RunCli({"exec", "https://www.ebay.com/itm/" + number}, program.env), 0);
    ASSERT_TRUE(program.ItemRead(number, 20000)) << "the handed-over auction is read from the fake\n"
                                                  << program.Log();
    // There is nothing to poll for the result reaching the list, so a fixed pause gives it time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the page's result reaches the list

    const std::string output = program.Log();
    size_t handOvers = 0;
    // Searching again from at + 1 counts each "hand-over: " occurrence once.
    for (size_t at = output.find("hand-over: "); at != std::string::npos;
         at = output.find("hand-over: ", at + 1))
        ++handOvers;
    EXPECT_EQ(handOvers, 1u) << output;
    // The log line must show the record's kind, count 0, from=1 and the plain address, ending the
    // line.
    EXPECT_NE(output.find("hand-over: kind=" + std::to_string(EXTERNAL_KIND_ITEM_OR_LIST) +
                          " count=0 from=1 url=https://www.ebay.com/itm/" + number + "\n"),
              std::string::npos)
        << output;

    ASSERT_TRUE(program.Terminate()) << program.Log();
    std::string data;
    // On SIGTERM the running program saves its list under XDG_DATA_HOME. The auction must appear
    // with the title "Fake item" that the fake site serves.
    ASSERT_TRUE(qv::ReadWholeFile(fs::path(getenv("XDG_DATA_HOME")) / "Quorvane 3" / "Quorvane.qv3", data));
    EXPECT_NE(data.find(number + "\t1\t1\t1\t0\tFake item\t"), std::string::npos)
        << "saved with the title the fake serves\n"
        << data;
}

// A user who never ran an installer: the first start records where the
// program lives, so the button's command finds it on a later start.
TEST_F(ButtonTest, FirstStartFromAnEmptyHomeLetsTheButtonFindTheProgram) {
    MainProgramRun program;
    ASSERT_TRUE(program.SitesStarted());
    const std::string number = "284466220066";
    program.AddItem(number);
    qv::RegistryStore store(fs::path(getenv("XDG_CONFIG_HOME")) / "Quorvane" / "registry");
    // The key is absent at first, so this home really starts with no recorded install path.
    ASSERT_FALSE(store.KeyExists(kUser1));

    ASSERT_TRUE(program.Start("first")) << program.Log();
    ASSERT_TRUE(program.Terminate()) << program.Log();
    // A fresh store on the same file reads what the program wrote while it ran.
    qv::RegistryStore after(store.File());
    // value_or("") makes a missing value compare as empty. The expected folder is canonical,
    // because that is what the program records.
    EXPECT_EQ(after.GetString(kUser1, "InstallPath").value_or(""),
              fs::canonical(QV_QUORVANE).parent_path().string());

    ASSERT_TRUE(program.Start("second")) << program.Log();
    // The second start is what the button's command then finds and hands the auction to.
    ASSERT_EQ(RunCli({"exec", "https://www.ebay.com/itm/" + number}, program.env), 0);
    EXPECT_TRUE(program.ItemRead(number, 20000)) << "the handed-over auction is read from the fake\n"
                                                  << program.Log();
    EXPECT_TRUE(program.Terminate()) << program.Log();
}

}  // namespace
