// The printable rich-text view: a short text prints as exactly one page, a
// long one as several.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>

#include "controls/RichText.h"
#include "support/QtTestSupport.h"

namespace {

// Prints a one-paragraph text and a 400-paragraph text to PDF files in a temporary folder, then
// checks the page count that PrintTo returns.
TEST(RulerRichEdit, PrintsWholePages) {
    qv::test::EnsureQApplication();
    QTemporaryDir dir;
    CRulerRichEdit edit;
    struct Case {
        int paragraphs;
        bool onePage;
    } cases[] = {{1, true}, {400, false}};
    for (const Case& c : cases) {
        QString text;
        for (int i = 0; i < c.paragraphs; ++i)
            text += QString("<p>Paragraph %1 of the licence text.</p>").arg(i);
        // The same widget serves both cases, so setHtml replaces the first text before the second
        // print.
        edit.setHtml(text);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Each case writes its own file, out1.pdf and out400.pdf.
        printer.setOutputFileName(dir.filePath(QString("out%1.pdf").arg(c.paragraphs)));
        const int pages = edit.PrintTo(printer, "Licence");
        if (c.onePage)
            EXPECT_EQ(pages, 1);
        else
            EXPECT_GT(pages, 1);
    }
}

}  // namespace
