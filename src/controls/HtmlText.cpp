/*
 * Draws or measures a text carrying a few inline tags. A Tokenizer splits the text into words and
 * tags and remembers whether whitespace came before each token. A Renderer applies the tokens in
 * order: style tags switch bits that pick a cached font, font tags push and pop the pen colour,
 * break tags start new lines, and words are placed left to right with optional wrapping.
 * RenderHtmlText sets the origin and width and runs the renderer between a save and a restore of
 * the painter. With HTF_CALCRECT it only measures and writes the extent back into the rectangle.
 */
#include "controls/HtmlText.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <array>
#include <optional>

namespace {

enum class TokenKind { Word, Bold, Italic, Underline, Subscript, Superscript, LineBreak, Paragraph, Font };

// attributes lets an opening tag be recognised with more text after its name, as a font tag with a
// colour is; for every other tag the name must be followed straight by '>'.
struct TagEntry {
    const char* name;
    TokenKind kind;
    bool attributes;
};

// Tried from the last entry to the first, by the length of the entry's name,
// so that a name beginning with an entry's name counts as that tag ("br"
// before "b").
constexpr TagEntry kTags[] = {
    {"b", TokenKind::Bold, false},       {"br", TokenKind::LineBreak, false},
    {"em", TokenKind::Italic, false},    {"font", TokenKind::Font, true},
    {"i", TokenKind::Italic, false},     {"p", TokenKind::Paragraph, false},
    {"strong", TokenKind::Bold, false},  {"sub", TokenKind::Subscript, false},
    {"sup", TokenKind::Superscript, false}, {"u", TokenKind::Underline, false},
};

bool IsBreak(TokenKind kind) { return kind == TokenKind::LineBreak || kind == TokenKind::Paragraph; }

struct Token {
    TokenKind kind = TokenKind::Word;
    bool closing = false;
    // Whitespace came between this token and the previous word, and it was not swallowed after a
    // break tag.
    bool spaceBefore = false;
    bool atStart = false;   // the token is the text's very first character
    QStringView text;       // the whole token as written
};

class Tokenizer {
public:
    explicit Tokenizer(QStringView text) : text_(text) {}

    // The next token; false at the end.
    bool Next(Token& token) {
        // The loop repeats only when a tag is dropped, so callers never receive a dropped tag.
        for (;;) {
            SkipSpace();
            if (pos_ >= text_.size())
                return false;
            const qsizetype start = pos_;
            token = Token{};
            token.spaceBefore = spaceBefore_;
            token.atStart = start == 0;
            if (text_[pos_] != u'<') {
                // A word ends at whitespace or at '<', so "a<x" yields "a" before the tag is read.
                while (pos_ < text_.size() && !text_[pos_].isSpace() && text_[pos_] != u'<')
                    ++pos_;
                token.text = text_.mid(start, pos_ - start);
                spaceBefore_ = false;
                return true;
            }
            if (ReadTag(token, start))
                return true;
            // an unrecognised closing tag: dropped
        }
    }

private:
    void SkipSpace() {
        while (pos_ < text_.size() && text_[pos_].isSpace()) {
            ++pos_;
            // Right after a break tag, skipQuietly_ lets whitespace pass without marking a space,
            // so a word after "<br> " starts its line flush left. The flag covers only the
            // whitespace straight after the tag.
            if (!skipQuietly_)
                spaceBefore_ = true;
        }
        skipQuietly_ = false;
    }

    qsizetype TagEnd(qsizetype from) const {
        const qsizetype close = text_.indexOf(u'>', from);
        // A tag with no '>' runs to the end of the text.
        return close < 0 ? text_.size() : close + 1;
    }

    // Reads the tag at start; false for a tag that is dropped.
    bool ReadTag(Token& token, qsizetype start) {
        qsizetype p = start + 1;
        const bool closing = p < text_.size() && text_[p] == u'/';
        if (closing)
            ++p;
        // The name ends at whitespace, '<' or '>'.
        qsizetype nameEnd = p;
        while (nameEnd < text_.size() && !text_[nameEnd].isSpace() && text_[nameEnd] != u'<' &&
               text_[nameEnd] != u'>')
            ++nameEnd;
        const QStringView name = text_.mid(p, nameEnd - p);
        const bool endsAtClose = nameEnd < text_.size() && text_[nameEnd] == u'>';

        const TagEntry* found = nullptr;
        // Names match by prefix and ignore case, so "<BOLD>" counts as bold and "<pre>" as a
        // paragraph break.
        for (int i = static_cast<int>(std::size(kTags)) - 1; i >= 0; --i) {
            const QLatin1StringView entry(kTags[i].name);
            if (name.size() >= entry.size() && name.first(entry.size()).compare(entry, Qt::CaseInsensitive) == 0) {
                found = &kTags[i];
                break;
            }
        }
        // A closing tag, or a tag that takes no attributes, must end right after its name: "<b
        // class=x>" is not recognised, while "<font color=...>" is.
        const bool recognised = found && ((found->attributes && !closing) || endsAtClose);
        pos_ = TagEnd(nameEnd);
        token.text = text_.mid(start, pos_ - start);
        // An unrecognised opening tag is drawn as text, brackets included; an unrecognised closing
        // tag is dropped.
        if (!recognised) {
            if (closing)
                return false;
            token.kind = TokenKind::Word;  // drawn as written
            spaceBefore_ = false;
            return true;
        }
        token.kind = found->kind;
        token.closing = closing;
        if (IsBreak(found->kind)) {
            // A break clears any pending space, so no space carries into the next line.
            spaceBefore_ = false;
            skipQuietly_ = true;
        } else if (token.spaceBefore) {
            // A style tag leaves spaceBefore_ as it was, so a space before the tag carries to the
            // next word.
            skipQuietly_ = true;
        }
        return true;
    }

    QStringView text_;
    qsizetype pos_ = 0;
    bool spaceBefore_ = false;
    bool skipQuietly_ = false;
};

// Reads the colour of "<font color=RRGGBB>": "color=" must start exactly six
// characters after the '<'. Digits that are not hexadecimal, and digits past
// the end of the tag, count as 0. Empty when the tag names no colour there.
std::optional<QColor> FontTagColor(QStringView tag) {
    // Index 6 is right after "<font " with a single blank; "<font  color=..." with two blanks
    // names no colour.
    constexpr QLatin1StringView kColor("color=");
    if (tag.size() < 6 + kColor.size() || tag.mid(6, kColor.size()).compare(kColor, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    qsizetype p = 6 + kColor.size();
    if (p < tag.size() && (tag[p] == u'\'' || tag[p] == u'"'))
        ++p;
    if (p < tag.size() && tag[p] == u'#')
        ++p;
    // Example: "<font color='1A2'>" reads 1, A and 2, then the quote, '>' and the end of the tag
    // as 0, giving (26, 32, 0).
    int value[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6 && p + i < tag.size(); ++i) {
        const char16_t c = tag[p + i].unicode();
        if (c >= u'0' && c <= u'9')
            value[i] = c - u'0';
        else if (c >= u'a' && c <= u'f')
            value[i] = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            value[i] = c - u'A' + 10;
    }
    return QColor(value[0] * 16 + value[1], value[2] * 16 + value[3], value[4] * 16 + value[5]);
}

// Five bits give 32 combinations, one cached font slot each.
enum StyleBit { kBold = 1, kItalic = 2, kUnderline = 4, kSub = 8, kSup = 16 };

class Renderer {
public:
    Renderer(QPainter& painter, unsigned format) : painter_(painter), format_(format) {
        base_ = painter.font();
        startColor_ = painter.pen().color();
        color_ = startColor_;
        // The line height is the larger of the bounding height of an accented capital followed by
        // a descender and the font's own height, and it serves every line of the call.
        lineHeight_ = QFontMetrics(base_, painter.device()).boundingRect(QStringLiteral("\u00C5y")).height();
        lineHeight_ = std::max(lineHeight_, QFontMetrics(base_, painter.device()).height());
    }

    int lineHeight() const { return lineHeight_; }

    void Run(QStringView text, QPoint origin, int lineWidth) {
        origin_ = origin;
        lineWidth_ = lineWidth;
        Tokenizer tokens(text);
        Token token;
        while (tokens.Next(token))
            Apply(token);
    }

    int y() const { return y_; }
    int widest() const { return widest_; }

private:
    void Apply(const Token& token) {
        switch (token.kind) {
        case TokenKind::Word: DrawWord(token); break;
        case TokenKind::Bold: SetStyle(kBold, !token.closing); break;
        case TokenKind::Italic: SetStyle(kItalic, !token.closing); break;
        case TokenKind::Underline: SetStyle(kUnderline, !token.closing); break;
        case TokenKind::Subscript: SetStyle(kSub, !token.closing); break;
        case TokenKind::Superscript: SetStyle(kSup, !token.closing); break;
        case TokenKind::LineBreak:
        case TokenKind::Paragraph: Break(token); break;
        case TokenKind::Font: token.closing ? PopColor() : PushColor(token.text); break;
        }
    }

    // Tags do not count nesting: in "<b><b>x</b>y", y is not bold.
    void SetStyle(int bit, bool on) { style_ = on ? (style_ | bit) : (style_ & ~bit); }

    void Break(const Token& token) {
        // Closing break tags do nothing, and HTF_SINGLELINE ignores every break.
        if (token.closing || (format_ & HTF_SINGLELINE))
            return;
        // A line break moves down one line. A paragraph moves down one and a half lines, except as
        // the text's very first character, where it adds no gap.
        if (token.kind == TokenKind::LineBreak) {
            x_ = 0;
            y_ += lineHeight_;
        } else if (!token.atStart) {
            x_ = 0;
            y_ += lineHeight_ * 3 / 2;
        }
    }

    void PushColor(QStringView tag) {
        const std::optional<QColor> color = FontTagColor(tag);
        if (!color)
            return;
        // Only 8 colours are saved. Deeper font tags still change the colour, and the closing tag
        // of a ninth nested one restores the colour from before the eighth. A font tag with no
        // readable colour changes nothing, yet its closing tag still pops.
        if (depth_ < static_cast<int>(stack_.size()))
            stack_[depth_++] = color_;
        color_ = *color;
    }

    // A pop on an empty stack gives the colour the call started with.
    void PopColor() { color_ = depth_ > 0 ? stack_[--depth_] : startColor_; }

    const QFont& Font() {
        // Built once for each style combination and reused for the rest of the call.
        std::optional<QFont>& slot = fonts_[style_];
        if (!slot) {
            QFont font = base_;
            font.setBold(style_ & kBold);
            font.setItalic(style_ & kItalic);
            font.setUnderline(style_ & kUnderline);
            if (style_ & (kSub | kSup)) {
                // Sub- and superscript are 70% of the base size; a pixel-sized font keeps at least
                // one pixel.
                if (font.pixelSize() > 0)
                    font.setPixelSize(std::max(1, font.pixelSize() * 7 / 10));
                else
                    font.setPointSizeF(font.pointSizeF() * 7 / 10);
            }
            slot = font;
        }
        return *slot;
    }

    void DrawWord(const Token& token) {
        const QFont& font = Font();
        const QFontMetrics metrics(font, painter_.device());
        const int width = metrics.horizontalAdvance(token.text.toString());
        const int space = metrics.horizontalAdvance(QLatin1Char(' '));
        // The space takes the current font's width and is added only when whitespace came before
        // the word.
        if (token.spaceBefore)
            x_ += space;
        // Only a word with a space before it can move to a new line, so words joined by tags
        // without whitespace stay together. With lineWidth 100, x 90, a 4-pixel space and width
        // 20, x becomes 94, and 114 exceeds 100. With HTF_WORDBREAK the word then starts a new
        // line at x 0, dropping the space.
        if (x_ + width > lineWidth_ && token.spaceBefore) {
            if (format_ & HTF_WORDBREAK) {
                // A word that overflows an otherwise empty line stays on it.
                if (x_ - space > 0) {
                    y_ += lineHeight_;
                    x_ = 0;
                }
            } else {
                // Without word breaking, the line is widened to fit the word.
                lineWidth_ = x_ + width;
            }
        }
        // A word wider than the whole line widens the line, so its paint rectangle still holds the
        // whole word.
        if (x_ == 0 && width > lineWidth_)
            lineWidth_ = width;
        if (!(format_ & HTF_CALCRECT))
            Paint(token, font, width, space);
        x_ += width;
        widest_ = std::max(widest_, x_);
    }

    void Paint(const Token& token, const QFont& font, int width, int space) {
        painter_.setFont(font);
        painter_.setPen(color_);
        const int top = origin_.y() + y_;
        // Subscript sits at the bottom of the line box; all other text, superscript included, sits
        // at the top.
        const int flags = Qt::AlignLeft | Qt::TextSingleLine | ((style_ & kSub) ? Qt::AlignBottom : Qt::AlignTop);
        // An underlined word also draws an underlined blank over the gap before it, so the
        // underline runs unbroken between words.
        if ((style_ & kUnderline) && token.spaceBefore && x_ >= space)
            painter_.drawText(QRect(origin_.x() + x_ - space, top, space, lineHeight_), flags, QStringLiteral(" "));
        // The rectangle reaches to the line's end but is never narrower than the word.
        painter_.drawText(QRect(origin_.x() + x_, top, std::max(width, lineWidth_ - x_), lineHeight_), flags,
                          token.text.toString());
    }

    QPainter& painter_;
    unsigned format_;
    QFont base_;
    std::array<std::optional<QFont>, 32> fonts_;
    QColor startColor_;
    QColor color_;
    std::array<QColor, 8> stack_;
    int depth_ = 0;
    int style_ = 0;
    int lineHeight_ = 0;
    QPoint origin_;
    int lineWidth_ = 0;
    int x_ = 0;
    int y_ = 0;
    int widest_ = 0;
};

}  // namespace

int RenderHtmlText(QPainter* painter, QStringView text, int length, QRect* rect, unsigned format) {
    // A null painter or null text draws nothing and returns 0; a negative length means the whole
    // text.
    if (!painter || text.isNull())
        return 0;
    if (length >= 0 && length < text.size())
        text = text.first(length);
    // Centre, right and tab-stop flags are dropped, and HTF_NOPREFIX is always set.
    format = (format & ~(HTF_CENTER | HTF_RIGHT | HTF_TABSTOP)) | HTF_NOPREFIX;

    QPoint origin;
    int width = 0;
    if (rect) {
        origin = rect->topLeft();
        width = rect->width();
    } else {
        // With no rectangle, drawing starts at (0,0) and the line width is the device's width, or
        // 0 without a device.
        width = painter->device() ? painter->device()->width() : 0;
    }

    // The renderer changes the painter's font and pen for each word, so the painter's state is
    // saved and restored around the run.
    painter->save();
    Renderer renderer(*painter, format);
    renderer.Run(text, origin, width);
    painter->restore();

    if (rect && (format & HTF_CALCRECT)) {
        // The measured rectangle spans the widest line and reaches the bottom of the last line:
        // two <br> at line height 16 give y 32 and a height of 48.
        rect->setRight(rect->left() + renderer.widest() - 1);
        if (rect->top() >= 0)
            rect->setBottom(rect->top() + renderer.y() + renderer.lineHeight() - 1);
        else
            rect->setBottom(rect->top() - renderer.y() - renderer.lineHeight() - 1);
    }
    // Returns the last line's top offset from the origin, which is 0 for text on one line.
    return renderer.y();
}
