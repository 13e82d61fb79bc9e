#pragma once
// The report grid's tooltip: plain text (never read as markup), wrapped to a
// maximum width, shown for up to a minute over the area it belongs to.
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;
class QFontMetrics;

class CQvToolTip {
public:
    static constexpr int kDefaultMaxWidth = 300;
    static constexpr int kAutoPopMs = 60000;

    void SetMaxWidth(int width) { maxWidth_ = width; }
    int MaxWidth() const { return maxWidth_; }
    // Shows text at the global point for the widget's area (widget coordinates).
    void Show(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& area) const;
    static void Hide();
    // The tip's markup: the text escaped, broken into lines no wider than maxWidth.
    static QString ToTipMarkup(const QString& text, const QFontMetrics& metrics, int maxWidth);

private:
    int maxWidth_ = kDefaultMaxWidth;
};
