/*
 * Holds the text of a fixed-point numeric field and applies key edits to it, apart from any
 * widget. SetFormat must run first, and both constructors call it: it fixes the width, the
 * decimals and the integer-digit budget, and it resets the text. Each edit changes text_ in place
 * and then hands it to SetNumberText. That call re-extracts the number characters and either
 * left-pads them (pad mode) or rebuilds the text through SetDouble, and Recount then refreshes
 * point_ and integerCount_.
 */
#include "controls/NumericEditModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Longest text the field handles, as its buffers allow.
constexpr size_t kNumberTextSize = 64;

}  // namespace

// Because "-" is kept only at index 0, a model text " 12.50" yields "12.50" and "-12.50" keeps its
// sign; a "-" anywhere else is dropped.
std::string ExtractNumberChars(std::string_view text, size_t size) {
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < size; ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0))
            out += c;
    }
    return out;
}

void NumericEditModel::SetFormat(int totalWidth, int decimals, char pad) {
    width_ = std::clamp(totalWidth, 1, 30);
    decimals_ = std::clamp(decimals, 0, width_ - 1);
    // With the default 9 and 2 the budget is 9 - 2 - 1 = 6 integer digits; the sign slot at index
    // 0 is not counted.
    integerDigits_ = width_ - decimals_ - (decimals_ > 0 ? 1 : 0);
    pad_ = pad;
    restoreArmed = false;
    signAllowed = true;
    text_.clear();
    SetCaret(0);
    if (pad_) {
        Recount();
    } else {
        SetDouble(0);
    }
}

void NumericEditModel::Recount() {
    const size_t point = text_.find('.');
    point_ = point == std::string::npos ? -1 : static_cast<int>(point);
    const int length = static_cast<int>(text_.size());
    // Without padding, the sign slot is excluded and, when there is a point, so are the point and
    // the decimals: " 123.45" with 2 decimals gives 7 - 2 - 2 = 3. With padding every character
    // counts.
    if (pad_)
        integerCount_ = length;
    else
        integerCount_ = point_ < 0 ? length - 1 : length - decimals_ - 2;
}

void NumericEditModel::SetDouble(double value, bool forceMinus) {
    if (!std::isfinite(value))
        value = 0;
    // The field shows at most its integer digits: hold wider values to the largest that fits.
    const double largest = std::pow(10.0, std::min(integerDigits_, 15)) - std::pow(10.0, -decimals_);
    value = std::clamp(value, -largest, largest);
    char buffer[kNumberTextSize];
    // The space flag puts a blank in the sign slot of a positive number, so position 0 always
    // holds the sign; with 6 integer digits and 2 decimals the clamp above caps the value at
    // 999999.99.
    std::snprintf(buffer, sizeof buffer, "% 0.*f", decimals_, value);
    text_ = buffer;
    if (forceMinus || value < 0)
        text_[0] = '-';
    Recount();
}

void NumericEditModel::SetNumberText(std::string_view text) {
    std::string number = ExtractNumberChars(text, kNumberTextSize);
    if (pad_) {
        if (static_cast<int>(number.size()) < width_)
            number.insert(0, width_ - number.size(), pad_);
        text_ = number;
        Recount();
        return;
    }
    // The minus is forced from the text because value < 0 is false for the negative zero atof
    // gives for "-0", so a sign typed on a zero survives as "-0.00".
    SetDouble(std::atof(number.c_str()), !number.empty() && number[0] == '-');
}

double NumericEditModel::GetDouble() const {
    return std::atof(ExtractNumberChars(text_, kNumberTextSize).c_str());
}

int NumericEditModel::GetInt() const {
    return std::atoi(ExtractNumberChars(text_, kNumberTextSize).c_str());
}

std::string NumericEditModel::GetNumberText() const {
    std::string number = ExtractNumberChars(text_, kNumberTextSize);
    if (pad_ && static_cast<int>(number.size()) < width_)
        number.insert(0, width_ - number.size(), pad_);
    return number;
}

void NumericEditModel::SetSelection(int start, int end) {
    const int length = static_cast<int>(text_.size());
    if (end < 0)
        end = length;
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    selStart_ = std::min(start, end);
    selEnd_ = std::max(start, end);
}

void NumericEditModel::RemoveSelection(int start, int end) {
    if (start >= end)
        return;
    if (point_ >= 0) {
        // Selected decimals are overwritten with '0' rather than removed, so the decimal count
        // stays fixed. This runs before the integer erase, which would shift these indices. Index
        // 0 and the point are never touched.
        for (int p = std::max({start, point_ + 1, 1}); p < end && p < static_cast<int>(text_.size()); ++p)
            text_[p] = '0';
        if (start < point_) {
            const int from = std::max(start, 1);
            const int to = std::min(end, point_);
            if (to > from)
                text_.erase(from, to - from);
        }
    } else {
        const int from = std::max(start, 1);
        const int to = std::min(end, static_cast<int>(text_.size()));
        if (to > from)
            text_.erase(from, to - from);
    }
    // Example: " 123.45" with 2..6 selected becomes " 123.05", then " 1.05".
    SetNumberText(text_);
}

bool NumericEditModel::InsertDigit(char digit) {
    const int start = selStart_, end = selEnd_;
    // Decided before RemoveSelection, which can move the point left.
    const bool inDecimals = point_ >= 0 && point_ < start;
    RemoveSelection(start, end);
    const int length = static_cast<int>(text_.size());
    if (inDecimals) {
        if (start >= length)
            return false;
        text_[start] = digit;
        for (int p = start + 1; p < end && p < length; ++p)
            if (text_[p] != '.')
                text_[p] = '0';
        SetNumberText(text_);
        SetCaret(start + 1);
        return true;
    }
    // integerCount_ is counted after the selection was removed, so replacing selected digits works
    // even in a full field.
    const bool room = pad_ ? start < width_ : integerCount_ < integerDigits_;
    if (!room)
        return true;  // refused, but the field still reports the key
    // A lone integer 0, as in " 0.00", is replaced by the digit instead of becoming " 50.00",
    // wherever the caret is.
    if (!pad_ && integerCount_ == 1 && text_.size() > 1 && text_[1] == '0') {
        text_[1] = digit;
        SetNumberText(text_);
        SetCaret(2);
        return true;
    }
    const int at = std::max(start, 1);
    if (pad_) {
        if (at < static_cast<int>(text_.size()))
            text_[at] = digit;
        else
            text_ += digit;
        text_ = text_.substr(0, width_);
        Recount();
    } else {
        text_.insert(text_.begin() + at, digit);
        SetNumberText(text_);
    }
    SetCaret(std::min(at + 1, static_cast<int>(text_.size())));
    return true;
}

bool NumericEditModel::DeleteChars(bool forward, bool cut) {
    const int start = selStart_, end = selEnd_;
    if (cut || start != end) {
        RemoveSelection(start, end);
        // Removing a selection in an unpadded field also clears a minus sign.
        if (!text_.empty() && text_[0] != ' ' && !pad_) {
            text_[0] = ' ';
            SetNumberText(text_);
        }
        SetCaret(std::min(start, static_cast<int>(text_.size())));
        return true;
    }
    const int caret = start;
    const int length = static_cast<int>(text_.size());
    // Caret in the integer part: characters are really removed, except in pad mode, where they
    // become pad characters so the width stays.
    if (point_ < 0 || caret <= point_) {
        if (!forward && caret == 0)
            return true;
        if (forward && caret == point_) {
            SetCaret(point_ + 1);
            return true;
        }
        if (forward && caret >= length)
            return true;
        if (forward && caret == 0 && text_[0] == ' ') {
            SetCaret(1);
            return true;
        }
        // Backspace at caret 1 takes the sign: "-12.00" becomes "12.00", reformatted to " 12.00".
        const int pos = forward ? caret : caret - 1;
        if (pad_) {
            text_[pos] = pad_;
            Recount();
            SetCaret(forward ? pos + 1 : pos);
            return true;
        }
        text_.erase(pos, 1);
        SetNumberText(text_);
        int newCaret = pos;
        if (forward && integerCount_ == 1 && text_.size() > 1 && text_[1] == '0')
            newCaret = 1;
        SetCaret(std::min(newCaret, static_cast<int>(text_.size())));
        return true;
    }
    // Caret in the decimals: the digit is zeroed, not removed; Backspace just after the point
    // leaves the point and moves the caret onto it.
    const int pos = forward ? caret : caret - 1;
    if (pos >= 0 && pos < length && text_[pos] != '.')
        text_[pos] = '0';
    SetNumberText(text_);
    SetCaret(forward ? std::min(caret + 1, static_cast<int>(text_.size())) : caret - 1);
    return true;
}

bool NumericEditModel::TypeSign(char sign) {
    if (!signAllowed || restoreArmed || text_.empty())
        return false;
    // Values within 0.00005 of zero count as zero, so the sign can then be typed at any caret
    // position.
    const bool zero = std::lround(GetDouble() * 10000) == 0;
    if (!(selStart_ == 0 || selStart_ == 1 || zero))
        return false;
    const int start = selStart_, end = selEnd_;
    const bool wholeSelected = start == 0 && end >= static_cast<int>(text_.size());
    if (sign == '+') {
        if (text_[0] == '-')
            text_[0] = ' ';
    } else if (text_[0] != '-') {
        text_[0] = '-';
    } else if (!wholeSelected) {
        text_[0] = ' ';
    }
    SetNumberText(text_);
    SetSelection(start, end);
    return true;
}

void NumericEditModel::MoveCaretAfterPoint() {
    if (point_ >= 0)
        SetCaret(point_ + 1);
}

bool NumericEditModel::EnterKey() {
    if (point_ >= 0 && selStart_ <= point_) {
        SetCaret(point_ + 1);
        return true;
    }
    return false;
}
