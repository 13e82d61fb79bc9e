#pragma once
// The browser's client: turns the page's events into the browser window's
// messages (created, load start and end, address, loading state) and shows an
// error page, its texts escaped, when a load fails.
#include <QObject>
#include <QString>
#include <functional>

class QWebEngineLoadingInfo;
class QWebEngineView;

class SimpleHandler : public QObject {
    Q_OBJECT
public:
    // send: the window's handler (msg, wParam, text for the address change).
    using Send = std::function<void(unsigned msg, long long wParam, const QString& text)>;
    SimpleHandler(QWebEngineView* browser, Send send, QObject* parent = nullptr);

    QWebEngineView* GetBrowser() const { return browser_; }
    // Tells the window about the new browser (MSG_BROWSER_CREATED).
    void OnAfterCreated();
    int LoadingState() const;

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void SendLoadingState(bool loading);

    QWebEngineView* browser_;
    Send send_;
    bool loading_ = false;
};
