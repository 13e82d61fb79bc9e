#pragma once
// The splitter between the auction grid and the bottom pane: minimum heights
// for both, a collapsed state, and one remembered bottom height per pane
// slot, kept in the profile under "HorizSplitPos<id>" and "VertSplitPos_%02d".
#include <QSplitter>
#include <array>

class QStackedWidget;

constexpr int kSplitterSlots = 32;

// Where the split line goes for a bottom height (-1: the bottom pane takes
// everything but the top's minimum); a height out of range is clamped.
int SplitLinePosition(int total, int bottomHeight, int minTop, int minBottom, int bar);
// A stored height as it is used: -1 and 0 stay, other negatives become 0
// (unset), heights above the limit are cut to it.
int ClampStoredHeight(int stored, int limit);

class CSSplitter : public QSplitter {
    Q_OBJECT
public:
    static constexpr const char* kSection = "Views\\MainView";
    static constexpr int kBar = 3;

    explicit CSSplitter(QWidget* parent = nullptr);
    ~CSSplitter() override;

    // The grid, the bottom panes, the splitter id of the saved keys and the minimum heights.
    void Create(QWidget* top, QStackedWidget* bottom, int id, int minTop, int minBottom);
    // Shows the window in the bottom pane for the slot; 0 when the pane collapsed instead.
    int ShowPane(QWidget* window, bool keepCurrent, int slot);
    void Collapse();
    void Expand();
    bool Collapsed() const { return collapsed_; }
    int Slot() const { return slot_; }
    int PreviousSlot() const { return previousSlot_; }
    int BottomHeight() const { return bottomHeight_; }
    int SlotHeight(int slot) const { return slot >= 0 && slot < kSplitterSlots ? heights_[slot] : 0; }
    QWidget* BottomWindow() const { return current_; }
    // Selects a slot without showing anything.
    void SelectSlot(int slot);
    // Writes the slot heights and the bottom height.
    void Save() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Apply();
    void OnMoved();

    QWidget* top_ = nullptr;
    QStackedWidget* bottom_ = nullptr;
    QWidget* current_ = nullptr;
    int id_ = 0;
    int minTop_ = 120;
    int minBottom_ = 40;
    int bottomHeight_ = 80;
    int slot_ = 0;
    int previousSlot_ = 0;
    bool collapsed_ = false;
    bool applying_ = false;
    bool created_ = false;
    std::array<int, kSplitterSlots> heights_{};
};
