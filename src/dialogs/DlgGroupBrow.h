#pragma once
// "Set Group": picks a bid group (or none) and whether it also goes to every
// auction without a group.
#include "controls/BaseDialog.h"

class QCheckBox;
class QComboBox;

class CDlgGroupBrow : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 219;
    CDlgGroupBrow(QWidget* parent, int groupId);

    void accept() override;
    int GroupId() const { return groupId_; }
    bool ApplyToAll() const { return applyToAll_; }
    QComboBox* Combo() const { return combo_; }
    QCheckBox* ApplyBox() const { return apply_; }

private:
    int groupId_;
    bool applyToAll_ = false;
    QComboBox* combo_ = nullptr;
    QCheckBox* apply_ = nullptr;
};
