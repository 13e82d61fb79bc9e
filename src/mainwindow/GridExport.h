#pragma once
// What the auction grid's export writes: the table formats (sheet, CSV,
// tab-delimited, text) from the shown cells, and the auction file from the
// shown auctions. Display-free; CAuctionListGtrl::ExportGrid gathers the cells.
#include <string>
#include <vector>

class CAuctionItem;

enum class ExportFormat { Sheet, Csv, Tdf, Text, AuctionFile };

// The format of a file name's extension (any case); "qv3" is the auction file
// only when auctions are passed, every other extension a text table.
ExportFormat ExportFormatOf(const std::string& extension, bool withAuctions);

// The list separator export and import share: ";" where the decimal point is
// a comma, else ",".
std::string ListSeparatorFor(char decimalPoint);

struct ExportTable {
    std::vector<std::string> captions;
    std::vector<std::vector<std::string>> rows;  // as wide as the captions
};

// One cell as the format writes it (CR and LF removed; a leading "=", "+", "-"
// or "@" that is no plain number gets a "'" in the sheet, CSV and TDF so that
// no spreadsheet runs it as a formula).
std::string ExportCell(ExportFormat format, std::string text);
// The whole file of a table format.
std::string FormatExportTable(ExportFormat format, const ExportTable& table, const std::string& separator);
// The auction file: the header line, then one record per auction (no passwords).
// The caller holds the auctions' locks as needed.
std::string FormatAuctionExport(const std::vector<CAuctionItem*>& auctions);

// The sheet's head (an HTML page Excel and LibreOffice open as the worksheet
// "Auction INI Worksheet" with a bold header row), up to the table's opening tag.
extern const char* const kExportSheetHead;
