/*
 * Builds the standard controls of the options pages. Each helper creates its widget under the
 * given parent, tags it with its control id through SetControlId and returns it; WithUnit instead
 * wraps an existing field and a unit label in one margin-free row.
 */
#include "dialogs/PageControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/WindowUtils.h"

QPushButton* PageButton(int id, const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    // Keeps the button from becoming the dialog's default when it has the focus, so Enter in a
    // page does not press it.
    button->setAutoDefault(false);
    SetControlId(button, id);
    return button;
}

QCheckBox* PageCheck(int id, const char* text, QWidget* parent) {
    auto* check = new QCheckBox(QString::fromUtf8(text), parent);
    SetControlId(check, id);
    return check;
}

QLineEdit* PageEdit(int id, int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    SetControlId(edit, id);
    return edit;
}

QWidget* WithUnit(QWidget* field, const char* unit, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    layout->addWidget(new QLabel(QString::fromUtf8(unit), row));
    // The stretch keeps the field and its unit together at the left instead of spreading them over
    // the row's width.
    layout->addStretch();
    return row;
}
