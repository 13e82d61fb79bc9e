/*
 * Turns plain text into tooltip markup and shows it. Line ends are made uniform, control
 * characters become blanks, each paragraph is wrapped to a pixel width, and every line is escaped
 * before the lines are joined with breaks. Show measures with the widget's font and passes the
 * markup to QToolTip.
 */
#include "controls/GridTooltip.h"

#include <QFontMetrics>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

namespace {

// Breaks one paragraph at blanks so no line is wider than maxWidth (a word
// longer than that is cut by characters).
QStringList WrapParagraph(const QString& paragraph, const QFontMetrics& fm, int maxWidth) {
    QStringList lines;
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
        QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (fm.horizontalAdvance(candidate) <= maxWidth) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line = word;
        // A word too wide for a line is cut: the longest prefix of at least one character that
        // fits goes on its own line. With 8-pixel characters and maxWidth 20, "abcdef" gives "ab"
        // and "cd", and "ef" starts the next line.
        while (line.size() > 1 && fm.horizontalAdvance(line) > maxWidth) {
            int n = line.size() - 1;
            while (n > 1 && fm.horizontalAdvance(line.left(n)) > maxWidth) --n;
            lines << line.left(n);
            line = line.mid(n);
        }
    }
    // Always appended, so an empty paragraph still yields one empty line and blank lines survive.
    lines << line;
    return lines;
}

}  // namespace

QString CQvToolTip::ToTipMarkup(const QString& text, const QFontMetrics& metrics, int maxWidth) {
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList out;
    for (QString paragraph : plain.split(QLatin1Char('\n'))) {
        // Tabs, lone carriage returns and other control characters become blanks.
        for (QChar& c : paragraph)
            if (c.category() == QChar::Other_Control)
                c = QLatin1Char(' ');
        for (const QString& line : WrapParagraph(paragraph, metrics, maxWidth)) out << line.toHtmlEscaped();
    }
    // The pre style keeps runs of blanks, and the escaping makes any tags in the text show as
    // characters.
    return QLatin1String("<qt style='white-space:pre'>") + out.join(QLatin1String("<br>")) +
           QLatin1String("</qt>");
}

void CQvToolTip::Show(const QPoint& globalPos, const QString& text, QWidget* widget,
                      const QRect& area) const {
    if (text.isEmpty()) {
        Hide();
        return;
    }
    const QFontMetrics fm(widget ? widget->font() : QFont());
    QToolTip::showText(globalPos, ToTipMarkup(text, fm, maxWidth_), widget, area, kAutoPopMs);
}

void CQvToolTip::Hide() {
    QToolTip::hideText();
}
