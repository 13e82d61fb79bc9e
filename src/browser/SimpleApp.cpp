#include "browser/SimpleApp.h"

#include <QCoreApplication>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <functional>

#include "browser/SimpleHandler.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "signin/BrowserEngine.h"

namespace {

QWebEngineProfile* g_profile = nullptr;

// How long the profile's end waits for the engine to write out and close its
// cookie store; within the shutdown watchdog's time.
constexpr int64_t kCookieStoreCloseWaitMs = 3000;

std::filesystem::path ProfileFolder() {
    return qv::DataFolder(false) / "Comm" / "default";
}

// A page that opens no windows of its own and takes no certificate the system
// does not trust.
class PanePage : public QWebEnginePage {
public:
    explicit PanePage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::certificateError, this,
                [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

}  // namespace

void SimpleApp::OnBeforeCommandLineProcessing() {
    ConfigureBrowserEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QWebEngineProfile* SimpleApp::Profile() {
    if (g_profile)
        return g_profile;
    const std::filesystem::path folder = ProfileFolder();
    qv::MakeFolders(folder, 0700);
    // The engine writes some profile files as the umask lets it (0666 under
    // umask 000): what it left in earlier runs is made the user's alone.
    qv::MakeTreePrivate(folder);
    const QString path = QString::fromStdString(folder.string());
    g_profile = new QWebEngineProfile("default", QCoreApplication::instance());
    g_profile->setPersistentStoragePath(path);
    g_profile->setCachePath(path);
    g_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    // The pane shows pages; it fetches no files.
    QObject::connect(g_profile, &QWebEngineProfile::downloadRequested, g_profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    return g_profile;
}

void SimpleApp::ShutDownProfile() {
    const bool made = g_profile != nullptr;
    delete g_profile;
    g_profile = nullptr;
    if (!made)
        return;
    WaitCookieStoreClosed(ProfileFolder(), kCookieStoreCloseWaitMs);
    qv::MakeTreePrivate(ProfileFolder());
}

void SimpleApp::MakeProfilePrivateAtOnce() {
    qv::MakeTreePrivate(ProfileFolder());
}

SimpleApp::SimpleApp(QWidget* parent, const QRect& rect) : parent_(parent), rect_(rect) {}

SimpleApp::~SimpleApp() = default;

void SimpleApp::OnContextInitialized(const QString& startAddress,
                                     std::function<void(unsigned, long long, const QString&)> send) {
    browser_ = new QWebEngineView(parent_);
    auto* page = new PanePage(Profile(), browser_);
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    browser_->setPage(page);
    browser_->setGeometry(rect_);
    handler_ = new SimpleHandler(browser_, std::move(send), browser_);
    handler_->OnAfterCreated();
    if (!startAddress.isEmpty())
        page->load(QUrl(startAddress));
}
