#pragma once
// "Statistics": the average times and the counts of refreshes, sign-ins, bids
// and clock synchronisations, with "Reset Counters".
#include "controls/BaseDialog.h"

struct TimingStatistics;
class QLabel;

class CDlgStatistics : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 236;

    // stats: the program's record unless a test passes another.
    explicit CDlgStatistics(QWidget* parent = nullptr, TimingStatistics* stats = nullptr);
    void Fill();
    void ResetCounters();
    // The text of a control (1283 ... 1294).
    QString Text(int controlId) const;

private:
    TimingStatistics& stats_;
    QLabel* labels_[8] = {};
};
