/*
 * Runs a loopback SMTP server for tests, either by writing a Python aiosmtpd script into a fresh
 * temporary directory and spawning it, or, in Silent mode, by opening a listening socket that is
 * never accepted. The directory is the only channel between the two processes. The script
 * announces its port in a file, and Messages, WaitForMessages and Logins read back the message,
 * envelope and login files it writes. The constructor makes the directory and certificates, Start
 * writes the CA, server certificate, key and script and then waits for the port, and Stop ends the
 * child; the destructor also deletes the directory.
 */
#include "fakes/FakeSmtpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "fakes/TestCertificates.h"

// Passed to posix_spawn so the Python child inherits this process's environment.
extern char** environ;

namespace fakes {

namespace {

// The server: writes its port to "port" once listening, each message to
// "msg-<n>.eml" with its envelope in "msg-<n>.env" (sender, then one
// recipient a line), and each login's user name to "logins".
const char* const kServerScript = R"PY(
import asyncio, os, socket, ssl, sys, time
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

mode, workdir = sys.argv[1], sys.argv[2]
count = 0

class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if mode == "reject":
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        global count
        if mode == "drop":
            server.transport.close()
            return None
        count += 1
        base = os.path.join(workdir, "msg-%d" % count)
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        os.rename(base + ".eml.part", base + ".eml")
        return "250 Message accepted for delivery"

def authenticate(server, session, envelope, mechanism, auth_data):
    with open(os.path.join(workdir, "logins"), "a") as f:
        f.write(auth_data.login.decode("utf-8", "replace") + "\n")
    return AuthResult(success=True)

probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()

kwargs = dict(authenticator=authenticate, auth_require_tls=True)
if mode != "notls":
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(workdir, "cert.pem"), os.path.join(workdir, "key.pem"))
    kwargs.update(tls_context=context, require_starttls=True)
else:
    kwargs.update(auth_require_tls=False)
controller = Controller(Handler(), hostname="127.0.0.1", port=port, data_size_limit=0, ready_timeout=60, **kwargs)
controller.start()
with open(os.path.join(workdir, "port.part"), "w") as f:
    f.write(str(port))
os.rename(os.path.join(workdir, "port.part"), os.path.join(workdir, "port"))
try:
    while True:
        time.sleep(3600)
finally:
    controller.stop()
)PY";

// Reads a whole file as bytes; a file that does not exist yet gives an empty string, which Start,
// Messages and Logins take to mean nothing has been written so far.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes the certificate when cert is non-null, otherwise the private key unencrypted, both in PEM
// form; the fclose result is included so a failed final flush also counts as failure.
bool WritePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    bool ok = cert ? PEM_write_X509(f, cert) == 1
                   : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(f) == 0 && ok;
}

// Maps the mode to the script's first argument. StartTls and Silent both fall through to
// "starttls", but Silent never spawns the script.
const char* ModeName(FakeSmtpServer::Mode mode) {
    switch (mode) {
        case FakeSmtpServer::Mode::NoTls:
            return "notls";
        case FakeSmtpServer::Mode::Reject:
            return "reject";
        case FakeSmtpServer::Mode::Drop:
            return "drop";
        default:
            return "starttls";
    }
}

}  // namespace

FakeSmtpServer::FakeSmtpServer(Mode mode, const std::string& host) : mode_(mode), host_(host) {
    // mkdtemp replaces the XXXXXX in place; on failure dir_ stays empty and Start returns false at
    // once.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvsmtpXXXXXX").string();
    if (::mkdtemp(tmpl.data()))
        dir_ = tmpl;
    certificates_ = std::make_unique<TestCertificates>(std::vector<std::string>{host});
}

// Stop runs first so no child is still writing into the directory while it is removed; the
// error_code overload keeps removal failures from throwing out of the destructor.
FakeSmtpServer::~FakeSmtpServer() {
    Stop();
    std::error_code ec;
    if (!dir_.empty())
        std::filesystem::remove_all(dir_, ec);
}

std::string FakeSmtpServer::CaFile() const {
    return (dir_ / "ca.pem").string();
}

std::string FakeSmtpServer::ConnectTo() const {
    return host_ + ":" + std::to_string(port_) + ":127.0.0.1:" + std::to_string(port_);
}

bool FakeSmtpServer::Start() {
    // The CA file is written in every mode, so clients can be set up the same way even for Silent
    // and NoTls.
    if (dir_.empty() || !certificates_->WriteCaPem(CaFile()))
        return false;
    if (mode_ == Mode::Silent) {
        // Listens, never accepts: the connection is made and no greeting ever comes.
        silentSocket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Binding port 0 lets the kernel choose a free port; getsockname then reads it back into
        // address.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The listen backlog lets the kernel complete connections by itself, so a client connects
        // but, with no accept and no write, waits for a greeting forever.
        if (silentSocket_ < 0 ||
            ::bind(silentSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(silentSocket_, 4) != 0 ||
            ::getsockname(silentSocket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        port_ = ntohs(address.sin_port);
        return true;
    }
    // The script loads cert.pem and key.pem from the directory for STARTTLS; they are written even
    // for modes that do not use TLS.
    if (!WritePem(dir_ / "cert.pem", certificates_->ServerCert(), nullptr) ||
        !WritePem(dir_ / "key.pem", nullptr, certificates_->ServerKey()))
        return false;
    std::ofstream(dir_ / "server.py") << kServerScript;
    // args owns the strings and argv only points into them, so args must stay alive until
    // posix_spawn returns.
    std::vector<std::string> args = {"/usr/bin/python3", (dir_ / "server.py").string(), ModeName(mode_),
                                     dir_.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The server's own output goes to a log file beside its messages.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (dir_ / "server.log").string();
    // Opens server.log as the child's standard output and duplicates it onto standard error, so
    // Python tracebacks land there too.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn returns an error number instead of setting errno; on failure pid_ is reset so
    // Stop has nothing to signal.
    int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        pid_ = -1;
        return false;
    }
    // Python and its mail server take seconds to start on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        // The script writes port.part and renames it, so a non-empty port file always holds the
        // whole number.
        std::string port = ReadFile(dir_ / "port");
        if (!port.empty()) {
            port_ = std::atoi(port.c_str());
            return port_ > 0;
        }
        // A child that exits before announcing its port, for example when the script fails, is
        // reaped here so Start fails at once instead of waiting out the 60 s.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void FakeSmtpServer::Stop() {
    if (silentSocket_ >= 0) {
        ::close(silentSocket_);
        silentSocket_ = -1;
    }
    // The silent socket is closed first; a server that was never spawned, or was already reaped,
    // has pid_ -1 and needs no signal.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // SIGTERM gets up to 3 s, polled every 10 ms; after that SIGKILL and a blocking waitpid reap
    // the child so no zombie remains.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (::waitpid(pid_, nullptr, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

// Scans msg-1, msg-2, … and stops at the first missing .eml. The script writes the .env before
// renaming the .eml into place, so each .eml found already has its complete envelope.
std::vector<FakeSmtpServer::Received> FakeSmtpServer::Messages() const {
    std::vector<Received> out;
    for (int n = 1;; ++n) {
        std::filesystem::path base = dir_ / ("msg-" + std::to_string(n));
        if (!std::filesystem::exists(base.string() + ".eml"))
            break;
        Received r;
        r.content = ReadFile(base.string() + ".eml");
        std::istringstream envelope(ReadFile(base.string() + ".env"));
        // The first envelope line is the sender; every later non-empty line is a recipient, so the
        // file's final newline adds no empty recipient.
        std::getline(envelope, r.mailFrom);
        for (std::string line; std::getline(envelope, line);)
            if (!line.empty())
                r.recipients.push_back(line);
        out.push_back(std::move(r));
    }
    return out;
}

// Re-reads the directory every 10 ms and succeeds as soon as at least n messages exist, so extra
// messages do not fail the wait.
bool FakeSmtpServer::WaitForMessages(size_t n, int realMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (Messages().size() < n) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// One user name a line, in the order the logins happened; with no login yet the file is absent and
// the list is empty.
std::vector<std::string> FakeSmtpServer::Logins() const {
    std::vector<std::string> out;
    std::istringstream in(ReadFile(dir_ / "logins"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

}  // namespace fakes
