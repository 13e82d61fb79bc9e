#pragma once
// "Import": asked when a browser hands over a search page instead of one
// auction: import the current page or a number of auctions, into which bid
// group, and whether to ask again next time.
#include "controls/BaseDialog.h"

struct ExternalCommandRecord;
class ImportHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CDlgImportLimit : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 325;
    static constexpr int kDefaultLimit = 50;

    CDlgImportLimit(ExternalCommandRecord* record, int groupId, QWidget* parent = nullptr,
                    ImportHost* host = nullptr);

    void accept() override;
    void reject() override;

    QRadioButton* CurrentPage() const { return currentPage_; }
    QRadioButton* Number() const { return number_; }
    QLineEdit* Count() const { return count_; }
    QComboBox* Groups() const { return groups_; }
    QCheckBox* DoNotShow() const { return doNotShow_; }

private:
    void StoreAlertChoice();
    void OnNewGroup();

    ExternalCommandRecord* record_;
    ImportHost* host_;
    QRadioButton* currentPage_ = nullptr;
    QRadioButton* number_ = nullptr;
    QLineEdit* count_ = nullptr;
    QComboBox* groups_ = nullptr;
    QCheckBox* doNotShow_ = nullptr;
};

// Writes the "ask for the number of auctions" choice (setting and the value the program keeps).
void SetOnImportAlert(int value);
