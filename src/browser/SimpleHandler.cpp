#include "browser/SimpleHandler.h"

#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser/BrowserLogic.h"

SimpleHandler::SimpleHandler(QWebEngineView* browser, Send send, QObject* parent)
    : QObject(parent), browser_(browser), send_(std::move(send)) {
    QWebEnginePage* page = browser_->page();
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        send_(MSG_BROWSER_LOAD_START, 0, {});
        SendLoadingState(true);
    });
    connect(page, &QWebEnginePage::loadingChanged, this, &SimpleHandler::OnLoadingChanged);
    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        send_(MSG_BROWSER_ADDRESS_CHANGE, 0, url.toString());
        SendLoadingState(loading_);
    });
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) { browser_->setWindowTitle(title); });
}

void SimpleHandler::OnAfterCreated() {
    send_(MSG_BROWSER_CREATED, 1, {});
}

int SimpleHandler::LoadingState() const {
    int bits = loading_ ? kBrowserLoading : 0;
    if (browser_->history()->canGoBack())
        bits |= kBrowserCanGoBack;
    if (browser_->history()->canGoForward())
        bits |= kBrowserCanGoForward;
    return bits;
}

void SimpleHandler::SendLoadingState(bool loading) {
    loading_ = loading;
    send_(MSG_BROWSER_LOADING_STATE, LoadingState(), {});
}

void SimpleHandler::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    // The engine of this version does not report the status of a page that
    // loaded; an HTTP failure carries its status as the error code.
    const bool httpError = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    const int status = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ? 200
                       : httpError                                                   ? info.errorCode()
                                                                                     : 0;
    send_(MSG_BROWSER_LOAD_END, status, {});
    SendLoadingState(false);
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || info.isErrorPage() || httpError)
        return;
    const QString page = BrowserErrorPage(info.url().toString(), info.errorString(), info.errorCode());
    if (page.isEmpty())
        return;
    browser_->page()->load(QUrl("data:text/html;base64," + QString::fromLatin1(page.toUtf8().toBase64())));
}
