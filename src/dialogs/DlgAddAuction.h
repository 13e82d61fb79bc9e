#pragma once
// Two small boxes: "Add auction" keeps the typed number or address for its
// caller; the program's own warning box asks yes or no with an optional
// "do not show again" check box.
#include <QString>

#include "controls/BaseDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class CDlgAddAuction : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 179;
    explicit CDlgAddAuction(QWidget* parent = nullptr);
    void accept() override;
    // The text typed, kept after OK.
    const QString& Text() const { return text_; }
    QLineEdit* Edit() const { return edit_; }

private:
    QLineEdit* edit_ = nullptr;
    QString text_;
};

class CDlgMessageBox : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 227;
    static constexpr int IDYES = 6;
    static constexpr int IDNO = 7;
    // showAgain may be null (no check box).
    CDlgMessageBox(const QString& text, int* showAgain, QWidget* parent = nullptr);

    void OnYes();
    void OnNo();
    // IDYES or IDNO once the box has ended.
    int Answer() const { return answer_; }
    QCheckBox* CheckBox() const { return check_; }
    int exec() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override { OnNo(); }

private:
    int* showAgain_;
    int answer_ = IDNO;
    QLabel* text_ = nullptr;
    QCheckBox* check_ = nullptr;
};
