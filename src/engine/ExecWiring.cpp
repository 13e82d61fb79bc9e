#include "engine/ExecWiring.h"

#include <string>
#include <string_view>

#include "core/EbayTime.h"
#include "core/PcClock.h"
#include "ebay/AccountPage.h"
#include "ebay/BidHistory.h"
#include "ebay/BidResultPage.h"
#include "ebay/EbayDates.h"
#include "ebay/ExchangeRatePage.h"
#include "ebay/ItemPage.h"
#include "ebay/ItemStatus.h"
#include "ebay/ParserText.h"
#include "engine/Exec.h"
#include "engine/ManagerQueue.h"

namespace {

bool ItemEnded(std::string_view page) {
    int listingStatus = 0;
    return ParseItemEndedNotice(page, listingStatus);
}

// The status box as the page shows it, not a copy of it in the page's scripts.
int StatusBox(std::string_view page) {
    return ReadStatusMessage(ebay::text::WithoutScripts(page));
}

// Bid and sign-in work was just queued or started: cookie saving that must not
// overwrite a fresh sign-in holds back for a while.
void MarkQueueSignInActivity() {
    if (CManagerQueue* queue = GetManagerQueue())
        queue->MarkSigninActivity(true);
}

}  // namespace

void InstallExecServices() {
    ExecServices services;
    services.parseItemPage = &ParseItemPage;
    services.parsePlaceBidUrl = &ParsePlaceBidUrl;
    services.parseBidStatusMessage = &ParseBidStatusMessage;
    services.parseSellerAccountPage = &ParseSellerAccountPage;
    services.parseShippingRates = &ParseShippingRates;
    services.parseCurrencyRatesPage = &ParseCurrencyRatesPage;
    services.parseOfficialTimePage = &ParseOfficialTimePage;
    services.markSignInActivity = &MarkQueueSignInActivity;
    services.setPcTime = [](const CTime& t) { return SetPcTime(t); };
    SetExecServices(std::move(services));

    BidPageFallbacks fallbacks;
    fallbacks.readStatusMessage = &StatusBox;
    fallbacks.itemEndedNotice = &ItemEnded;
    SetBidPageFallbacks(std::move(fallbacks));
}

void RemoveExecServices() {
    SetExecServices({});
    SetBidPageFallbacks({});
}
