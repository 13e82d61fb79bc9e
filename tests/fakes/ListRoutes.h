#pragma once
// The fake eBay's list pages, added to a FakeEbay as routes:
//   GET /sch/<seller>/m.html   a seller's listings, page by "_pgn"
//   GET /sch/i.html            a search's results by "_nkw", page by "_pgn"
//   GET /myb/<Name>Container   a My eBay container page: entry blocks with the
//                              signed-in account's session cookie, else a
//                              redirect to the sign-in form
// Result pages come in several layouts and with several pager forms.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/FakeEbay.h"

namespace fakes {

struct ListItem {
    std::string number;
    std::string title = "Item";
    int bids = 0;  // -1: fixed price (no bid count shown)
    std::string price = "$10.00";
};

enum class ListLayout {
    Current,    // "s-item__link" blocks (no bid counts)
    Info,       // "s-item__info" blocks with prices and bid counts
    ListingId,  // "listingId" rows
};

enum class ListPager {
    NextLink,    // a "pagination__next" link on every page but the last
    PagingCell,  // "Page n of m" with a relative next link
    PageText,    // "Page n of m" only: the reader rewrites "_pgn"
};

struct ListResult {
    std::vector<std::vector<ListItem>> pages;
    ListLayout layout = ListLayout::Info;
    ListPager pager = ListPager::NextLink;
    std::string nextHost;  // NextLink: the host the link names (empty: this site's www host)
};

class ListRoutes {
public:
    // Adds the routes to the site; the object must outlive the site's serving.
    explicit ListRoutes(FakeEbay& site);

    void SetSeller(const std::string& seller, ListResult result);
    void SetSearch(const std::string& keywords, ListResult result);
    // The entries of a container ("WatchList", "Bids", "DidntWin", "Offers",
    // "PurchaseHistoryOrders"); blocks as given (raw XML may be added).
    void SetContainer(const std::string& name, const std::string& blocks);
    // The account whose session cookie opens the containers ("s=session-<user>").
    void SetSignedInUser(const std::string& user);
    // Container requests seen, by path and query.
    std::vector<std::string> ContainerRequests() const;

    // One result page as served (also for benchmarks and fuzzing).
    static std::string ResultPage(const ListResult& result, int page, const std::string& address);
    // A container block for an item address and title.
    static std::string ContainerBlock(const std::string& url, const std::string& label);

private:
    FakeEbay& site_;
    mutable std::mutex mutex_;
    std::map<std::string, ListResult> sellers_;
    std::map<std::string, ListResult> searches_;
    std::map<std::string, std::string> containers_;
    std::string user_ = "bob";
    std::vector<std::string> containerRequests_;
};

}  // namespace fakes
