#pragma once
// The account dialog: eBay user id, password typed twice, own shipping
// settings, default account and sign-in at start.
#include <QDialog>

class CGlobals;
class CUsers;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CDlgUser : public QDialog {
    Q_OBJECT
public:
    CDlgUser(CUsers* account, bool isNew, CGlobals* globals, QWidget* parent = nullptr);

    // OK: checks, tests the sign-in when a password is given, stores the
    // account; false (the dialog stays) when it is refused.
    bool StoreAccount();
    // The account as stored: a listed account is replaced by a new record.
    CUsers* Account() const { return account_; }

    QLineEdit *name = nullptr, *password = nullptr, *reentered = nullptr, *zip = nullptr;
    QCheckBox *custom = nullptr, *isDefault = nullptr, *signInAtStart = nullptr;
    QComboBox *site = nullptr, *country = nullptr;
    QPushButton* ok = nullptr;

private:
    void UpdateOkButton();
    void EnableCustomFields();
    void CopyPasswordToAuctions(const CUsers& account);

    CUsers* account_;
    bool isNew_;
    CGlobals* globals_;
};
