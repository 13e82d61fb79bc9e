/*
 * Prints the read-only rich-text view. Print optionally shows a print dialog that offers no
 * selection, page-range or file options, then hands the printer to PrintTo. PrintTo lays a copy of
 * the text out in page-sized slices inside a margin and paints one slice per printer page.
 */
#include "controls/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

CRulerRichEdit::CRulerRichEdit(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
}

bool CRulerRichEdit::Print(const QString& documentName, bool showDialog) {
    QPrinter printer(QPrinter::HighResolution);
    if (showDialog) {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    return PrintTo(printer, documentName) > 0;
}

int CRulerRichEdit::PrintTo(QPrinter& printer, const QString& documentName) {
    printer.setDocName(documentName);
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    // Works on a clone so that setting the printer as paint device and the page size leaves the
    // view's own layout alone.
    std::unique_ptr<QTextDocument> doc(document()->clone());
    // The margin on every side is the height of a "C" on the printer.
    const QFontMetrics fm(doc->defaultFont(), &printer);
    const int margin = fm.boundingRect(QLatin1Char('C')).height();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QSizeF area(page.width() - 2 * margin, page.height() - 2 * margin);
    doc->documentLayout()->setPaintDevice(&printer);
    doc->setPageSize(area);
    // An empty document still prints one blank page.
    const int pages = std::max(1, doc->pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer.newPage();
        painter.save();
        // Moves slice i up to the top margin. With a 1000-pixel slice and a 50-pixel margin, page
        // 2 shifts by 50 - 2000, so document y 2000 lands at y 50.
        painter.translate(margin, margin - i * area.height());
        doc->drawContents(&painter, QRectF(0, i * area.height(), area.width(), area.height()));
        painter.restore();
    }
    painter.end();
    return pages;
}
