#pragma once
// The search box over the grid: it searches 600 ms after the last change
// while it has the focus, at once when emptied, and shows "Search" as its cue
// while empty and unfocused. Its text is searched literally. Enter, "Find"
// and the search options search again even when the text did not change
// (auctions were added or refreshed since, or the option changed).
#include <QLineEdit>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

class CEditSearch : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kTimerId = 451;
    static constexpr int kDelayMs = 600;
    static constexpr const char* kCue = "Search";

    explicit CEditSearch(QWidget* parent = nullptr);

    // What searching does: gives the text to the grid's find, true when it
    // found something. again: apply it even when it is the text applied last.
    void SetFinder(std::function<bool(const std::string& text, bool again)> find, std::function<void()> clear) {
        find_ = std::move(find);
        clear_ = std::move(clear);
    }
    // "Clear find" shown or hidden.
    void SetClearFindButton(std::function<void(bool show)> show) { showClear_ = std::move(show); }

    // Searches the text now, also when it is the text searched last.
    void Search();
    void ClearFind();
    // One tick of the type-ahead timer (the timer calls it every 600 ms while focused).
    void OnTimer();
    bool Found() const { return found_; }
    bool HasFocusFlag() const { return hasFocus_; }
    bool TimerActive() const { return timer_.isActive(); }
    uint32_t ChangeTick() const { return changeTick_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnTextChanged(const QString& text);
    void RunFind(bool again);

    std::function<bool(const std::string&, bool)> find_;
    std::function<void()> clear_;
    std::function<void(bool)> showClear_;
    QTimer timer_;
    uint32_t changeTick_ = 0;
    bool found_ = false;
    bool hasFocus_ = false;
};
