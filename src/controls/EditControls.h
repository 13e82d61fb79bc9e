#pragma once
// The program's text controls: CBaseEdit (select-all on focus, tool tip,
// trimmed text), CTextEdit (number accessors, item-number paste),
// CAuctionEdit (the auction-number field with its grey cue text),
// CNumericEdit (a fixed-point field with its own key rules, see
// NumericEditModel.h) and CTextStatic.
#include <QLabel>
#include <QLineEdit>

#include "controls/NumericEditModel.h"

class CBaseEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CBaseEdit(QWidget* parent = nullptr);

    void SetText(const QString& text) { setText(text); }
    // Sets the text without its trailing blanks.
    void SetTextTrimmed(const QString& text);
    // The tool tip (shown only when not empty).
    void SetToolTipText(const QString& text);

    bool selectAllOnFocus = true;

signals:
    // The user changed the content.
    void changed();

protected:
    void focusInEvent(QFocusEvent* event) override;
};

class CTextEdit : public CBaseEdit {
    Q_OBJECT
public:
    explicit CTextEdit(QWidget* parent = nullptr);

    virtual void EnableEdit(bool enable) { setEnabled(enable); }
    // atoi / atof of the first 255 characters.
    int GetInt() const;
    double GetDouble() const;
    // The text, cut to length characters unless length is 0.
    QString GetText(int length = 0) const;
    void SetInt(int value);
    void SetDouble(double value);
    // Pastes the clipboard's text in place of the whole text; in item-number
    // mode the item number found in it, or else only its digits.
    virtual void OnPaste();

    bool itemNumberPaste = false;
    int itemNumberKind = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class CAuctionEdit : public CTextEdit {
    Q_OBJECT
public:
    explicit CAuctionEdit(QWidget* parent = nullptr);
    static const char* CueText() { return "Enter Auction # or URL"; }
    bool hasFocus = false;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class CTextStatic : public QLabel {
    Q_OBJECT
public:
    explicit CTextStatic(QWidget* parent = nullptr) : QLabel(parent) {}
    void SetInt(int value);
    void SetDouble(double value);
    void SetText(const QString& text) { setText(text); }
};

class CNumericEdit : public CBaseEdit {
    Q_OBJECT
public:
    explicit CNumericEdit(QWidget* parent = nullptr) : CNumericEdit(9, 2, parent) {}
    CNumericEdit(int totalWidth, int decimals, QWidget* parent = nullptr);

    void SetFormat(int totalWidth, int decimals, char pad = 0);
    void SetDouble(double value, bool forceMinus = false);
    void SetNumberText(const QString& text);
    double GetDouble() const { return model_.GetDouble(); }
    int GetInt() const { return model_.GetInt(); }
    QString GetNumberText() const { return QString::fromStdString(model_.GetNumberText()); }
    const NumericEditModel& Model() const { return model_; }

    virtual void OnEscape() {}
    virtual bool CanTabOut(int) { return true; }
    virtual void OnLeave(QWidget*) {}
    int killFocusMode = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void TakeSelection();
    void Show();
    void Notify(bool notified);
    void Paste();
    void Copy();
    void MoveFocus(bool backward);

    NumericEditModel model_;
};
