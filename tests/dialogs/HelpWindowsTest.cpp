// The quick start guide, the licence agreement printed to a PDF, and the
// statistics dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "../core/TempHome.h"
#include "controls/AppProfile.h"
#include "core/TimingStatistics.h"
#include "dialogs/DlgStatistics.h"
#include "dialogs/WizardSheet.h"
#include "support/CommandOutput.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

using qv::test::RunCommand;

// The guide marks the first run as soon as it is shown: FirstRun reads 0 under the fresh TempHome
// and 1 right after show(). Back is not usable on page 1. After four next() calls page 5 shows
// Finish instead of Next, and clicking Finish accepts the dialog.
TEST(QuickStartGuide, FivePagesFinishOnTheLastAndTheFirstRunMark) {
    qv::test::EnsureQApplication();
    TempHome home;
    ASSERT_EQ(qv::AppProfile::GetInt("Options\\General", "FirstRun", 0), 0);
    CWizardSheet guide;
    guide.show();
    EXPECT_EQ(guide.PageTitle(), "Quick Start Guide - Page 1 of 5");
    EXPECT_EQ(qv::AppProfile::GetInt("Options\\General", "FirstRun", 0), 1);
    EXPECT_FALSE(guide.button(QWizard::BackButton)->isEnabled() && guide.button(QWizard::BackButton)->isVisible());
    qv::test::SaveScreenshot(guide, "QuickStartGuide");
    for (int page = 2; page <= 5; ++page) {
        guide.next();
        EXPECT_EQ(guide.PageTitle(), QStringLiteral("Quick Start Guide - Page %1 of 5").arg(page));
    }
    EXPECT_TRUE(guide.button(QWizard::FinishButton)->isVisible());
    EXPECT_FALSE(guide.button(QWizard::NextButton)->isVisible());
    QTest::mouseClick(guide.button(QWizard::FinishButton), Qt::LeftButton);
    EXPECT_EQ(guide.result(), QDialog::Accepted);
}

// PrintTo writes a PDF whose Title metadata must equal the window's title. The file is checked
// with pdfinfo run through the shell, and the test is skipped when that tool is absent.
TEST(LicenseAgreement, PrintsToAPdfNamedAfterTheWindow) {
    qv::test::EnsureQApplication();
    TempHome home;
    CDlgLicenseAgreement dialog;
    dialog.show();
    qv::test::SaveScreenshot(dialog, "DlgLicenseAgreement");
    ASSERT_TRUE(dialog.findChild<QPushButton*>("1296"));
    const fs::path pdf = home.Root() / "agreement.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    dialog.PrintTo(printer);
    ASSERT_TRUE(fs::exists(pdf));
    if (RunCommand("command -v pdfinfo").empty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    const std::string info = RunCommand("pdfinfo '" + pdf.string() + "'");
    const size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    // The Title line is cut at its newline, and the value starts at the first non-space after the
    // six characters of "Title:".
    const std::string line = info.substr(title, info.find('\n', title) - title);
    EXPECT_EQ(line.substr(line.find_first_not_of(' ', 6)), "Quorvane License Agreement") << info;
}

// Three timings are recorded, two under 702 and one under 713, and control 1283 must show
// FormatStatisticsText for 702. Clicking the button named 1289 resets the statistics. Afterwards
// control 1283 is empty and control 1286 changes from "2" to "0".
TEST(StatisticsDialog, AveragesCountsAndReset) {
    qv::test::EnsureQApplication();
    TempHome home;
    TimingStatistics stats;
    RecordTiming(stats, 702, 1500, false, 0);
    RecordTiming(stats, 702, 2500, false, 0);
    RecordTiming(stats, 713, 800, false, 0);
    CDlgStatistics dialog(nullptr, &stats);
    dialog.show();
    qv::test::SaveScreenshot(dialog, "DlgStatistics");
    EXPECT_EQ(dialog.Text(1283).toStdString(), FormatStatisticsText(stats, 702));
    EXPECT_FALSE(dialog.Text(1283).isEmpty());
    EXPECT_EQ(dialog.Text(1284), "") << "no sign-in recorded";
    EXPECT_EQ(dialog.Text(1286), "2");
    EXPECT_EQ(dialog.Text(1291), "1");
    EXPECT_EQ(dialog.Text(1288), "0");
    QTest::mouseClick(dialog.findChild<QPushButton*>("1289"), Qt::LeftButton);
    EXPECT_EQ(dialog.Text(1286), "0");
    EXPECT_EQ(dialog.Text(1283), "");
}

}  // namespace
