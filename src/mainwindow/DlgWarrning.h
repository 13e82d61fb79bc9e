#pragma once
// The notice shown while the auctions of a bug report are refreshed; "Hide"
// closes it.
#include <QPointer>

#include "controls/BaseDialog.h"

class QLabel;

class CDlgWarrning : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 224;
    explicit CDlgWarrning(QWidget* owner);

    // Remembers the owner; shows the text, or hides the window for an empty one.
    void ShowNotice(QWidget* owner, const QString& text);
    QString Text() const;

private:
    QPointer<QWidget> owner_;
    QLabel* text_ = nullptr;
};
