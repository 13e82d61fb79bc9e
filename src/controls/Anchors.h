#pragma once
// The anchor arithmetic of the resizable dialogs. A control is tied to two
// points given in percent of the dialog's client area; its edges keep their
// distance (the margins) from those points as the dialog is resized. Integer
// arithmetic, the product taken before the division, so positions come out
// exactly as the dialogs were designed.
#include <QRect>
#include <QSize>

class QWidget;

struct AnchorPoint {
    int x = 0;
    int y = 0;
    bool operator==(const AnchorPoint&) const = default;
};

constexpr AnchorPoint TopLeft{0, 0}, TopCenter{50, 0}, TopRight{100, 0};
constexpr AnchorPoint MiddleLeft{0, 50}, MiddleCenter{50, 50}, MiddleRight{100, 50};
constexpr AnchorPoint BottomLeft{0, 100}, BottomCenter{50, 100}, BottomRight{100, 100};
constexpr AnchorPoint NoAnchor{-1, -1};

struct AnchorRecord {
    QWidget* control = nullptr;
    bool active = true;
    bool listBox = false;
    bool refresh = false;
    int tlx = 0, tly = 0, left = 0, top = 0;
    int brx = 0, bry = 0, right = 0, bottom = 0;
};

// The record for a control at rect (right and bottom exclusive) in a client
// area of the given size. A bottom-right point of NoAnchor takes the top-left one.
AnchorRecord MakeAnchorRecord(QWidget* control, const QRect& rect, QSize client, AnchorPoint topLeft,
                              AnchorPoint bottomRight);
// Where the control goes in a client area of the given size.
QRect AnchoredRect(const AnchorRecord& record, QSize client);
