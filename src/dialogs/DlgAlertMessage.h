#pragma once
// The alert message window: a modeless window collecting the program's alert
// messages, one formatted line with a state icon per alert or auction result.
// The auction grid owns it and registers it with the alert manager.
#include <QCheckBox>
#include <QPixmap>
#include <ctime>
#include <functional>
#include <string>

#include "controls/BaseDialog.h"
#include "controls/HTMLListCtrl.h"

class CAuctionItem;
class CLogItem;

// The values one line is made of, copied out of the auction or log entry
// while the message is handled (neither is kept).
struct AlertLineSource {
    int kind = 0;               // 1 auction result, 3 log entry, others: a bare time line
    bool hasAuction = false;
    std::string itemNumber;
    std::string title;
    std::string resultText;     // kind 1: the auction's last result
    int auctionIcon = 0;        // the auction's state icon
    std::string entryText;      // kind 3
    int entryIcon = 0;
    int entryKind = 0;
};

struct AlertLine {
    QString html;
    int icon = 0;
    std::string itemNumber;  // empty when the line speaks of no auction
    int extra = 0;           // the log entry's kind (0 for an auction result)
};

// The icon of a line that is not an auction's or log entry's.
constexpr int kAlertOtherIcon = 14;
// Builds the line of a message; timeText is the local time in the user's format.
AlertLine BuildAlertLine(const AlertLineSource& source, const std::string& timeText);
// Copies what a line needs out of an auction (kind 1) or log entry (kind 3).
AlertLineSource AlertSourceFromAuction(CAuctionItem* auction);
AlertLineSource AlertSourceFromLogEntry(const CLogItem* entry);

// The list of the window: each line's data is the item number it speaks of.
class CMessageList : public CHTMLListCtrl {
    Q_OBJECT
public:
    static constexpr int IDC = 44441;
    explicit CMessageList(QWidget* parent = nullptr);

signals:
    void lineDoubleClicked(int line, QPoint globalPos);
    void contextMenuAt(QPoint globalPos);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class CDlgAlertMessage : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 208;
    enum : int { IDC_SHOW_MESSAGES = 1333, IDC_CLEAR_ON_CLOSE = 1455, ID_CLEAR_LIST = 1329 };

    explicit CDlgAlertMessage(QWidget* parent = nullptr);
    ~CDlgAlertMessage() override;

    // The window that is brought up by a double click and gets the focus
    // back when this one closes.
    void SetOwner(QWidget* owner) { owner_ = owner; }
    // The state icons, by the grid's icon numbers.
    void SetIcons(const QList<QPixmap>& icons);
    // Shows the window on top of the others (command "View Messages").
    void ShowOnTop();
    // Handles one message: kind 1 with an auction, kind 3 with a log entry.
    void OnAlertMessage(int kind, void* data);
    // Deletes every line and takes the window out of the top-most band.
    void ClearList();

    CMessageList* List() const { return list_; }
    QCheckBox* ShowMessagesBox() const { return showMessages_; }
    QCheckBox* ClearOnCloseBox() const { return clearOnClose_; }
    // The local time of a line (tests set a fixed clock).
    std::function<std::time_t()> now = [] { return std::time(nullptr); };

protected:
    void OnInitDialog() override;
    void done(int result) override;
    qv::LRESULT OnWindowMessage(const qv::Message& message) override;

private:
    void OnLineDoubleClicked(int line, QPoint globalPos);
    void SetTopMost(bool on);
    std::string TimeText() const;

    CMessageList* list_ = nullptr;
    QCheckBox* showMessages_ = nullptr;
    QCheckBox* clearOnClose_ = nullptr;
    QWidget* owner_ = nullptr;
};
