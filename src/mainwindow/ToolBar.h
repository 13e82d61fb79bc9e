#pragma once
// The main window's button strips: up to 20 flat buttons in a strip, placed
// from the left edge or (alignment 512) from the right edge; a left button
// that no longer fits beside the right ones is hidden and disabled rather than
// clipped. A button runs the command of its id, or drops down its menu.
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;

constexpr int kToolBarMaxButtons = 20;
constexpr int kToolBarAlignRight = 512;
constexpr int kToolBarCheckStyle = 2;

struct ToolBarButtonInfo {
    int id = 0;  // 0 ends the list
    std::string caption;
    std::string icon;  // icon theme name (empty: none)
    int alignment = 0;
    std::string tooltip;
    int menu = 0;  // popup menu id (0: none)
    int hidden = 0;
    int style = 0;  // kToolBarCheckStyle: a check-box button
};

// Where one button of the visible order goes.
struct ToolBarSlot {
    int x = 0;
    int width = 0;
    bool shown = true;
};

// The strip's layout: widths are the buttons' full widths, right aligned
// ones are placed from the right edge first; a left one is shown only when it
// ends left of the leftmost right-aligned button.
std::vector<ToolBarSlot> LayoutToolBar(const std::vector<int>& widths, const std::vector<bool>& rightAligned,
                                       int stripWidth, int spacing);

class CIToolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWindowId = 258;
    explicit CIToolBar(QWidget* parent = nullptr);

    // What runs a button's command and what gives a menu id's menu.
    void SetCommandSource(std::function<QAction*(int id)> actions, std::function<QMenu*(int menuId)> menus);
    void SetSpacing(int spacing) { spacing_ = spacing; }
    int Spacing() const { return spacing_; }
    void SetButtons(const std::vector<ToolBarButtonInfo>& buttons);
    void BuildOrder();
    void RecalcLayout();
    void EnableButton(int id, bool enable);
    // check -1 toggles.
    void CheckButton(int id, int check);
    void ReplaceButton(int oldId, int newId);
    void Relayout();

    QToolButton* Button(int id) const;
    const std::vector<int>& Order() const { return order_; }
    bool IsChecked(int id) const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const ToolBarButtonInfo* Info(int id) const;
    QToolButton* CreateButton(const ToolBarButtonInfo& info);
    int ButtonWidth(const ToolBarButtonInfo& info) const;

    std::vector<ToolBarButtonInfo> infos_;
    std::vector<int> order_;
    std::vector<QToolButton*> buttons_;
    std::vector<int> disabled_;
    std::function<QAction*(int)> actions_;
    std::function<QMenu*(int)> menus_;
    int spacing_ = 6;
};
