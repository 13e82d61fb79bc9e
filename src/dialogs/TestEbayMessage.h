#pragma once
// The result box of an account test, with "Save Anyway" when offered.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

constexpr int IDC_SAVE_ANYWAY = 1462;

class CTestEbayMessage : public QDialog {
    Q_OBJECT
public:
    CTestEbayMessage(const QString& text, bool saveAnyway, QWidget* parent = nullptr);

    // QDialog::Accepted for OK, IDC_SAVE_ANYWAY for "Save Anyway".
    int Run();

    QLabel* text = nullptr;
    QPushButton* saveAnyway = nullptr;

private:
    bool offerSaveAnyway_;
};

// Answers the box in place of the user (tests): gets the text and whether
// "Save Anyway" is offered, returns what Run returns. Null restores the box.
void SetTestEbayMessageHook(std::function<int(const QString& text, bool saveAnyway)> hook);
