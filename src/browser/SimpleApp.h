#pragma once
// The browser engine's side of the program: its switches, set before the
// application object; the run's one persistent profile in the data folder's
// "Comm/default"; and the browser made inside the pane once the engine runs.
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;
class SimpleHandler;

class SimpleApp {
public:
    // Engine switches (no extensions, no traffic of the engine's own; the
    // sandbox stays on except as root). Call before the application object.
    static void OnBeforeCommandLineProcessing();
    // The profile of the run, made on first use; pages and cookies persist in
    // "Comm/default". Downloads are refused.
    static QWebEngineProfile* Profile();
    // Ends the profile (its cookies written out); the next Profile() makes a
    // new one. Every page must be gone.
    static void ShutDownProfile();
    // Makes the profile's files the user's alone without ending it, for an end
    // that cannot wait for the engine (the shutdown watchdog's). Any thread.
    static void MakeProfilePrivateAtOnce();
    // Ends the profile as it goes. Declared before the program's windows, it
    // goes after them (and their pages) and before the application object.
    struct ProfileEnd {
        ProfileEnd() = default;
        ProfileEnd(const ProfileEnd&) = delete;
        ProfileEnd& operator=(const ProfileEnd&) = delete;
        ~ProfileEnd() { ShutDownProfile(); }
    };

    SimpleApp(QWidget* parent, const QRect& rect);
    ~SimpleApp();
    // Makes the client handler and the browser at the start address; send
    // receives the browser's messages.
    void OnContextInitialized(const QString& startAddress,
                              std::function<void(unsigned, long long, const QString&)> send);
    QWebEngineView* GetBrowser() const { return browser_; }
    SimpleHandler* Handler() const { return handler_; }

private:
    QWidget* parent_;
    QRect rect_;
    QWebEngineView* browser_ = nullptr;
    SimpleHandler* handler_ = nullptr;
};
