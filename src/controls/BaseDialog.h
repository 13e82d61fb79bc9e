#pragma once
// The dialog bases. CBaseDialog gives a dialog the message mixin, an
// overridable Close and a close request any thread may post. CResDialog adds
// the anchored layout, the size grip, track sizes and a placement remembered
// in the program's profile between runs.
#include <QDialog>
#include <QFont>
#include <string>
#include <vector>

#include "controls/Anchors.h"
#include "controls/AppProfile.h"
#include "controls/BaseWnd.h"

// Posted from any thread: wParam 0 closes like Cancel.
constexpr uint32_t WM_CLOSE_REQUEST = qv::WM_APP + 11;

// Show commands of a stored placement.
enum ShowCommand : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

class CBaseDialog : public QDialog, public CBaseWnd {
    Q_OBJECT
public:
    explicit CBaseDialog(int templateId = 0, QWidget* parent = nullptr);
    ~CBaseDialog() override;

    int TemplateId() const { return templateId_; }
    // Ends the dialog; the base does what Cancel does, whatever the argument.
    virtual void Close(bool byUser);
    // Gives every child widget the font.
    void SetChildrenFont(const QFont& font);

protected:
    qv::LRESULT OnWindowMessage(const qv::Message& message) override;
    virtual qv::LRESULT OnCloseRequest(qv::WPARAM wParam);

private:
    int templateId_;
};

// A placement as stored: normal rectangle (left, top, right, bottom), show
// command and flags.
struct WindowPlacementText {
    int left = 0, top = 0, right = 0, bottom = 0, showCommand = SW_SHOWNORMAL, flags = 0;
};
// Exactly six integers separated by commas, else nothing.
bool ParsePlacementText(const std::string& text, WindowPlacementText* out);
std::string FormatPlacementText(const WindowPlacementText& placement);
// Where a stored window rectangle goes on the screens as they are now (their
// available areas, the primary first): onto the screen it overlaps most (the
// primary when it overlaps none), moved to lie wholly on it, and shrunk first
// where it is larger.
QRect FitRectToScreens(const QRect& rect, const std::vector<QRect>& available);

class CResDialog : public CBaseDialog {
    Q_OBJECT
public:
    explicit CResDialog(int templateId = 0, QWidget* parent = nullptr);
    ~CResDialog() override;

    // Ties the control to two points of the client area (see Anchors.h).
    void AddAnchor(QWidget* control, AnchorPoint topLeft, AnchorPoint bottomRight = NoAnchor);
    // Makes the control's record inactive; its index, or the record count when absent.
    int RemoveAnchor(QWidget* control);
    const std::vector<AnchorRecord>& Anchors() const { return anchors_; }
    // Moves every anchored control for the present client size.
    void ArrangeLayout();

    void SetResizable(bool on);
    void ShowSizeGrip(bool on);
    void SetMinTrackSize(int width, int height);
    void SetMaxTrackSize(int width, int height);
    void ResetMinTrackSize();
    void ResetMaxTrackSize();
    void SetMaximizedRect(const QRect& rect);
    void ResetMaximizedRect();

    // Remembers the placement under (section, entry) of the profile and
    // restores the stored one now. showCommand -1 keeps the stored show
    // command; any other value replaces it.
    void EnableSaveRestore(const std::string& section, const std::string& entry, int showCommand = -1);
    // Applies the stored placement; false (and nothing changes) when there is
    // none or it is not six numbers.
    bool LoadWindowRect(int showCommand);
    void SaveWindowRect();
    // The show command of the last restored placement (-1 when none).
    int RestoredShowCommand() const { return restoredShow_; }

    // Runs the dialog's set-up once (called before the first show; derived
    // dialogs call the base first, then add their anchors).
    void EnsureInitialized();
    bool IsInitialized() const { return initialised_; }

protected:
    virtual void OnInitDialog();
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void ApplyTrackSizes();

    bool childFlag_ = false;
    bool resizable_ = true;
    bool gripShown_ = true;
    bool maxTrackOn_ = false;
    bool minTrackOn_ = true;
    bool maximizedRectOn_ = false;
    bool savePlacement_ = false;
    bool initialised_ = false;
    bool placementSaved_ = false;
    std::string section_, entry_;
    QSize minTrack_, maxTrack_;
    QRect maximizedRect_;
    int restoredShow_ = -1;
    std::vector<AnchorRecord> anchors_;
};
