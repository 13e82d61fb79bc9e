#pragma once
// The quick start guide (a five-page wizard) and the licence agreement viewer.
#include <QDialog>
#include <QWizard>
#include <QWizardPage>

class QPrinter;
class QTextBrowser;

// One page of the guide: its text covers the page.
class CDlgInfoPageWizard : public QWizardPage {
    Q_OBJECT
public:
    static constexpr int IDD = 251;
    CDlgInfoPageWizard(int page, QWidget* parent = nullptr);
    void initializePage() override;
    QTextBrowser* Text() const { return text_; }

private:
    int page_;
    QTextBrowser* text_;
};

class CWizardSheet : public QWizard {
    Q_OBJECT
public:
    static constexpr int kPageCount = 5;
    // caption: the string of the caller (103 "Settings Wizard").
    explicit CWizardSheet(QWidget* parent = nullptr, int firstPage = 0);
    // "Quick Start Guide - Page %ld of %d" for the page shown.
    QString PageTitle() const;
};

class CDlgLicenseAgreement : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 240;
    explicit CDlgLicenseAgreement(QWidget* parent = nullptr);
    // Prints the text on the printer, the window title as the document's name.
    void PrintTo(QPrinter& printer);

private:
    void Print();
    QTextBrowser* text_;
};
