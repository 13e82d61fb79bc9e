#pragma once
// In-place editors of the report grid: the record of the edit notifications and
// the edit and combo controls that end an edit on Tab, Enter or Esc (or on
// losing the focus) and report it once.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>

#include "controls/ReportGridTypes.h"

class QWidget;

// The record of RGN_BEGIN_EDIT, RGN_END_EDIT and RGN_EDIT_KILLFOCUS.
struct ReportEditNotify {
    int code = 0;
    int item = -2;     // data index (-1: the entry row)
    int subItem = -1;
    intptr_t extra = 0;
    QWidget* editor = nullptr;  // on RGN_BEGIN_EDIT the owner may put its own editor here
    GridRect rect;
    int key = 0;  // the key that opened (begin) or ended (end) the edit
    QString text;
    intptr_t lParam = 0;
};

// What an editor calls when it ends: once, with its end key and text.
using ReportEditEnd = std::function<void(ReportEditNotify&)>;

// Applies the key that opened an edit to a new edit control: 1 and Enter put the
// caret at the end; Backspace deletes the last character; Tab, Space and the
// cursor keys select the whole text; any other character replaces the text.
void ApplyEditKey(QLineEdit& edit, int key);

class CReportEditCtrl : public QLineEdit {
public:
    // With a non-zero `extra` and room for it, a "..." button sits at the right end.
    CReportEditCtrl(int item, int subItem, intptr_t extra, QWidget* grid, const QRect& rect, ReportEditEnd onEnd);
    int EndKey() const { return endKey_; }
    QPushButton* Button() const { return button_; }
    // Ends the edit with `key` (once); the owner then closes the editor.
    void End(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    int item_;
    int subItem_;
    intptr_t extra_;
    int endKey_ = 13;
    bool closing_ = false;
    QPointer<QPushButton> button_;
    ReportEditEnd onEnd_;
};

class CReportComboCtrl : public QComboBox {
public:
    CReportComboCtrl(int item, int subItem, QWidget* grid, ReportEditEnd onEnd);
    void End(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int item_;
    int subItem_;
    int endKey_ = 13;
    bool closing_ = false;
    ReportEditEnd onEnd_;
};
