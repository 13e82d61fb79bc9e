/*
 * Keeps the browser pane in step with the "UseIntBrowser" setting. UpdateBrowserPane creates the
 * pane through the factory into the slot's layout, or drops it, and then publishes the pane's
 * target as the program's browser window. Destroy clears that global only while it still points at
 * this pane's target. ShowBrowser and OnMainClosing do nothing without a pane.
 */
#include "mainwindow/BrowserPaneCommands.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "core/ControlServices.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"

namespace {
constexpr int kPaneBrowser = 1351;
constexpr int kPaneDetails = 1352;
constexpr int UIK_MAIN_CLOSING_KIND = 82;
constexpr int64_t kClosingTimeoutMs = 2000;
}  // namespace

BrowserPaneCommands::BrowserPaneCommands(QWidget* window, QWidget* slot, BrowserPaneOwner owner)
    : QObject(window), window_(window), slot_(slot), owner_(std::move(owner)) {
    // UpdateBrowserPane adds the pane with slot_->layout()->addWidget, so the slot must already
    // have a layout. A margin-less one is made only when the slot has none.
    if (!slot_->layout()) {
        auto* layout = new QVBoxLayout(slot_);
        layout->setContentsMargins(0, 0, 0, 0);
    }
}

BrowserPaneCommands::~BrowserPaneCommands() {
    Destroy();
}

void BrowserPaneCommands::Destroy() {
    if (ProgramValues::BrowserWnd() && pane_ && ProgramValues::BrowserWnd() == pane_->Target())
        ProgramValues::SetBrowserWnd(nullptr);
    pane_.reset();
}

void BrowserPaneCommands::UpdateBrowserPane() {
    CGlobals* g = GetGlobalsPtr();
    // Without globals the setting counts as on. Because applied_ starts at -1, the first call
    // always differs from on (0 or 1) and applies it.
    const int on = g ? (g->useIntBrowser.load() != 0 ? 1 : 0) : 1;
    if (on != applied_) {
        applied_ = on;
        // If the browser page is the selected bottom pane, the details page is selected first, so
        // the pane is not left showing a page that is about to be emptied.
        if (!on && pane_) {
            if (secondSel && secondSel() == kPaneBrowser && showSecondPane)
                showSecondPane(kPaneDetails);
            Destroy();
        } else if (on && !pane_ && GetBrowserPaneFactory()) {
            pane_ = GetBrowserPaneFactory()(slot_, owner_);
            if (pane_)
                slot_->layout()->addWidget(pane_->Widget());
        }
    }
    // This runs on every call, even when the setting did not change, so the global follows the
    // current pane.
    ProgramValues::SetBrowserWnd(pane_ ? pane_->Target() : nullptr);
    if (paneAvailable)
        paneAvailable(pane_ != nullptr);
}

void BrowserPaneCommands::ShowBrowser() {
    if (!pane_)
        return;
    if (showSecondPane && (!secondSel || secondSel() != kPaneBrowser))
        showSecondPane(kPaneBrowser);
    pane_->Widget()->setFocus();
}

void BrowserPaneCommands::OnMainClosing() {
    // Sent, so the pane has stopped before the window goes.
    if (pane_ && pane_->Target())
        pane_->Target()->SendMessage(MSG_UI_MESSAGE, UIK_MAIN_CLOSING_KIND, 0, kClosingTimeoutMs);
}
