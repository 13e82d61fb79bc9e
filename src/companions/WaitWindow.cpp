/*
 * Builds a frameless, always-on-top dialog sized from the font, centres it on the primary screen's
 * free area and paints its text as one centred line inside a one-pixel border in button colours.
 */
#include "companions/WaitWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

WaitWindow::WaitWindow(const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), text_(text) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::BusyCursor);
    // About 230 x 75 dialog units of the system font.
    const QFontMetrics metrics(font());
    // With an average character width of 8 and a height of 16 this gives 460 by 150 pixels.
    setFixedSize(metrics.averageCharWidth() * 230 / 4, metrics.height() * 75 / 8);
}

void WaitWindow::ShowCentred() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
}

void WaitWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}
