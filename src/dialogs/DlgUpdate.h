#pragma once
// The update notice (CDlgUpdate: "New version ... is available") and the
// installer's download with its progress (CDlgDownLoad). The download runs on
// its own thread through request 719; the dialog ends only when it has ended.
#include <QDialog>
#include <QString>
#include <thread>

#include "controls/BaseDialog.h"
#include "core/ControlServices.h"

class QLabel;
class QProgressBar;
struct CDownloadRequest;

// MSG_UI_MESSAGE kind of the download's progress (bytes in lParam); its end is UIK_DOWNLOAD_DONE.
constexpr int UIK_DOWNLOAD_PROGRESS = 10;

class CDlgUpdate : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 281, IDC_QUESTION = 1186, IDC_LINK = 1330 };
    CDlgUpdate(const QString& version, QWidget* parent);
    QLabel* Question() const { return question_; }
    QLabel* Link() const { return link_; }

private:
    QLabel* question_ = nullptr;
    QLabel* link_ = nullptr;
};

// "New version %s is available" as a red link to the revisions page.
QString UpdateLinkText(const QString& version);

class CDlgDownLoad : public CBaseDialog {
    Q_OBJECT
public:
    enum { IDD = 188, IDC_WHAT = 1439, IDC_PROGRESS_TEXT = 1186, IDC_PROGRESS = 1183 };
    explicit CDlgDownLoad(QWidget* parent);
    ~CDlgDownLoad() override;
    // The caller's job; it must live until the dialog ends.
    void SetJob(CDownloadRequest* job) { job_ = job; }
    // Runs the download; its result code (0 = success).
    int DoModal();

    int64_t Received() const { return received_; }
    QLabel* ProgressText() const { return progressText_; }
    QProgressBar* Progress() const { return progress_; }

protected:
    qv::LRESULT OnWindowMessage(const qv::Message& message) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

private:
    void OnProgress(int64_t bytes);
    void StartDownload();

    CDownloadRequest* job_ = nullptr;
    int64_t expected_ = 0;
    int64_t received_ = 0;
    bool finished_ = false;
    std::thread thread_;
    QLabel* what_ = nullptr;
    QLabel* progressText_ = nullptr;
    QProgressBar* progress_ = nullptr;
};
