#pragma once
// Reading the files the import window offers: comma- or list-separator files,
// tab-delimited files, free text, the program's own auction files and the
// fixed-column ".dat" files of another vendor's program. Display-free: the
// window supplies what the auction list knows through ImportReaderHost.
#include <istream>
#include <memory>
#include <string>
#include <vector>

class CAuctionItem;

enum ImportFileFormat : int {
    IMPORT_FILE_CSV = 1,
    IMPORT_FILE_TDF = 2,
    IMPORT_FILE_TXT = 3,
    IMPORT_FILE_OWN = 4,
    IMPORT_FILE_DAT = 5,
};

// The runtime flag of a record ticked for import.
constexpr int kImportTicked = 0x20;
// Lines longer than this are skipped whole (a file of binary garbage or a
// runaway line is not read into memory at once).
constexpr size_t kImportMaxLineLength = 1u << 20;

class ImportReaderHost {
public:
    virtual ~ImportReaderHost() = default;
    // True when the number is not in the auction list (nor, with checkDeleted, in its deleted list).
    virtual bool IsNewItemNumber(const std::string& number, bool checkDeleted) = 0;
    // Recomputes the state of a record read from a ".dat" line.
    virtual void UpdateItemStatus(CAuctionItem& auction) {}
    // The eBay account for a name (with the fallback to the default one):
    // false when there is none.
    virtual bool FindAccount(const std::string& name, std::string& account, std::string& password) {
        return false;
    }
};

class ImportFileReader {
public:
    ImportFileReader(ImportReaderHost& host, std::string listSeparator)
        : host_(host), separator_(std::move(listSeparator)) {}

    // Reads the whole stream in the format (6 and unknown codes read like 4).
    void Read(int format, std::istream& in);

    std::vector<std::unique_ptr<CAuctionItem>>& Items() { return items_; }
    int AlreadyImported() const { return alreadyImported_; }
    int SkippedLines() const { return skippedLines_; }

    // The item number of one line of each format ("" when the line has none).
    static std::string NumberOfSeparatedLine(const std::string& line, const std::string& separators);
    static std::string NumberOfTextLine(const std::string& line);

private:
    bool NextLine(std::istream& in, std::string& line);
    // The offer rule: a valid number that is new to the list and to the import list.
    void Offer(const std::string& number);
    void ReadSeparated(std::istream& in, const std::string& separators);
    void ReadText(std::istream& in);
    void ReadOwn(std::istream& in);
    void ReadDat(std::istream& in);
    std::unique_ptr<CAuctionItem> ParseDatLine(const std::string& line);
    bool InImportList(const std::string& number) const;

    ImportReaderHost& host_;
    std::string separator_;
    std::vector<std::unique_ptr<CAuctionItem>> items_;
    int alreadyImported_ = 0;
    int skippedLines_ = 0;
};

// The sort of the import list by a column (0 number, 1 title, 2 price, 3
// seller); equal keys by item number.
void SortImportItems(std::vector<std::unique_ptr<CAuctionItem>>& items, int column, bool ascending);
