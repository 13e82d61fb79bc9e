#pragma once
// The member-service login: the dialog CDlgLogin that the main window shows at
// start (mode 0) and from its menu (mode 1), and LoginToMemberService, which
// asks the service for the member's state and the update information. The
// service is asked on a worker thread; the window keeps painting meanwhile.
#include <QDialog>
#include <cstdint>
#include <functional>

#include "dialogs/MemberLogin.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
struct CUrlToFileRequest;

// What LoginToMemberService uses of its surroundings; tests replace parts.
struct MemberLoginHooks {
    // Runs request 718 (default: a one-shot executor on a worker thread while
    // the calling thread keeps handling events).
    std::function<int(CUrlToFileRequest*)> query;
    // The local clock, seconds since 1970.
    std::function<int64_t()> now;
    // True when the program was started with the session and the system has
    // been running for less than 90 s (a failed automatic login stays silent).
    std::function<bool()> quietStart;
};
void SetMemberLoginHooks(const MemberLoginHooks& hooks);
MemberLoginHooks DefaultMemberLoginHooks();
// The remembered mode starts again as 1 (tests).
void ResetMemberLoginMode();
// The member's user id at the service (0: none yet).
int GetMemberUserId();

constexpr int kLoginRejected = 205;
constexpr int kLoginExit = 99;

class CDlgLogin;
// 0 when the member state is settled (also: continue offline, an answer that
// cannot be used), 205 when the service rejected name or password, otherwise
// the request's failure code. offer (may be null) receives the installer
// offered. Mode 1 logs in, 3 repeats the mode of the previous call.
int LoginToMemberService(CDlgLogin* dialog, int mode, bool showMessages, bool wantUpdate, UpdateOffer* offer,
                         QWidget* messageParent = nullptr);

class CDlgLogin : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 178, IDC_NAME = 1056, IDC_PASSWORD = 1064, IDC_REMEMBER = 1548, IDC_LOGIN = 1560,
           IDC_HELP = 1558, IDC_FORGOT = 1562 };
    // startMode 0: at program start (automatic login when "Remember me" is
    // set); 1: from the menu.
    CDlgLogin(int startMode, QWidget* parent);

    // The installer the login's update answer offered.
    const UpdateOffer& Offer() const { return offer_; }
    bool ControlsShown() const { return controlsShown_; }
    // The last balloon text and the control it points at (0: none).
    const QString& BalloonText() const { return balloonText_; }
    int BalloonControl() const { return balloonControl_; }
    void ShowBalloon(int control, const QString& text);
    void ShowControls(bool show);
    void OnLogin();

    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QCheckBox* RememberBox() const { return remember_; }
    QPushButton* LoginButton() const { return login_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    int startMode_;
    bool controlsShown_ = true;
    bool autoLoginPosted_ = false;
    bool busy_ = false;
    UpdateOffer offer_;
    QString balloonText_;
    int balloonControl_ = 0;
    QLabel* picture_ = nullptr;
    QLabel* waitText_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QPushButton* login_ = nullptr;
    QLabel* forgot_ = nullptr;
    QToolButton* help_ = nullptr;
    QToolButton* exit_ = nullptr;
};
