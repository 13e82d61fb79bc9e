#pragma once
// Selecting an auction in the grid from elsewhere (the log pane, the engine,
// the alert messages window). When the current view does not show it, a small
// popup offers to switch to "All auctions" and select it there.
#include <QDialog>
#include <string>

#include "platform/MessageTarget.h"

class QLabel;

class CDlgSelectItem : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 204;
    static constexpr const char* kText =
        "Item is not visible in the current view.\nClick here to change the view and select this item.";
    // The main window (parent, and the receiver of the views refresh) and the grid.
    CDlgSelectItem(QWidget* mainWindow, qv::MessageTarget* mainTarget, qv::MessageTarget* grid);

    void ShowAt(int x, int y, const std::string& itemNumber, int flagWord);
    const std::string& ItemNumber() const { return itemNumber_; }
    // What a click on the popup does: all auctions, then the item, then close.
    void Accept();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qv::MessageTarget* main_;
    qv::MessageTarget* grid_;
    std::string itemNumber_;
    int flagWord_ = 0;
};

// Where the item selector works: the main window and the two message targets
// (null main window: no popup is ever shown).
void SetSelectItemHost(QWidget* mainWindow, qv::MessageTarget* mainTarget, qv::MessageTarget* grid);
// The popup, once made (null before).
CDlgSelectItem* SelectItemPopup();
// Asks the grid to select the auction; its row, or -1 when the current view
// does not show it (then, with showPopup, the popup opens at x, y on screen).
int SelectItemInGrid(int x, int y, const std::string& itemNumber, int flagWord, bool showPopup);
