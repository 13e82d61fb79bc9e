#pragma once
// The symbols amounts are shown with, per currency. Changes go into the
// currency table at once and last until the program ends.
#include "controls/BaseDialog.h"

class QComboBox;
class QLineEdit;

class CDlgCustomizeCurrency : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 344;
    explicit CDlgCustomizeCurrency(QWidget* parent = nullptr);

    QComboBox* Combo() const { return combo_; }
    QLineEdit* Symbol() const { return symbol_; }
    void OnReset();

private:
    void FillCombo();
    void OnSelect();
    void OnSymbolEdited(const QString& text);

    QComboBox* combo_ = nullptr;
    QLineEdit* symbol_ = nullptr;
    bool filling_ = false;
};
