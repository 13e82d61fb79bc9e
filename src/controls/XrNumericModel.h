#pragma once
// The cell model behind CXrNumericEdit, the amount field with digit groups:
// the number is a list of cells (digits, empty digits, the point) and the
// display is built from it with prefix, separators, sign and suffix. No Qt,
// so the key, paste and text rules are tested without a window.
#include <string>
#include <string_view>
#include <vector>

enum CellKind : int {
    CELL_POINT = 0,
    CELL_SEPARATOR = 1,
    CELL_EMPTY_DIGIT = 2,
    CELL_DIGIT = 3,
    CELL_PREFIX = 4,
    CELL_SUFFIX = 5,
    CELL_PAD = 6,
    CELL_SIGN = 7,
};

struct CXrNumericData {
    CXrNumericData() = default;
    CXrNumericData(int k, char c) : kind(k), character(c) {}
    int kind = CELL_DIGIT;
    char character = 0;
};

constexpr int XR_LEADING_KEEP_ONE = 21;
constexpr int XR_LEADING_NONE = 20;
constexpr int XR_INTEGER_DROP_EMPTY = 33;
constexpr int XR_INTEGER_FILL = 34;
// The longest window text read back, as the field's text buffer.
constexpr size_t kXrValueBufferSize = 256;

class XrNumericModel {
public:
    XrNumericModel() { ResetCells(); }

    // ---- options (each rebuilds the cells or the display) ----
    void SetDecimals(int decimals);
    void SetMaxIntegerDigits(int digits);
    void SetLeadingMode(int mode);
    void SetIntegerMode(int mode);
    void SetGroupSize(int size);
    void SetSeparator(std::string text);
    void SetPrefix(std::string text);
    void SetSuffix(std::string text);
    void SetPadBlanks(int blanks);
    void SetPointChar(char c);
    void SetSignChar(char c);
    void SetBracketStyle(int style);
    void SetNegativeFormat(int format);
    void SetNegative(bool negative);
    void SetInsertMode(bool on) { insertMode_ = on; }
    void ToggleInsertMode() { insertMode_ = !insertMode_; }
    bool InsertMode() const { return insertMode_; }
    int Decimals() const { return decimals_; }
    bool IsNegative() const { return negative_; }

    // ---- the number ----
    // Parses a plain number ("-" sign, digits, the point character, "#" for an
    // empty digit). takeSign: the sign comes from the text, else it is kept.
    // A text that is no number changes nothing and answers false.
    bool ParseText(std::string_view text, bool takeSign);
    // "%.2f" of the value, parsed with its sign (SetValue / SetCents of the field).
    bool SetValue(double value);
    bool SetCents(int cents);
    // The text given to the field: the display text changes nothing, any
    // other text is parsed with its sign.
    bool SetText(std::string_view text);
    // The number with empty digits as emptyAs, without sign.
    std::string NumberString(char emptyAs = '#') const;
    // What the field reads back: sign, the digits with empty digits as "0",
    // "0" before a leading point; at most the text buffer's length.
    std::string numberText() const;
    double value() const;
    std::string DisplayText() const;
    const std::vector<CXrNumericData>& Cells() const { return cells_; }
    int CellCount() const { return static_cast<int>(cells_.size()); }
    // The sign shows only when some digit is not "0".
    bool ShowsNegative() const;

    // ---- positions ----
    int CellFromPos(int pos) const;
    int PosFromCell(int cell) const;

    // ---- caret and selection, in cells ----
    void SetSelection(int anchor, int caret);
    void SetCaret(int cell) { SetSelection(cell, cell); }
    int Caret() const { return caret_; }
    int Anchor() const { return anchor_; }
    int SelFirst() const { return anchor_ < caret_ ? anchor_ : caret_; }
    int SelLast() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool HasSelection() const { return anchor_ != caret_; }
    void SelectAll() { SetSelection(0, CellCount()); }

    // ---- editing; each answers true when the number changed ----
    // A typed character: digits, "." and "," (to the decimals), backspace (0x08);
    // anything else is dropped.
    bool TypeChar(char c);
    bool OnDigit(char digit);
    bool OnBackspace();
    void OnPointKey();
    bool OnDelete();
    void Home(bool extend);
    void End(bool extend);
    // The selected digits with empty digits as "0".
    std::string Copy() const;
    bool Cut();
    // Clipboard text in place of the selection, or of the whole number when
    // nothing is selected. A text that gives no number keeps the old one.
    bool Paste(std::string_view text);

private:
    void ResetCells();
    void AddIntegerPlaceholders(int integerDigits);
    void AddDecimalPlaceholders(int decimalsTaken);
    void BuildDisplay();
    void AddDigitCells();
    void Reparse();
    bool IsNumberText(std::string_view text) const;
    // Rebuilds from text keeping the sign; restores the old number on failure.
    bool ReplaceNumber(const std::string& text);
    // The number text without the digit cells in [first, last) (the point stays).
    std::string WithoutCells(int first, int last) const;
    int RemoveCells(int first, int last);
    void ClampSelection();

    std::vector<CXrNumericData> cells_;
    std::vector<CXrNumericData> display_;
    std::string prefix_;
    std::string suffix_;
    std::string separator_ = " ";
    bool insertMode_ = true;
    bool negative_ = false;
    int padBlanks_ = 1;
    int maxIntegerDigits_ = -1;
    int groupSize_ = 3;
    int decimals_ = 2;
    char signChar_ = '-';
    char pointChar_ = '.';
    int leadingMode_ = XR_LEADING_KEEP_ONE;
    int bracketStyle_ = 10;
    int negativeFormat_ = 5;
    int integerMode_ = XR_INTEGER_DROP_EMPTY;
    int anchor_ = 0;
    int caret_ = 0;
};
