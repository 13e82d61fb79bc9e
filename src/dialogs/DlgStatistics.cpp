/*
 * Shows eight read-only values from a TimingStatistics record: four average times formatted by
 * FormatStatisticsText and four raw counters. kRows drives everything. Its first four rows go into
 * the averages group and the last four into the counters group, Fill reads them in that order, and
 * Text maps a control id back to its label. Reset Counters clears the record through
 * ResetStatistics and fills the labels again.
 */
#include "dialogs/DlgStatistics.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/TimingStatistics.h"

namespace {
struct StatisticsRow {
    int id;
    const char* label;
    int requestType;  // the average's type; 0 for the counters
    int counter;      // index of the count in the record's totals
};
// A row with a nonzero requestType is an average; every other row reads totals[counter]. Indexes 0
// to 3 land in the first group.
constexpr StatisticsRow kRows[8] = {
    {1283, "Refresh Time:", 702, -1},  {1284, "SignIn Time:", 712, -1},
    {1285, "Bid Time:", 713, -1},      {1293, "Synchronize clock Time:", 701, -1},
    {1286, "Refresh Count:", 0, 0},    {1288, "SignIn Count:", 0, 1},
    {1291, "Bid Count:", 0, 2},        {1294, "Synchronize clock Count:", 0, 3},
};
}  // namespace

CDlgStatistics::CDlgStatistics(QWidget* parent, TimingStatistics* stats)
    : CBaseDialog(IDD, parent), stats_(stats ? *stats : GetTimingStatistics()) {
    setWindowTitle(tr("Statistics"));
    auto* top = new QVBoxLayout(this);
    QFormLayout* forms[2];
    const char* groups[2] = {"Average times:", "Counters"};
    for (int g = 0; g < 2; ++g) {
        auto* box = new QGroupBox(tr(groups[g]), this);
        forms[g] = new QFormLayout(box);
        top->addWidget(box);
    }
    for (int i = 0; i < 8; ++i) {
        labels_[i] = new QLabel(this);
        labels_[i]->setObjectName(QString::number(kRows[i].id));
        // Plain text keeps formatted values from being read as markup.
        labels_[i]->setTextFormat(Qt::PlainText);
        forms[i < 4 ? 0 : 1]->addRow(tr(kRows[i].label), labels_[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* reset = buttons->addButton(tr("Reset Counters"), QDialogButtonBox::ActionRole);
    reset->setObjectName("1289");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgStatistics::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgStatistics::reject);
    connect(reset, &QPushButton::clicked, this, &CDlgStatistics::ResetCounters);
    Fill();
}

void CDlgStatistics::Fill() {
    for (int i = 0; i < 8; ++i) {
        const StatisticsRow& row = kRows[i];
        // Averages are cut to 200 characters. For example, the Bid Count row has requestType 0 and
        // counter 2, so it shows totals[2] as a number.
        const QString text = row.requestType
                                 ? QString::fromStdString(FormatStatisticsText(stats_, row.requestType)).left(200)
                                 : QString::number(stats_.totals[row.counter]);
        labels_[i]->setText(text);
    }
}

void CDlgStatistics::ResetCounters() {
    // Fill runs straight afterwards, so the labels show the reset values.
    ResetStatistics(stats_, true);
    Fill();
}

QString CDlgStatistics::Text(int controlId) const {
    for (int i = 0; i < 8; ++i)
        if (kRows[i].id == controlId)
            return labels_[i]->text();
    // An unknown id gives an empty string.
    return {};
}
