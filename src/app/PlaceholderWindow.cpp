#include "app/PlaceholderWindow.h"

#include <QLabel>
#include <cstdio>

PlaceholderWindow::PlaceholderWindow(QWidget* parent) : CResDialog(102, parent) {
    setWindowTitle("Quorvane 3");
    resize(480, 320);
    auto* label = new QLabel("Quorvane is running. Requests handed to it:", this);
    label->setGeometry(10, 10, 460, 20);
    requests_ = new QListWidget(this);
    requests_->setObjectName("requests");
    requests_->setGeometry(10, 36, 460, 274);
}

void PlaceholderWindow::OnInitDialog() {
    CResDialog::OnInitDialog();
    AddAnchor(requests_, TopLeft, BottomRight);
    EnableSaveRestore("Views\\MainView", "Size");
}

void PlaceholderWindow::HandleExternalRecord(const ExternalCommandRecord& record) {
    const QString line = QString("kind %1, count %2: %3%4")
                             .arg(record.kind)
                             .arg(record.count)
                             .arg(QString::fromUtf8(record.url))
                             .arg(record.fromOtherInstance ? " (from another start)" : "");
    requests_->addItem(line);
    std::printf("hand-over: kind=%d count=%d from=%d url=%s\n", record.kind, record.count,
                record.fromOtherInstance, record.url);
    std::fflush(stdout);
}

void PlaceholderWindow::Activate() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    std::printf("activated\n");
    std::fflush(stdout);
}
