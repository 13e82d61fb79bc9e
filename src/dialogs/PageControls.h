#pragma once
// Small builders for the controls of the options pages: each control gets
// its id, buttons never act as the default button.
class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

QPushButton* PageButton(int id, const char* text, QWidget* parent);
QCheckBox* PageCheck(int id, const char* text, QWidget* parent);
QLineEdit* PageEdit(int id, int maxLength, QWidget* parent);
// The field with its unit after it ("seconds", "days").
QWidget* WithUnit(QWidget* field, const char* unit, QWidget* parent);
