#pragma once
// How the main window and its browser pane meet without the window library
// depending on the browser engine: the program installs a factory that makes
// the pane; the pane calls back through BrowserPaneOwner.
#include <functional>
#include <memory>
#include <string>

#include "core/MainWindowServices.h"  // ExternalCommandRecord

class QWidget;
namespace qv {
class MessageTarget;
}

// What the pane asks of the main window.
struct BrowserPaneOwner {
    // "Add Item(s)": the shown page handed over as a 2088-byte record.
    std::function<void(const ExternalCommandRecord&)> handOver;
    // "Add to Favorites" (the main window's command 1375).
    std::function<void()> addFavourite;
    // Receives MSG_UI_MESSAGE kind 33 (show the browser pane) by post.
    qv::MessageTarget* mainWindow = nullptr;
};

class IBrowserPane {
public:
    virtual ~IBrowserPane() = default;
    virtual QWidget* Widget() = 0;
    // Takes MSG_UI_MESSAGE kinds 32 (navigate), 37 (back), 38 (forward), 82 (closing).
    virtual qv::MessageTarget* Target() = 0;
    virtual std::string GetCurrentAddress() const = 0;
};

using BrowserPaneFactory = std::function<std::unique_ptr<IBrowserPane>(QWidget* parent, const BrowserPaneOwner&)>;
// The program's pane maker; none (tests, no browser engine): no pane is made.
void SetBrowserPaneFactory(BrowserPaneFactory factory);
const BrowserPaneFactory& GetBrowserPaneFactory();
