#pragma once
// The e-mail settings of the alerts, with a test message.
#include <QDialog>
#include <string>
#include <vector>

class CGlobals;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Where the test message's connection is trusted and sent (tests point it at a
// loopback server); empty: the program's transfer settings.
struct MailTransport {
    std::string caBundle;
    std::vector<std::string> connectTo;
};
void SetMailTransportForTests(const MailTransport* transport);

class CDlgEmailSetup : public QDialog {
    Q_OBJECT
public:
    explicit CDlgEmailSetup(CGlobals* globals, QWidget* parent = nullptr);

    // Copies the controls into the options and the settings file; false
    // (after a message naming the field) when an entry is refused.
    bool StoreSettings();
    // Stores the controls, then sends the test message and reports the outcome.
    void OnTestSetting();

    QLineEdit *sendTo = nullptr, *sendFrom = nullptr, *server = nullptr, *port = nullptr, *user = nullptr,
              *password = nullptr;
    QCheckBox *useAuth = nullptr, *plainText = nullptr;
    QComboBox* connection = nullptr;
    QPushButton* test = nullptr;

private:
    void ApplyAuthenticationRule();

    CGlobals* globals_;
};
