/*
 * Edits a working copy of the item-status colour table, the grid background and the list font,
 * previews them in a two-column sample table, and writes them back only in StoreSettings. The
 * constructor copies each status row of GetItemStatusTable into working_, stopping at the first
 * zero status, and then builds the widgets. Each pick method changes that working state, marks the
 * page modified and calls Redraw. Redraw repaints the sample and ends in OnRowSelected, which
 * refreshes the selection buttons. Entry r of working_, row r of the sample and entry r of the
 * table stay in step because all three walk the same zero-terminated table.
 */
#include "dialogs/DlgSettingColorPage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "controls/WindowUtils.h"
#include "dialogs/OptionsPages.h"
#include "dialogs/PageControls.h"

namespace {

constexpr int kColorPageId = 192;
// Grey swatch shown on the text and background buttons while no row is selected.
constexpr uint32_t kNoSelectionColor = MakeColor(178, 178, 178);

// Only the red, green and blue parts of the packed value carry over, in both directions.
QColor ToQColor(uint32_t c) {
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}
uint32_t FromQColor(const QColor& c) {
    return MakeColor(c.red(), c.green(), c.blue());
}

}  // namespace

CSettingPage* CreateColorsPage(CGlobals* globals) {
    return new CDlgSettingColorPage(globals);
}

CDlgSettingColorPage::CDlgSettingColorPage(CGlobals* globals, QWidget* parent)
    : CSettingPage(kColorPageId, globals, parent) {
    // Stops at the terminating zero status, so working_ has exactly one entry per listed status;
    // StoreSettings relies on the same order when it writes back.
    for (ItemStatusColor* row = GetItemStatusTable(); row->status != 0; ++row)
        working_.push_back({row->status, row->textColor, row->bgColor});
    gridBackground_ = GetGridBgColor();
    font_ = GetUserListFont();

    // One sample row per working_ entry: column 0 names the status and column 1 shows sample text
    // in that status's colours.
    sample = new QTableWidget(static_cast<int>(working_.size()), 2, this);
    SetControlId(sample, 1221);
    sample->setHorizontalHeaderLabels({QStringLiteral("Type"), QStringLiteral("Example")});
    sample->setColumnWidth(0, 120);
    sample->setColumnWidth(1, 120);
    sample->verticalHeader()->hide();
    sample->setSelectionBehavior(QAbstractItemView::SelectRows);
    sample->setSelectionMode(QAbstractItemView::SingleSelection);
    sample->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int r = 0;
    for (ItemStatusColor* row = GetItemStatusTable(); row->status != 0; ++row, ++r) {
        sample->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(row->name)));
        sample->setItem(r, 1, new QTableWidgetItem(QStringLiteral("Sample text ...")));
    }
    selected = new QLabel(this);
    SetControlId(selected, 1223);
    textColor = PageButton(1227, "Text :", this);
    textBackground = PageButton(1225, "Text Background :", this);
    gridColor = PageButton(1229, "Grid Background :", this);
    allBackgrounds = PageCheck(1243, "All items text background", this);
    theme = new QComboBox(this);
    SetControlId(theme, 1245);
    for (const ColorTheme& t : ColorThemes()) theme->addItem(QString::fromUtf8(t.name));
    // Leaves the combo blank, so no theme is shown until the user activates one.
    theme->setCurrentIndex(-1);
    gridLines = PageCheck(1475, "Grid Lines", this);
    gridLines->setChecked(GetGridLines() != 0);
    fontName = new QLabel(this);
    SetControlId(fontName, 1474);
    browseFont = PageButton(1231, "Browse", this);
    defaultFont = PageButton(1240, "&Default", this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(sample, 0, 0, 8, 1);
    grid->addWidget(new QLabel(QStringLiteral("Selected:"), this), 0, 1);
    grid->addWidget(selected, 0, 2);
    grid->addWidget(textColor, 1, 1, 1, 2);
    grid->addWidget(textBackground, 2, 1, 1, 2);
    grid->addWidget(allBackgrounds, 3, 1, 1, 2);
    grid->addWidget(gridColor, 4, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Colors theme:"), this), 5, 1);
    grid->addWidget(theme, 5, 2);
    grid->addWidget(gridLines, 6, 1, 1, 2);
    grid->addWidget(fontName, 7, 1);
    grid->addWidget(browseFont, 7, 2);
    grid->addWidget(defaultFont, 8, 2);

    connect(sample, &QTableWidget::itemSelectionChanged, this, &CDlgSettingColorPage::OnRowSelected);
    // The text and background buttons act only on a selected row. AskColor hands back the old
    // colour on cancel, so the pick still runs and the page is still marked modified.
    connect(textColor, &QPushButton::clicked, this, [this] {
        const int row = sample->currentRow();
        if (row >= 0)
            PickTextColor(AskColor(working_[row].text));
    });
    connect(textBackground, &QPushButton::clicked, this, [this] {
        const int row = sample->currentRow();
        if (row >= 0)
            PickBackground(AskColor(working_[row].background));
    });
    connect(gridColor, &QPushButton::clicked, this,
            [this] { PickGridBackground(AskColor(gridBackground_)); });
    connect(theme, &QComboBox::activated, this, &CDlgSettingColorPage::ChooseTheme);
    // Only the preview changes here; the check's state is read again in StoreSettings.
    connect(gridLines, &QCheckBox::toggled, this, [this](bool on) {
        sample->setShowGrid(on);
        SetModified();
    });
    connect(browseFont, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont chosen =
            QFontDialog::getFont(&ok, font_.faceName[0] ? FontFromRecord(font_) : sample->font(), this);
        if (ok)
            SetWorkingFont(RecordFromFont(chosen));
    });
    // A value-initialised record has an empty face name, which Redraw shows as "Default".
    connect(defaultFont, &QPushButton::clicked, this, [this] { SetWorkingFont(LogFontRecord{}); });
    sample->setShowGrid(gridLines->isChecked());
    // Paints the initial state, then clears the modified flag so that opening the page alone never
    // counts as a change.
    OnRowSelected();
    Redraw();
    SetModified(false);
}

// QColorDialog gives an invalid colour on cancel, and in that case current is returned unchanged.
uint32_t CDlgSettingColorPage::AskColor(uint32_t current) {
    const QColor chosen = QColorDialog::getColor(ToQColor(current), this);
    return chosen.isValid() ? FromQColor(chosen) : current;
}

// Shows the colour as a 16 by 16 swatch icon on the button.
void CDlgSettingColorPage::ShowButtonColor(QPushButton* button, uint32_t color) {
    QPixmap swatch(16, 16);
    swatch.fill(ToQColor(color));
    button->setIcon(QIcon(swatch));
}

void CDlgSettingColorPage::OnRowSelected() {
    // currentRow can stay set after the selection is cleared, so a row counts only while something
    // is selected. With -1 the text buttons are disabled and both swatches turn grey.
    const int row = sample->selectedItems().isEmpty() ? -1 : sample->currentRow();
    const bool any = row >= 0;
    textColor->setEnabled(any);
    textBackground->setEnabled(any);
    selected->setText(any ? sample->item(row, 0)->text() : QString());
    ShowButtonColor(textColor, any ? working_[row].text : kNoSelectionColor);
    ShowButtonColor(textBackground, any ? working_[row].background : kNoSelectionColor);
}

// Colours column 1 of each row from working_ and sets the palette's Base, which is the table
// background, to the grid colour. It then updates the grid swatch and the font label, and applies
// a default QFont when the face name is empty.
void CDlgSettingColorPage::Redraw() {
    for (int r = 0; r < static_cast<int>(working_.size()); ++r) {
        QTableWidgetItem* item = sample->item(r, 1);
        item->setForeground(ToQColor(working_[r].text));
        item->setBackground(ToQColor(working_[r].background));
    }
    QPalette palette = sample->palette();
    palette.setColor(QPalette::Base, ToQColor(gridBackground_));
    sample->setPalette(palette);
    ShowButtonColor(gridColor, gridBackground_);
    fontName->setText(font_.faceName[0] ? QString::fromUtf8(font_.faceName) : QStringLiteral("Default"));
    sample->setFont(font_.faceName[0] ? FontFromRecord(font_) : QFont());
    // The selected row's colours may have changed, so its button swatches are refreshed as well.
    OnRowSelected();
}

void CDlgSettingColorPage::PickTextColor(uint32_t color) {
    const int row = sample->currentRow();
    if (row < 0)
        return;
    working_[row].text = color;
    SetModified();
    Redraw();
}

void CDlgSettingColorPage::PickBackground(uint32_t color) {
    const int row = sample->currentRow();
    // With "All items text background" checked, the colour goes to every row even when no row is
    // selected. Otherwise it goes only to the current row. The page is marked modified either way.
    if (allBackgrounds->isChecked()) {
        for (StatusColorPair& pair : working_) pair.background = color;
    } else if (row >= 0) {
        working_[row].background = color;
    }
    SetModified();
    Redraw();
}

void CDlgSettingColorPage::PickGridBackground(uint32_t color) {
    gridBackground_ = color;
    // While the all-items box is checked, the grid colour also becomes every row's text
    // background.
    if (allBackgrounds->isChecked())
        for (StatusColorPair& pair : working_) pair.background = color;
    SetModified();
    Redraw();
}

void CDlgSettingColorPage::ChooseTheme(int index) {
    // Out-of-range indexes are ignored, including -1 from the blank combo. ApplyColorTheme
    // receives working_, and its result becomes the grid background.
    if (index < 0 || index >= static_cast<int>(ColorThemes().size()))
        return;
    gridBackground_ = ApplyColorTheme(ColorThemes()[index], working_);
    SetModified();
    Redraw();
}

void CDlgSettingColorPage::SetWorkingFont(const LogFontRecord& font) {
    font_ = font;
    SetModified();
    Redraw();
}

// Writes working_ back into the global table in the order it was copied, then stores the grid
// colour, the grid-lines flag as 1 or 0, and the font. Always reports success.
bool CDlgSettingColorPage::StoreSettings() {
    int r = 0;
    for (ItemStatusColor* row = GetItemStatusTable(); row->status != 0; ++row, ++r) {
        row->textColor = working_[r].text;
        row->bgColor = working_[r].background;
    }
    SetGridBgColor(gridBackground_);
    SetGridLines(gridLines->isChecked() ? 1 : 0);
    SetUserListFont(font_);
    return true;
}
