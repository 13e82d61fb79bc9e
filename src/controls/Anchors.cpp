/*
 * Converts a control's designed rectangle into margins from two percentage points of the client
 * area, and back into a rectangle for a new client size.
 */
#include "controls/Anchors.h"

AnchorRecord MakeAnchorRecord(QWidget* control, const QRect& rect, QSize client, AnchorPoint tl,
                              AnchorPoint br) {
    if (br == NoAnchor)
        br = tl;
    const int w = client.width(), h = client.height();
    AnchorRecord r;
    r.control = control;
    r.tlx = tl.x;
    r.tly = tl.y;
    r.brx = br.x;
    r.bry = br.y;
    // Example: client width 400, x 300, point x 100 gives left -100; at width 500 AnchoredRect
    // puts the edge at 400.
    r.left = rect.x() - tl.x * w / 100;
    r.top = rect.y() - tl.y * h / 100;
    r.right = rect.x() + rect.width() - br.x * w / 100;
    r.bottom = rect.y() + rect.height() - br.y * h / 100;
    return r;
}

QRect AnchoredRect(const AnchorRecord& r, QSize client) {
    const int w = client.width(), h = client.height();
    const int left = r.tlx * w / 100 + r.left;
    const int top = r.tly * h / 100 + r.top;
    const int right = r.brx * w / 100 + r.right;
    const int bottom = r.bry * h / 100 + r.bottom;
    return QRect(left, top, right - left, bottom - top);
}
