/*
 * Lets the user change the symbol shown for each currency. The combo lists every table entry with
 * a nonzero id and keeps that id as the item's data. Choosing an entry shows its short prefix in
 * the edit, and each keystroke is written straight into the currency table. Reset restores the
 * symbols, then rebuilds the combo and refreshes the edit. While FillCombo rebuilds the list,
 * filling_ stops OnSelect from reacting to the index changes that clearing and adding items cause.
 */
#include "dialogs/DlgCustomizeCurrency.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Currency.h"
#include "dialogs/ItemDialogLogic.h"

CDlgCustomizeCurrency::CDlgCustomizeCurrency(QWidget* parent) : CBaseDialog(IDD, parent) {
    setWindowTitle(tr("Customize currency"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    combo_ = new QComboBox(this);
    combo_->setObjectName("1483");
    auto* currencyLabel = new QLabel(tr("&Currency"), this);
    currencyLabel->setBuddy(combo_);
    grid->addWidget(currencyLabel, 0, 0);
    grid->addWidget(combo_, 0, 1);
    symbol_ = new QLineEdit(this);
    symbol_->setObjectName("1482");
    symbol_->setMaxLength(4);
    auto* symbolLabel = new QLabel(tr("&Symbol"), this);
    symbolLabel->setBuddy(symbol_);
    grid->addWidget(symbolLabel, 1, 0);
    grid->addWidget(symbol_, 1, 1);
    auto* reset = new QPushButton(tr("Reset"), this);
    reset->setObjectName("1485");
    // Not auto-default, so pressing Enter in the symbol edit does not trigger Reset.
    reset->setAutoDefault(false);
    grid->addWidget(reset, 1, 2);
    top->addLayout(grid);
    auto* note = new QLabel(tr("Special symbols may require a change of the default font under \"Colors and Alerts\""), this);
    note->setWordWrap(true);
    top->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, &CDlgCustomizeCurrency::OnReset);
    connect(combo_, &QComboBox::currentIndexChanged, this, &CDlgCustomizeCurrency::OnSelect);
    // textEdited fires only when the user types, so the setText in OnSelect never writes a symbol
    // back into the table.
    connect(symbol_, &QLineEdit::textEdited, this, &CDlgCustomizeCurrency::OnSymbolEdited);
    FillCombo();
    // Called directly because filling_ swallowed the index changes made during FillCombo.
    OnSelect();
}

void CDlgCustomizeCurrency::FillCombo() {
    filling_ = true;
    // Remembers the selected row across the rebuild; an empty combo reports -1, which becomes 0.
    const int row = std::max(0, combo_->currentIndex());
    combo_->clear();
    CurrencyEntry* table = GetCurrencyTable();
    for (int i = 0; i < kCurrencyCount; ++i)
        if (table[i].id != 0)
            combo_->addItem(QString::fromStdString(itemdlg::CurrencyComboText(table[i])), table[i].id);
    // Clamps to the new count: row 5 with 3 items selects index 2, and with no items min(0, -1)
    // leaves nothing selected.
    combo_->setCurrentIndex(std::min(row, combo_->count() - 1));
    filling_ = false;
}

void CDlgCustomizeCurrency::OnSelect() {
    if (filling_)
        return;
    // With nothing selected, currentData is invalid and toInt gives 0, so the edit is cleared.
    const int id = combo_->currentData().toInt();
    CurrencyEntry* entry = id ? FindCurrency(id) : nullptr;
    symbol_->setText(entry ? QString::fromUtf8(entry->shortPrefix) : QString());
}

void CDlgCustomizeCurrency::OnSymbolEdited(const QString& text) {
    const int id = combo_->currentData().toInt();
    if (id == 0)
        return;
    itemdlg::SetCurrencyDisplaySymbol(*FindCurrency(id), text.toStdString());
}

void CDlgCustomizeCurrency::OnReset() {
    itemdlg::ResetCurrencySymbols();
    FillCombo();
    OnSelect();
}
