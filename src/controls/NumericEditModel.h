#pragma once
// The text and key rules of the fixed-point numeric field, apart from any
// window so they can be checked on their own. The text holds the sign at
// position 0 (blank or "-"), the integer digits, then "." and the decimals.
#include <string>
#include <string_view>

// Copies, in order, every digit and ".", and a "-" only as the text's first
// character, stopping after size characters.
std::string ExtractNumberChars(std::string_view text, size_t size);

class NumericEditModel {
public:
    NumericEditModel() { SetFormat(9, 2, 0); }
    NumericEditModel(int totalWidth, int decimals) { SetFormat(totalWidth, decimals, 0); }

    // Total width N, decimals D and the pad character (0 for none).
    void SetFormat(int totalWidth, int decimals, char pad);
    // Shows the value with D decimals; the sign is "-" when forced or negative.
    // Values wider than the field are held to the largest that fits.
    void SetDouble(double value, bool forceMinus = false);
    void SetNumberText(std::string_view text);
    double GetDouble() const;
    int GetInt() const;
    std::string GetNumberText() const;

    const std::string& Text() const { return text_; }
    int PointIndex() const { return point_; }
    int IntegerCount() const { return integerCount_; }
    int IntegerDigits() const { return integerDigits_; }

    // The selection (in either order) and the caret, which is its start.
    void SetSelection(int start, int end);
    int SelStart() const { return selStart_; }
    int SelEnd() const { return selEnd_; }

    // Editing; each returns true when the field notified a change.
    bool InsertDigit(char digit);
    bool DeleteChars(bool forward, bool cut);
    bool TypeSign(char sign);  // "+" or "-"
    void MoveCaretAfterPoint();
    // Enter: true when the caret moved past the point (else the focus moves on).
    bool EnterKey();

    bool signAllowed = true;
    bool restoreArmed = false;

private:
    void RemoveSelection(int start, int end);
    void SetCaret(int pos) { selStart_ = selEnd_ = pos; }
    void Recount();

    int width_ = 9, decimals_ = 2, integerDigits_ = 6;
    char pad_ = 0;
    std::string text_;
    int point_ = -1;
    int integerCount_ = 0;
    int selStart_ = 0, selEnd_ = 0;
};
