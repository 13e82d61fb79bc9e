// Runs the list-import readers over arbitrary pages: the search-result
// layouts, the pager rules, the My eBay container and JSON readers. The first
// byte chooses the reader and the job's options.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ParserFuzzSetup.h"
#include "core/Values.h"
#include "ebay/ImportFilter.h"
#include "ebay/ImportSearchParser.h"
#include "ebay/MyEbayPages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpParserFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string page(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int choice = data[0];
    ImportItemList list;
    switch (choice % 4) {
        case 0: {
            CImportSearchParser parser;
            CImportItems job;
            job.sheduled = choice & 0x10;
            parser.ParsePage(page, list, job);
            for (const auto& item : list)
                if (item->itemNumber[0] && !IsValidItemNumber(item->itemNumber))
                    __builtin_trap();  // a page must never give a number that is not one
            break;
        }
        case 1: {
            CImportSearchParser parser;
            std::string next;
            int current = 0, total = 0;
            parser.FindNextPage(page, "https://www.ebay.com/sch/i.html?_nkw=a&_pgn=2QfrtsZ50", next, current,
                                total);
            ResolvePageAddress("https://www.ebay.com/sch/i.html", next);
            break;
        }
        case 2:
            ParseMyEbayContainerItems(page, list);
            break;
        default: {
            static const int kTypes[] = {IMPORT_BIDS, IMPORT_WATCH, IMPORT_SAVED_SEARCHES, IMPORT_PURCHASES};
            int total = 0;
            ParseMyEbayJsonItems(kTypes[(choice >> 2) % 4], page, list, &total);
            CImportItems job;
            job.limit = choice >> 4;
            FilterImportedItems(kTypes[(choice >> 2) % 4], list, job, nullptr);
            break;
        }
    }
    return 0;
}
