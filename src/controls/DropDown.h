#pragma once
// Drop-down panels: a CBtnDlgView button opens and closes a panel derived
// from CBaseDialogDropDown. The button draws its frame and arrow part and lets
// the panel draw its face; a split button has a left part with a command of
// its own.
#include <QString>
#include <QTabWidget>
#include <QToolButton>

#include "controls/BaseDialog.h"

class CBtnDlgView;
class QPainter;

// Command a right click on the button sends to its panel.
constexpr int kDropDownRightClickCommand = 0x9000;
// The panel-hidden notification (MSG_PANE_NOTIFY's wParam).
constexpr int kPaneNotifyPanelHidden = 8;

class CBaseDialogDropDown : public CResDialog {
    Q_OBJECT
public:
    explicit CBaseDialogDropDown(int templateId = 0, QWidget* parent = nullptr);

    // Hooks; the base does nothing: panels close themselves unless the window
    // taking over is inside them, and show themselves below the button.
    virtual void ClosePanel(QWidget* takingOver);
    virtual void ShowPanelAt(const QRect& buttonOnScreen);
    // Stores the value and the button as the panel's owner.
    virtual void SetOwnerButton(CBtnDlgView* button, int value);
    // Draws the button's face (icon, caption) into rect.
    virtual void DrawOwnerButton(QPainter& painter, const QRect& rect, bool pressed);
    // A command from the button (its split part, or the right click).
    virtual void OnCommand(int commandId);

    // Hides the panel and tells its owner (the button's window, else the parent).
    void HidePanel();

    int ownerValue = 0;
    CBtnDlgView* OwnerButton() const { return ownerButton_; }

signals:
    void panelHidden(CBaseDialogDropDown* panel);

private:
    CBtnDlgView* ownerButton_ = nullptr;
};

class CBtnDlgView : public QToolButton {
    Q_OBJECT
public:
    explicit CBtnDlgView(QWidget* parent = nullptr);

    void SetDropDown(CBaseDialogDropDown* panel, int value);
    CBaseDialogDropDown* DropDown() const { return panel_; }
    void SetToolTipText(const QString& text);
    // Splits off the part left of x with its own command and tool tip.
    void SetSplit(int x, int commandId, const QString& text = QString());
    int SplitX() const { return splitX_; }

    static constexpr int kArrowWidth = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void DrawSeparator(QPainter& painter, int x);

    bool splitClicked_ = false;
    int splitX_ = 0;
    int splitCommand_ = 0;
    QString toolTip_, splitToolTip_;
    CBaseDialogDropDown* panel_ = nullptr;
};

// Property pages and sheets. Controls are found by their control id (see
// WindowUtils.h).
class CBasePropertySheet;

class CBasePropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CBasePropertyPage(int templateId = 0, int captionId = 0, QWidget* parent = nullptr);

    int TemplateId() const { return templateId_; }
    int CaptionId() const { return captionId_; }
    virtual bool QueryHook(int, int) { return true; }
    virtual void EnableControls(bool enable);
    // Shows or hides, and enables or disables, each control of the zero-terminated id list.
    virtual void ShowControls(const int* ids, bool show);
    virtual void EnableControl(QWidget* control, bool enable);
    // The page became the sheet's active page.
    virtual bool OnSetActive();
    virtual void OnOK();

protected:
    CBasePropertySheet* Sheet() const;

private:
    int templateId_, captionId_;
};

class CBasePropertySheet : public QTabWidget {
    Q_OBJECT
public:
    explicit CBasePropertySheet(QWidget* parent = nullptr);

    virtual void OnPageActivated() {}
    void SetChanged(int flag) { changed = flag; }
    // Becomes a child of parent with its top-left corner 7 pixels left of and
    // above the placeholder control; false when there is no parent.
    bool CreateAtControl(int placeholderId, QWidget* parent);
    CBasePropertyPage* ActivePage() const;

    int changed = 0;
};
