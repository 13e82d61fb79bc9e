#pragma once
// The Colors options page: text and background colours per item status,
// themes, the grid background and lines, and the grid font, with a sample list.
#include <vector>

#include "core/ItemStatusColors.h"
#include "dialogs/ColorThemes.h"
#include "dialogs/SettingPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class CDlgSettingColorPage : public CSettingPage {
    Q_OBJECT
public:
    explicit CDlgSettingColorPage(CGlobals* globals, QWidget* parent = nullptr);
    bool StoreSettings() override;

    // The picks the colour buttons make (also driven directly by tests).
    void PickTextColor(uint32_t color);
    void PickBackground(uint32_t color);
    void PickGridBackground(uint32_t color);
    void ChooseTheme(int index);
    void SetWorkingFont(const LogFontRecord& font);

    const std::vector<StatusColorPair>& Working() const { return working_; }
    uint32_t GridBackground() const { return gridBackground_; }

    QTableWidget* sample = nullptr;
    QComboBox* theme = nullptr;
    QPushButton *textColor = nullptr, *textBackground = nullptr, *gridColor = nullptr, *browseFont = nullptr,
                *defaultFont = nullptr;
    QCheckBox *allBackgrounds = nullptr, *gridLines = nullptr;
    QLabel *selected = nullptr, *fontName = nullptr;

private:
    void Redraw();
    void OnRowSelected();
    void ShowButtonColor(QPushButton* button, uint32_t color);
    uint32_t AskColor(uint32_t current);

    std::vector<StatusColorPair> working_;
    uint32_t gridBackground_ = 0;
    LogFontRecord font_;
};
