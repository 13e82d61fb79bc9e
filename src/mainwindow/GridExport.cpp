/*
 * Turns grid cells into one of the table export formats, and auction records into the auction data
 * file. ExportFormatOf picks the format from the chosen extension. FormatExportTable writes the
 * caption row and then each data row through ExportCell, which strips line breaks, guards
 * formula-like text with a leading quote and applies the format's quoting or HTML escaping. The
 * sheet format wraps the rows in kExportSheetHead and closing tags, so a spreadsheet opens the
 * HTML as a worksheet. FormatAuctionExport stands apart from the tables and reuses the data file's
 * header and line formatter.
 */
#include "mainwindow/GridExport.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/AuctionItem.h"
#include "core/DataFileFormat.h"

namespace {

// Each char goes through unsigned char before toupper, so bytes above 127 never reach it as
// negative values, which toupper does not accept.
std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The '\0' test is needed because strchr also matches the set's terminator. Without it, a NUL byte
// inside the text would always count as a member of the set and be removed.
void RemoveAll(std::string& text, const char* characters) {
    std::erase_if(text, [characters](char c) { return c != '\0' && std::strchr(characters, c) != nullptr; });
}

// "12", "-5", "+3.50", "-1,234.00": a number a spreadsheet reads as such.
bool IsPlainNumber(const std::string& text) {
    // The caller must pass non-empty text; ExportCell checks this first. One leading sign is
    // skipped, and the next char must be a digit, so "-" alone, "+" alone and "-.5" are not plain
    // numbers.
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    // The rest may mix digits, dots and commas in any order, so "-1,234.00" passes and so does
    // "1..2". Anything else fails, for example "-1e5" or "-A1".
    return std::all_of(text.begin() + i, text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ','; });
}

// Escapes the four characters that could close a cell or open a tag in the sheet's HTML. Every
// other byte, including non-ASCII UTF-8, is copied unchanged.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Always wraps the field in double quotes and doubles each inner quote, so separators and quotes
// inside a cell stay in it. For example, he said "hi" becomes "he said ""hi""".
std::string CsvQuote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

// Every td is styled with the text number format "@" so cells are not reread as numbers or dates,
// and the class xl11 makes the caption row bold. The string ends right after the table's opening
// tag; FormatExportTable appends the rows and closes the table, body and page.
const char* const kExportSheetHead =
    "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\r\n"
    "xmlns=\"http://www.w3.org/TR/REC-html40\">\r\n"
    "\r\n"
    "<head>\r\n"
    "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
    "<meta name=ProgId content=Excel.Sheet>\r\n"
    "<meta name=Generator content=\"Quorvane\">\r\n"
    "<!--[if gte mso 9]><xml>\r\n"
    " <o:DocumentProperties>\r\n"
    " </o:DocumentProperties>\r\n"
    "</xml><![endif]-->\r\n"
    "<style>\r\n"
    "<!--table\r\n"
    "\t{mso-displayed-decimal-separator:\"\\.\";\r\n"
    "\tmso-displayed-thousand-separator:\"\\,\";}\r\n"
    "@page\r\n"
    "\t{margin:1.0in .5in 1.0in .5in;\r\n"
    "\tmso-header-margin:.5in;\r\n"
    "\tmso-footer-margin:.5in;\r\n"
    "\tmso-page-orientation:landscape;}\r\n"
    "td\r\n"
    "\t{padding-top:1px;\r\n"
    "\tpadding-right:1px;\r\n"
    "\tpadding-left:1px;\r\n"
    "\tmso-ignore:padding;\r\n"
    "\tcolor:windowtext;\r\n"
    "\tfont-size:10.0pt;\r\n"
    "\tfont-weight:400;\r\n"
    "\tfont-style:normal;\r\n"
    "\ttext-decoration:none;\r\n"
    "\tfont-family:Arial;\r\n"
    "\tmso-generic-font-family:auto;\r\n"
    "\tmso-font-charset:0;\r\n"
    "\tmso-number-format:\"\\@\";\r\n"
    "\ttext-align:general;\r\n"
    "\tvertical-align:bottom;\r\n"
    "\tborder:none;\r\n"
    "\tmso-background-source:auto;\r\n"
    "\tmso-pattern:auto;\r\n"
    "\tmso-protection:locked visible;\r\n"
    "\twhite-space:nowrap;\r\n"
    "\tmso-rotate:0;}\r\n"
    ".xl11\r\n"
    "\t{font-weight:700;}\r\n"
    "-->\r\n"
    "</style>\r\n"
    "<!--[if gte mso 9]><xml>\r\n"
    " <x:ExcelWorkbook>\r\n"
    "  <x:ExcelWorksheets>\r\n"
    "   <x:ExcelWorksheet>\r\n"
    "    <x:Name>Auction INI Worksheet</x:Name>\r\n"
    "    <x:WorksheetOptions>\r\n"
    "     <x:Print>\r\n"
    "      <x:ValidPrinterInfo/>\r\n"
    "      <x:HorizontalResolution>600</x:HorizontalResolution>\r\n"
    "      <x:VerticalResolution>600</x:VerticalResolution>\r\n"
    "     </x:Print>\r\n"
    "     <x:Selected/>\r\n"
    "     <x:ProtectContents>False</x:ProtectContents>\r\n"
    "     <x:ProtectObjects>False</x:ProtectObjects>\r\n"
    "     <x:ProtectScenarios>False</x:ProtectScenarios>\r\n"
    "    </x:WorksheetOptions>\r\n"
    "   </x:ExcelWorksheet>\r\n"
    "  </x:ExcelWorksheets>\r\n"
    "  <x:WindowHeight>9150</x:WindowHeight>\r\n"
    "  <x:WindowWidth>14940</x:WindowWidth>\r\n"
    "  <x:WindowTopX>240</x:WindowTopX>\r\n"
    "  <x:WindowTopY>255</x:WindowTopY>\r\n"
    "  <x:ProtectStructure>False</x:ProtectStructure>\r\n"
    "  <x:ProtectWindows>False</x:ProtectWindows>\r\n"
    " </x:ExcelWorkbook>\r\n"
    "</xml><![endif]-->\r\n"
    "<title>Auction INI Worksheet</title>\r\n"
    "</head>\r\n"
    "\r\n"
    "<body link=blue vlink=purple>\r\n"
    "\r\n"
    "<table x:str border=0 cellpadding=0 cellspacing=0 "
    "style='border-collapse:collapse;table-layout:fixed'>\r\n";

// The comparison ignores case, so "xls" and "Xls" both give Sheet. QV3 is the auction file only
// when withAuctions is true. Otherwise QV3, like any other extension including an empty one, falls
// back to Text.
ExportFormat ExportFormatOf(const std::string& extension, bool withAuctions) {
    const std::string ext = Upper(extension);
    if (ext == "XLS")
        return ExportFormat::Sheet;
    if (ext == "CSV")
        return ExportFormat::Csv;
    if (ext == "TDF")
        return ExportFormat::Tdf;
    if (ext == "QVF" || (ext == "QV3" && withAuctions))
        return ExportFormat::AuctionFile;
    return ExportFormat::Text;
}

// A comma decimal point would clash with a comma separator. A locale that writes 1,5 therefore
// gets ";", and one that writes 1.5 gets ",".
std::string ListSeparatorFor(char decimalPoint) {
    return decimalPoint == ',' ? ";" : ",";
}

// The text is taken by value because it is edited in place. The order of steps matters. Line
// breaks are removed before the formula test, so "\n=1" is tested as "=1". The guard quote is
// added before CSV quoting or HTML escaping, so it lands inside the field.
std::string ExportCell(ExportFormat format, std::string text) {
    RemoveAll(text, "\r\n");
    if (format == ExportFormat::Tdf)
        RemoveAll(text, "\t");
    // The && chain ensures the text is non-empty before text[0] and IsPlainNumber are read.
    // Examples: "=SUM(A1)" becomes "'=SUM(A1)" and "-" becomes "'-", while "-12" is left
    // unchanged. Text format gets no guard.
    if (format != ExportFormat::Text && !text.empty() && std::strchr("=+-@", text[0]) && !IsPlainNumber(text))
        text.insert(0, "'");
    if (format == ExportFormat::Csv)
        return CsvQuote(text);
    if (format == ExportFormat::Sheet)
        return HtmlEscape(text);
    return text;
}

// Every row, captions included, ends in CR LF; in the sheet the CR LF follows </tr>. Rows are not
// padded, so a row shorter than the captions just has fewer cells.
std::string FormatExportTable(ExportFormat format, const ExportTable& table, const std::string& separator) {
    const bool sheet = format == ExportFormat::Sheet;
    // TDF always uses a tab and Text a space, whatever separator is passed. The sheet never uses
    // sep, because its cells are td elements.
    const std::string sep = format == ExportFormat::Tdf ? "\t" : format == ExportFormat::Text ? " " : separator;
    std::string out;
    // Appends one row to out. cellOpen picks the bold caption cell or a plain cell and is only
    // used for the sheet.
    auto row = [&](const std::vector<std::string>& cells, const char* cellOpen) {
        if (sheet)
            out += "<tr>\r\n";
        for (size_t i = 0; i < cells.size(); ++i) {
            if (sheet) {
                out += cellOpen + ExportCell(format, cells[i]) + "</td>\r\n";
            } else {
                // The separator goes only between cells, never before the first or after the last.
                // Cells a, b, c in CSV with "," give "a","b","c".
                if (i > 0)
                    out += sep;
                out += ExportCell(format, cells[i]);
            }
        }
        if (sheet)
            out += "</tr>";
        out += "\r\n";
    };
    if (sheet)
        out += kExportSheetHead;
    // The captions are written even when there are no rows, so an empty grid still exports its
    // header line.
    row(table.captions, "<td class=xl11>");
    for (const auto& cells : table.rows) row(cells, "<td>");
    if (sheet)
        out += "</table></body></html>";
    return out;
}

// Writes the header line, then one line per auction from FormatAuctionLine; every pointer must be
// non-null. ExportGrid calls this with an empty list to get the header alone, and with one auction
// at a time so each record is formatted under its own lock.
std::string FormatAuctionExport(const std::vector<CAuctionItem*>& auctions) {
    std::string out = std::string(kDataFileHeader) + "\r\n";
    std::string line;
    for (const CAuctionItem* auction : auctions) {
        // The buffer is reused across auctions, so it is cleared before each record is formatted
        // into it.
        line.clear();
        FormatAuctionLine(line, *auction, false);
        // The data file's lines end in CR CR LF; this file's in CR LF.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        out += line + "\r\n";
    }
    return out;
}
