#pragma once
// "Email Bug Report": packs the logs, settings and recent temporary files
// into "errors.zip" in the data folder on a worker, then hands the archive to
// the user's mail program.
#include <QString>
#include <atomic>
#include <thread>

#include "controls/BaseDialog.h"
#include "dialogs/BugReportPack.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The texts 1195/1196 (with or without temporary files) and 1197 (sending failed).
QString BugReportExplanation(const QString& supportAddress, bool withFiles);
QString BugReportSendFailedText(const QString& supportAddress, const QString& archive);
// The support address (setting "SupportEmail" of "Options\General").
QString BugReportSupportAddress();

// Hands the file to the mail program ("xdg-email" found on the PATH) and
// waits for it at most timeoutMs; true when it ran and answered 0. A mail
// program still running then (or when *stop is set) is left to the user.
bool SendMailWithMapi(const std::string& file, const std::string& attachmentName, const std::string& sender,
                      const std::string& recipient, const std::string& subject, int timeoutMs = 60000,
                      const std::atomic<bool>* stop = nullptr);

class CDlgEmailBugReport : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 320;

    explicit CDlgEmailBugReport(QWidget* parent = nullptr);
    ~CDlgEmailBugReport() override;

    void StartPacking(bool show);
    bool IsPacking() const { return packing_; }
    const std::vector<CFileItem>& Files() const { return sources_.tempFiles; }
    QString Status() const;
    QString ArchivePath() const { return QString::fromStdString(sources_.archive); }
    QString Explanation() const;

signals:
    void packingFinished(int result);
    // The mail program has answered (or was left running); the dialog then closes.
    void sendFinished(bool sent);

protected:
    void reject() override;

private:
    void OnPacked(BugReportResult result);
    // OK: the mail program runs on a worker; OnSent reports its outcome.
    void Send();
    void OnSent(bool sent);
    std::string HeaderText() const;

    BugReportSources sources_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::thread sendWorker_;
    std::atomic<bool> stopSending_{false};
    bool packing_ = false;
    bool sending_ = false;
    QLabel* explanation_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* openFolder_ = nullptr;
};
