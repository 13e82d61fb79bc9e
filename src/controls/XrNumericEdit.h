#pragma once
// CXrNumericEdit: the amount field with digit groups (1 234 567.50). The
// number lives in XrNumericModel; the window shows its display text, keeps
// the caret on number cells and reads back the plain number.
#include <QString>

#include "controls/EditControls.h"
#include "controls/XrNumericModel.h"

class CXrNumericEdit : public CBaseEdit {
    Q_OBJECT
public:
    explicit CXrNumericEdit(QWidget* parent = nullptr);

    // atof of the plain number text.
    double GetValue() const { return model_.value(); }
    void SetValue(double value);
    void SetCents(int cents);
    // The plain number ("-1234.56"), never the display text.
    QString numberText() const { return QString::fromStdString(model_.numberText()); }
    // A text given to the field: parsed with its sign; false when refused.
    bool SetNumberText(const QString& text);
    XrNumericModel& Model() { return model_; }
    const XrNumericModel& Model() const { return model_; }
    // Shows the model again after an option change (caret at 0).
    void Rebuild();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void TakeSelection();
    void Show();
    void Notify();
    void CopyToClipboard();
    void PasteFromClipboard();
    void CutToClipboard();
    void TypeText(const QString& text);

    XrNumericModel model_;
};
