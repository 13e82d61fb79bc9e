#pragma once
// A small renderer for texts with a few inline tags: b/strong, i/em, u, sub,
// sup, br, p and <font color=RRGGBB>. It draws words with QPainter one by one
// and never goes through Qt's rich-text engine: texts from eBay (titles,
// result texts) can hold <img src> or links, which must stay plain text here.
#include <QRect>
#include <QStringView>

class QPainter;

// Format flags, with the values and meanings of the classic text-drawing flags.
enum HtmlTextFormat : unsigned {
    HTF_CENTER = 0x1,            // dropped: text always starts at the left
    HTF_RIGHT = 0x2,             // dropped
    HTF_VCENTER = 0x4,
    HTF_BOTTOM = 0x8,
    HTF_WORDBREAK = 0x10,        // wrap words at the rectangle's width
    HTF_SINGLELINE = 0x20,       // br and p do nothing
    HTF_TABSTOP = 0x80,          // dropped
    HTF_EXTERNALLEADING = 0x200,
    HTF_CALCRECT = 0x400,        // measure only; the rectangle gets the size used
    HTF_NOPREFIX = 0x800,
};

// Draws (or with HTF_CALCRECT only measures) text with painter's font and pen
// colour. length < 0 means the whole text. With a rectangle the text starts at
// its top-left corner and wraps at its width; without one it starts at (0, 0)
// and wraps at the device's width. Returns the vertical offset of the last
// line; 0 (and nothing drawn) for a null painter or text.
int RenderHtmlText(QPainter* painter, QStringView text, int length, QRect* rect, unsigned format);
