/*
 * Keeps an amount as a vector of cells (digits, '#' empty digits and at most one point) and builds
 * display_ from it, adding prefix, pad blanks, group separators, sign or brackets, and suffix.
 * Each edit is turned into a plain number string that ParseText rebuilds. ParseText applies the
 * digit limits, the decimals and the leading and integer modes, then calls BuildDisplay and
 * ClampSelection. The caret and anchor count number cells only, and CellFromPos and PosFromCell
 * convert them to and from display positions. Setters that change digit counting reparse the
 * number; setters that only change its look rebuild the display.
 */
#include "controls/XrNumericModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// These kinds are the ones caret indexes count; separator, sign, prefix, suffix and pad cells are
// skipped.
bool IsNumberCell(const CXrNumericData& cell) {
    return cell.kind == CELL_DIGIT || cell.kind == CELL_EMPTY_DIGIT || cell.kind == CELL_POINT;
}

}  // namespace

// ---- options ----

void XrNumericModel::SetDecimals(int decimals) {
    // A negative count is taken as 0 decimals, which leaves no point cell.
    decimals_ = std::max(0, decimals);
    Reparse();
}

void XrNumericModel::SetMaxIntegerDigits(int digits) {
    // A value below 1 means no limit; see the checks in AddIntegerPlaceholders and ParseText.
    maxIntegerDigits_ = digits;
    Reparse();
}

void XrNumericModel::SetLeadingMode(int mode) {
    leadingMode_ = mode;
    Reparse();
}

void XrNumericModel::SetIntegerMode(int mode) {
    integerMode_ = mode;
    Reparse();
}

void XrNumericModel::SetGroupSize(int size) {
    // 0 means no separators, since AddDigitCells only groups when the size is positive.
    groupSize_ = std::max(0, size);
    BuildDisplay();
}

void XrNumericModel::SetSeparator(std::string text) {
    separator_ = std::move(text);
    BuildDisplay();
}

void XrNumericModel::SetPrefix(std::string text) {
    prefix_ = std::move(text);
    BuildDisplay();
}

void XrNumericModel::SetSuffix(std::string text) {
    suffix_ = std::move(text);
    BuildDisplay();
}

void XrNumericModel::SetPadBlanks(int blanks) {
    padBlanks_ = std::max(0, blanks);
    BuildDisplay();
}

void XrNumericModel::SetPointChar(char c) {
    // The number text is kept with the old point, so convert it first.
    std::string text = NumberString();
    std::replace(text.begin(), text.end(), pointChar_, c);
    pointChar_ = c;
    // Parsed without the sign, so the sign flag is kept.
    ParseText(text, false);
}

void XrNumericModel::SetSignChar(char c) {
    signChar_ = c;
    BuildDisplay();
}

void XrNumericModel::SetBracketStyle(int style) {
    bracketStyle_ = style;
    BuildDisplay();
}

void XrNumericModel::SetNegativeFormat(int format) {
    negativeFormat_ = format;
    BuildDisplay();
}

void XrNumericModel::SetNegative(bool negative) {
    negative_ = negative;
    BuildDisplay();
}

void XrNumericModel::Reparse() {
    const std::string text = NumberString();
    // Resetting first leaves the empty layout of the new options if the parse refuses the text.
    ResetCells();
    ParseText(text, false);
}

// ---- parsing ----

void XrNumericModel::ResetCells() {
    // With the default options this gives "#", ".", "#", "#", shown as "0.00".
    cells_.clear();
    AddIntegerPlaceholders(0);
    if (decimals_ >= 1)
        cells_.emplace_back(CELL_POINT, pointChar_);
    AddDecimalPlaceholders(0);
    BuildDisplay();
    ClampSelection();
}

void XrNumericModel::AddIntegerPlaceholders(int integerDigits) {
    if (integerMode_ == XR_INTEGER_FILL && maxIntegerDigits_ > 0) {
        // The fill placeholders go after the integer digits already taken, up to the limit; e.g.
        // with a limit of 5, "12" gets three more.
        for (int i = integerDigits; i < maxIntegerDigits_; ++i) cells_.emplace_back(CELL_EMPTY_DIGIT, '#');
    } else if (leadingMode_ == XR_LEADING_KEEP_ONE && integerDigits == 0) {
        // Keeps one empty digit before the point, shown as "0", when there are no integer digits.
        cells_.emplace_back(CELL_EMPTY_DIGIT, '#');
    }
}

void XrNumericModel::AddDecimalPlaceholders(int decimalsTaken) {
    for (int i = decimalsTaken; i < decimals_; ++i) cells_.emplace_back(CELL_EMPTY_DIGIT, '#');
}

bool XrNumericModel::IsNumberText(std::string_view text) const {
    int points = 0;
    for (char c : text) {
        // Only digits, '#' and at most one point pass; the empty text passes too. Any sign must be
        // removed beforehand.
        if (c == pointChar_)
            ++points;
        else if (!IsDigitChar(c) && c != '#')
            return false;
    }
    return points <= 1;
}

bool XrNumericModel::ParseText(std::string_view text, bool takeSign) {
    bool negative = negative_;
    if (takeSign) {
        negative = !text.empty() && text.front() == '-';
        if (negative)
            text.remove_prefix(1);
    }
    // A refused text returns before the sign or cells are touched, so the model is left exactly as
    // it was.
    if (!IsNumberText(text))
        return false;
    negative_ = negative;
    cells_.clear();
    size_t i = 0;
    while (i < text.size() && text[i] == '0') ++i;
    int integerDigits = 0;
    int decimalsTaken = 0;
    bool inDecimals = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == pointChar_) {
            AddIntegerPlaceholders(integerDigits);
            // With 0 decimals no point cell is added, but inDecimals still turns on, so every
            // later digit is dropped.
            if (decimals_ >= 1)
                cells_.emplace_back(CELL_POINT, pointChar_);
            inDecimals = true;
            continue;
        }
        const CXrNumericData cell(c == '#' ? CELL_EMPTY_DIGIT : CELL_DIGIT, c);
        if (inDecimals) {
            // Extra decimals are cut, not rounded: with 2 decimals, "1.239" keeps "1.23".
            if (decimalsTaken < decimals_) {
                cells_.push_back(cell);
                ++decimalsTaken;
            }
        } else if (maxIntegerDigits_ < 1 || integerDigits < maxIntegerDigits_) {
            cells_.push_back(cell);
            ++integerDigits;
        }
    }
    // A text with no point still gets its integer placeholders and a point cell at the end.
    if (!inDecimals) {
        AddIntegerPlaceholders(integerDigits);
        if (decimals_ >= 1)
            cells_.emplace_back(CELL_POINT, pointChar_);
    }
    AddDecimalPlaceholders(decimalsTaken);
    if (integerMode_ == XR_INTEGER_DROP_EMPTY) {
        // Leading empty digits go, but for one right before the point (leading mode 21).
        size_t lead = 0;
        while (lead < cells_.size() && cells_[lead].kind == CELL_EMPTY_DIGIT) ++lead;
        const bool beforePoint = lead < cells_.size() && cells_[lead].kind == CELL_POINT;
        size_t drop = lead;
        // E.g. "##.5" gives "#", "#", ".", "5", "#"; lead is 2 and the point follows, so one empty
        // digit is dropped and the result shows "0.50".
        if (lead > 0 && beforePoint && leadingMode_ == XR_LEADING_KEEP_ONE)
            drop = lead - 1;
        else if (lead > 0 && !beforePoint && lead == cells_.size())
            drop = lead - 1;  // no point at all (no decimals): keep one empty digit
        cells_.erase(cells_.begin(), cells_.begin() + static_cast<long>(drop));
    }
    // Falls back to the option's empty layout when no cell is left.
    if (cells_.empty()) {
        ResetCells();
        return true;
    }
    // A zero can still lead after empty digits are dropped, e.g. "#0.5"; it becomes an empty
    // digit.
    if (cells_.front().kind == CELL_DIGIT && cells_.front().character == '0')
        cells_.front() = CXrNumericData(CELL_EMPTY_DIGIT, '#');
    BuildDisplay();
    ClampSelection();
    return true;
}

bool XrNumericModel::SetValue(double value) {
    if (!std::isfinite(value))
        return false;
    char buffer[kXrValueBufferSize];
    // "%.2f" always gives two decimals, e.g. -12.5 becomes "-12.50", and ParseText then cuts or
    // pads to decimals_. Around 1e300, the text is longer than the 256-byte buffer, so the value
    // is refused.
    const int n = std::snprintf(buffer, sizeof buffer, "%.2f", value);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer)
        return false;
    const bool ok = ParseText(buffer, true);
    // The caret is reset even when the value was refused.
    SetCaret(0);
    return ok;
}

bool XrNumericModel::SetCents(int cents) {
    // E.g. 1999 cents gives 19.99.
    return SetValue(cents / 100.0);
}

bool XrNumericModel::SetText(std::string_view text) {
    // The field's own display text is taken as no change; it would not parse whenever it holds
    // separators or a prefix, since those are not number characters.
    if (text == DisplayText())
        return true;
    return ParseText(text, true);
}

// ---- reading ----

std::string XrNumericModel::NumberString(char emptyAs) const {
    std::string text;
    // One character per cell, so a string index equals a cell index; OnDigit, Copy and Paste
    // depend on this.
    for (const auto& cell : cells_) text += cell.kind == CELL_EMPTY_DIGIT ? emptyAs : cell.character;
    return text;
}

bool XrNumericModel::ShowsNegative() const {
    if (!negative_)
        return false;
    // A negative flag whose digits are all zero or empty shows no sign.
    return std::any_of(cells_.begin(), cells_.end(),
                       [](const CXrNumericData& c) { return c.kind == CELL_DIGIT && c.character != '0'; });
}

std::string XrNumericModel::numberText() const {
    std::string text = ShowsNegative() ? "-" : "";
    const std::string number = NumberString('0');
    // A leading point, possible with XR_LEADING_NONE, gets a "0" in front, e.g. ".50" becomes
    // "0.50".
    if (!number.empty() && number.front() == pointChar_)
        text += '0';
    text += number;
    if (text.size() > kXrValueBufferSize - 1)
        text.resize(kXrValueBufferSize - 1);
    return text;
}

double XrNumericModel::value() const {
    std::string text = numberText();
    if (pointChar_ != '.')
        std::replace(text.begin(), text.end(), pointChar_, '.');
    return std::strtod(text.c_str(), nullptr);
}

// ---- the display ----

void XrNumericModel::AddDigitCells() {
    // Integer digits are the cells before the point, or all cells when there is none.
    int integerDigits = 0;
    for (const auto& cell : cells_) {
        if (cell.kind == CELL_POINT)
            break;
        ++integerDigits;
    }
    for (size_t i = 0; i < cells_.size(); ++i) {
        const auto& cell = cells_[i];
        display_.emplace_back(cell.kind, cell.kind == CELL_EMPTY_DIGIT ? '0' : cell.character);
        const int left = integerDigits - static_cast<int>(i) - 1;
        // A separator follows cell i when the integer digits still to its right are a positive
        // multiple of groupSize_. With 7 digits and a size of 3, that is after i = 0 and i = 3,
        // giving "1 234 567".
        if (groupSize_ > 0 && static_cast<int>(i) < integerDigits && left > 0 && left % groupSize_ == 0) {
            for (char c : separator_) display_.emplace_back(CELL_SEPARATOR, c);
        }
    }
}

void XrNumericModel::BuildDisplay() {
    display_.clear();
    const bool sign = ShowsNegative();
    char open = '-';
    char close = '-';
    // Brackets apply only to formats 0 to 3 with styles 10, 11 or 12; any other style leaves '-'
    // on both sides.
    if (negativeFormat_ <= 3) {
        switch (bracketStyle_) {
            case 10:
                open = '(', close = ')';
                break;
            case 11:
                open = '{', close = '}';
                break;
            case 12:
                open = '[', close = ']';
                break;
            default:
                break;
        }
    }
    auto openB = [&] {
        if (sign)
            display_.emplace_back(CELL_SIGN, open);
    };
    auto closeB = [&] {
        if (sign)
            display_.emplace_back(CELL_SIGN, close);
    };
    auto signC = [&] {
        if (sign)
            display_.emplace_back(CELL_SIGN, signChar_);
    };
    auto prefix = [&] {
        if (prefix_.empty())
            return;
        for (char c : prefix_) display_.emplace_back(CELL_PREFIX, c);
        // Pad blanks are added only when there is a prefix, and they sit between the prefix and
        // the number.
        for (int i = 0; i < padBlanks_; ++i) display_.emplace_back(CELL_PAD, ' ');
    };
    auto suffix = [&] {
        if (suffix_.empty())
            return;
        for (int i = 0; i < padBlanks_; ++i) display_.emplace_back(CELL_PAD, ' ');
        for (char c : suffix_) display_.emplace_back(CELL_SUFFIX, c);
    };
    auto number = [&] { AddDigitCells(); };
    // E.g. with prefix "P", format 0 and style 10, -1234.5 shows as "P (1 234.50)". The default
    // format 5 shows it as "-P 1 234.50".
    switch (negativeFormat_) {
        case 0:
            prefix(), openB(), number(), closeB(), suffix();
            break;
        case 1:
            openB(), prefix(), number(), closeB(), suffix();
            break;
        case 2:
            openB(), prefix(), number(), suffix(), closeB();
            break;
        case 3:
            prefix(), openB(), number(), suffix(), closeB();
            break;
        case 4:
            prefix(), signC(), number(), suffix();
            break;
        case 6:
            prefix(), number(), signC(), suffix();
            break;
        case 7:
            prefix(), number(), suffix(), signC();
            break;
        default:
            signC(), prefix(), number(), suffix();
            break;
    }
}

std::string XrNumericModel::DisplayText() const {
    std::string text;
    for (const auto& cell : display_) text += cell.character;
    return text;
}

int XrNumericModel::CellFromPos(int pos) const {
    if (pos < 0 || pos > static_cast<int>(display_.size()))
        return -1;
    int cell = 0;
    // Counts the number cells left of pos; e.g. in "1 234" position 3 gives 2.
    for (int i = 0; i < pos; ++i)
        if (IsNumberCell(display_[static_cast<size_t>(i)]))
            ++cell;
    return cell;
}

int XrNumericModel::PosFromCell(int cell) const {
    int seen = 0;
    int afterLast = 0;
    for (int i = 0; i < static_cast<int>(display_.size()); ++i) {
        if (!IsNumberCell(display_[static_cast<size_t>(i)]))
            continue;
        if (seen == cell)
            return i;
        ++seen;
        afterLast = i + 1;
    }
    // A cell at or beyond the count maps to just after the last number cell, before any suffix.
    return afterLast;
}

// ---- caret and selection ----

void XrNumericModel::SetSelection(int anchor, int caret) {
    anchor_ = anchor;
    caret_ = caret;
    ClampSelection();
}

void XrNumericModel::ClampSelection() {
    // Every caret and anchor change passes through here, so both always stay in [0, CellCount].
    anchor_ = std::clamp(anchor_, 0, CellCount());
    caret_ = std::clamp(caret_, 0, CellCount());
}

void XrNumericModel::Home(bool extend) {
    SetSelection(extend ? anchor_ : 0, 0);
}

void XrNumericModel::End(bool extend) {
    SetSelection(extend ? anchor_ : CellCount(), CellCount());
}

// ---- editing ----

bool XrNumericModel::ReplaceNumber(const std::string& text) {
    // Parsed without the sign, so the sign flag is kept.
    const std::string old = NumberString();
    if (ParseText(text, false))
        return true;
    ParseText(old, false);
    return false;
}

std::string XrNumericModel::WithoutCells(int first, int last) const {
    std::string text;
    for (int i = 0; i < CellCount(); ++i) {
        const auto& cell = cells_[static_cast<size_t>(i)];
        // The point is never removed, and empty digits stay '#'. E.g. removing [1, 4) from "12.5#"
        // gives "1.#".
        const bool removed = i >= first && i < last && cell.kind != CELL_POINT;
        if (!removed)
            text += cell.kind == CELL_EMPTY_DIGIT ? '#' : cell.character;
    }
    return text;
}

int XrNumericModel::RemoveCells(int first, int last) {
    first = std::clamp(first, 0, CellCount());
    last = std::clamp(last, first, CellCount());
    int removed = 0;
    for (int i = first; i < last; ++i)
        if (cells_[static_cast<size_t>(i)].kind != CELL_POINT)
            ++removed;
    // A range holding only the point removes nothing and causes no reparse.
    if (removed == 0)
        return 0;
    ParseText(WithoutCells(first, last), false);
    return removed;
}

bool XrNumericModel::TypeChar(char c) {
    if (c == '\b')
        return OnBackspace();
    // Both keys jump to the decimals whatever pointChar_ is; the number does not change, so the
    // answer is false.
    if (c == '.' || c == ',') {
        OnPointKey();
        return false;
    }
    if (IsDigitChar(c))
        return OnDigit(c);
    return false;
}

bool XrNumericModel::OnDigit(char digit) {
    std::string text = NumberString();
    if (HasSelection()) {
        const int first = SelFirst();
        text = WithoutCells(first, SelLast());
        // WithoutCells keeps every cell before first, so index first is still where the selection
        // began.
        text.insert(static_cast<size_t>(first), 1, digit);
        if (!ReplaceNumber(text))
            return false;
        SetCaret(first + 1);
        return true;
    }
    const int c = caret_;
    const bool onDigit = c < CellCount() && (cells_[static_cast<size_t>(c)].kind == CELL_DIGIT ||
                                             cells_[static_cast<size_t>(c)].kind == CELL_EMPTY_DIGIT);
    const bool onEmpty = onDigit && cells_[static_cast<size_t>(c)].kind == CELL_EMPTY_DIGIT;
    // Overtype replaces a digit, and an empty digit is filled in either mode. Insert mode
    // otherwise inserts; e.g. typing '5' on the '#' of "#.##" gives "5.##".
    if (onDigit && (!insertMode_ || onEmpty))
        text[static_cast<size_t>(c)] = digit;
    else if (insertMode_)
        text.insert(static_cast<size_t>(c), 1, digit);
    else
        return false;
    if (!ReplaceNumber(text))
        return false;
    SetCaret(c + 1);
    return true;
}

bool XrNumericModel::OnBackspace() {
    if (HasSelection()) {
        const int first = SelFirst();
        const bool changed = RemoveCells(first, SelLast()) > 0;
        SetCaret(first);
        return changed;
    }
    if (caret_ == 0)
        return false;
    const int at = caret_ - 1;
    // Backspace over the point removes nothing but still moves the caret left past it.
    const bool changed = RemoveCells(at, caret_) > 0;
    SetCaret(at);
    return changed;
}

void XrNumericModel::OnPointKey() {
    for (int i = 0; i < CellCount(); ++i) {
        if (cells_[static_cast<size_t>(i)].kind == CELL_POINT) {
            // With no point (0 decimals) the caret stays where it is.
            SetCaret(i + 1);
            return;
        }
    }
}

bool XrNumericModel::OnDelete() {
    // Without a selection SelFirst is the caret, so the caret stays in place after the delete.
    const int at = SelFirst();
    const int removed = HasSelection() ? RemoveCells(SelFirst(), SelLast()) : RemoveCells(caret_, caret_ + 1);
    SetCaret(at);
    return removed > 0;
}

std::string XrNumericModel::Copy() const {
    const std::string text = NumberString('0');
    // Indexes into NumberString match cell indexes; empty digits are copied as '0'.
    return text.substr(static_cast<size_t>(SelFirst()), static_cast<size_t>(SelLast() - SelFirst()));
}

bool XrNumericModel::Cut() {
    const int first = SelFirst();
    const bool changed = RemoveCells(first, SelLast()) > 0;
    SetCaret(first);
    return changed;
}

bool XrNumericModel::Paste(std::string_view clip) {
    // Without a selection the clipboard text replaces the whole number.
    const int first = HasSelection() ? SelFirst() : 0;
    const int last = HasSelection() ? SelLast() : CellCount();
    const std::string old = NumberString();
    std::string rest = old.substr(0, static_cast<size_t>(first)) + old.substr(static_cast<size_t>(last));
    std::string text = old.substr(0, static_cast<size_t>(first));
    text.append(clip);
    text += old.substr(static_cast<size_t>(last));
    // The old sign survives when digits outside the selection remain and the clip has no '-' of
    // its own. A '-' anywhere but the front of the combined text is refused, e.g. pasting "9" over
    // cells [1, 3) of "-1234" gives "-194".
    const bool keepSign = negative_ && rest.find_first_not_of("#") != std::string::npos &&
                          rest.find_first_of("0123456789") != std::string::npos;
    if (keepSign && (clip.empty() || clip.front() != '-'))
        text.insert(0, 1, '-');
    const bool wasNegative = negative_;
    if (!ParseText(text, true)) {
        // On refusal the old sign and cells come back and the caret goes to the start of the paste
        // range.
        negative_ = wasNegative;
        ParseText(old, false);
        SetCaret(first);
        return false;
    }
    SetCaret(first);
    return true;
}
