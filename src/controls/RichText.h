#pragma once
// A rich-text view that can print its text (the licence text and the quick start guide).
#include <QTextEdit>

class QPrinter;

class CRulerRichEdit : public QTextEdit {
public:
    explicit CRulerRichEdit(QWidget* parent = nullptr);
    // Prints the text as a document of that name: with showDialog the print
    // dialog is shown first (cancel prints nothing), else the default printer.
    // False when nothing was printed.
    bool Print(const QString& documentName, bool showDialog);
    // Prints onto a printer already set up; the number of pages printed.
    int PrintTo(QPrinter& printer, const QString& documentName);
};
