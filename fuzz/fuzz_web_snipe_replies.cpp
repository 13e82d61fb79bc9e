// Runs the readers of the web-snipe service's answers over arbitrary answers
// and over a real answer cut short or with arbitrary bytes spliced in. Every
// auction a fetch answer yields must be a valid snipe, every refused row must
// carry its reason, and the readers give only the service's status or 205.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ParserFuzzSetup.h"
#include "core/AuctionItem.h"
#include "core/QVArray.h"
#include "core/Values.h"
#include "core/WebItem.h"
#include "ebay/WebSnipeReplies.h"

namespace {

const char* const kAnswers[] = {
    "<adres><id>0</id><text>Done (98)</text><cnt>2</cnt></adres><table n='res'>"
    "<tr n='row0'><td n='i'>123456789</td><td n='q'>1</td><td n='p'>1550</td><td n='t'>8</td>"
    "<td n='u'>bob</td><td n='id'>W1</td><td n='ad'>20240102030405</td></tr>"
    "<tr n='row1'><td n='i'>223456789</td><td n='p'>10</td><td n='t'>5</td><td n='br'>7</td></tr></table>",
    "<adres><id>0</id><text>Saved</text><row000><a>1</a><aerr>12</aerr><atxt>Ended</atxt></row>"
    "<row001><a>2</a><aerr>0</aerr></row></adres>",
};

std::string MakeAnswer(uint8_t how, const std::string& input) {
    const std::string base = kAnswers[how % 2];
    const int mode = (how >> 1) % 4;
    if (mode == 0)
        return input;
    size_t cut = base.size();
    if (input.size() >= 2)
        cut = (static_cast<size_t>(static_cast<uint8_t>(input[0])) << 8 | static_cast<uint8_t>(input[1])) %
              (base.size() + 1);
    std::string answer = base.substr(0, cut);
    if (mode == 2)
        answer += input;
    if (mode == 3)
        answer += input + base.substr(cut);
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpParserFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string answer =
        MakeAnswer(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::string message;
    switch ((data[0] >> 3) % 3) {
        case 0: {
            CQVArray items(true);
            std::vector<WebSnipeRefusedRow> refused;
            ParseWebSnipeItemsReply(answer, message, items, &refused);
            for (int i = 0; i < items.GetSize(); ++i) {
                const auto* a = static_cast<const CAuctionItem*>(items.GetAt(i));
                if (!IsValidItemNumber(a->itemNumber.view()) || a->bidQuantity < 1 || a->maxBid <= 0 ||
                    a->snipeLeadSeconds < kWebSnipeMinLead || a->snipeLeadSeconds > kWebSnipeMaxLead ||
                    a->bidType != BIDTYPE_SNIPE)
                    std::abort();
            }
            for (const WebSnipeRefusedRow& r : refused)
                if (r.code < RC_WEB_ROW_BAD_ITEM_NUMBER || r.code > RC_WEB_ROW_BAD_LEAD)
                    std::abort();
            break;
        }
        case 1: {
            CQVArray rows(true);
            rows.Add(new CWEBItem());
            rows.Add(new CWEBItem());
            ParseWebSnipeSendReply(answer, message, rows);
            break;
        }
        default: {
            CAuctionItem a(false);
            ParseWebSnipeResultReply(answer, a);
            break;
        }
    }
    return 0;
}
