#include "fakes/ListRoutes.h"

#include <httplib.h>

namespace fakes {

namespace {

std::string ItemAddress(const std::string& number) {
    return "https://www.ebay.com/itm/" + number + "?_trksid=p1";
}

std::string ItemBlock(ListLayout layout, const ListItem& item) {
    const std::string bids = item.bids < 0 ? std::string() : std::to_string(item.bids) + " bids";
    switch (layout) {
        case ListLayout::Current:
            return "<li class=\"s-item\"><div class=\"s-item__wrapper\"><a class=\"s-item__link\" href=\"" +
                   ItemAddress(item.number) + "\"><h3 class=\"s-item__title\">" + item.title +
                   "</h3></a><div class=\"s-item__details\"><span class=\"s-item__price\">" + item.price +
                   "</span></div></div></li>\n";
        case ListLayout::Info:
            return "<li class=\"s-item\"><div class=\"s-item__info clearfix\"><a href=\"" +
                   ItemAddress(item.number) + "\" class=\"s-item__anchor\"><h3 class=\"s-item__title\">" +
                   item.title + "</h3></a><div class=\"s-item__details\"><div class=\"s-item__price\">" +
                   item.price + "</div>" +
                   (bids.empty() ? std::string() : "<div class=\"s-item__bids\">" + bids + "</div>") +
                   "</div></div></li>\n";
        case ListLayout::ListingId:
            return "<li id=\"item" + item.number + "\" class=\"sresult lvresult clearfix li\" listingId=\"" +
                   item.number + "\"><h3 class=\"lvtitle\"><a class=\"vip\" href=\"" +
                   ItemAddress(item.number) + "\">" + item.title +
                   "</a></h3><ul><li class=\"lvprice prc\"><span>" + item.price +
                   "</span></li><li class=\"lvformat\">" +
                   (bids.empty() ? std::string("Buy It Now") : "<span>" + bids + "</span>") +
                   "</li></ul></li>\n";
    }
    return {};
}

std::string WithPage(const std::string& address, int page) {
    std::string base = address.substr(0, address.find("&_pgn="));
    return base + "&_pgn=" + std::to_string(page);
}

std::string PagerHtml(const ListResult& result, int page, const std::string& address) {
    const int total = static_cast<int>(result.pages.size());
    switch (result.pager) {
        case ListPager::NextLink: {
            if (page >= total)
                return "<nav class=\"pagination\"><span class=\"pagination__next\" "
                       "aria-disabled=\"true\"></span></nav>";
            std::string next = WithPage(address, page + 1);
            if (!result.nextHost.empty())
                next = "https://" + result.nextHost + next;
            return "<nav class=\"pagination\"><a class=\"pagination__next\" href=\"" + next +
                   "\">Next</a></nav>";
        }
        case ListPager::PagingCell: {
            std::string cell = "<div id=\"paging\"><table><tr><td>Page <b>" + std::to_string(page) +
                               "</b> of " + std::to_string(total) + "</td></tr></table>";
            if (page < total)
                cell +=
                    "<span class=\"next\"><a href=\"" + WithPage(address, page + 1) + "\">Next</a></span>";
            return cell + "</div>";
        }
        case ListPager::PageText:
            return "<div class=\"page\">Page <b>" + std::to_string(page) + "</b> of <span>" +
                   std::to_string(total) + "</span></div>";
    }
    return {};
}

int PageNumber(const httplib::Request& req) {
    const std::string pgn = req.get_param_value("_pgn");
    return pgn.empty() ? 1 : std::atoi(pgn.c_str());
}

void ServeResult(const ListResult* result, const httplib::Request& req, httplib::Response& res) {
    if (!result) {
        res.set_content(
            "<html><body><h3 class=\"srp-save-null-search__heading\">No exact matches "
            "found</h3></body></html>",
            "text/html; charset=utf-8");
        return;
    }
    const int page = PageNumber(req);
    // The address as the reader sees it: path and query as sent.
    res.set_content(ListRoutes::ResultPage(*result, page, req.target), "text/html; charset=utf-8");
}

}  // namespace

std::string ListRoutes::ResultPage(const ListResult& result, int page, const std::string& address) {
    const int total = static_cast<int>(result.pages.size());
    std::string html =
        "<!DOCTYPE html><html><head><title>Results | eBay</title></head><body><div "
        "class=\"srp-controls__count\">"
        "<h1 class=\"srp-controls__count-heading\">";
    size_t count = 0;
    for (const auto& p : result.pages) count += p.size();
    html += std::to_string(count) + " results</h1></div><ul class=\"srp-results\">\n";
    if (page >= 1 && page <= total)
        for (const ListItem& item : result.pages[static_cast<size_t>(page - 1)])
            html += ItemBlock(result.layout, item);
    html += "</ul>" + PagerHtml(result, page, address) + "</body></html>";
    return html;
}

std::string ListRoutes::ContainerBlock(const std::string& url, const std::string& label) {
    return "<entry><actionParam><url>" + url + "</url><label>" + label + "</label></actionParam></entry>\n";
}

ListRoutes::ListRoutes(FakeEbay& site) : site_(site) {
    site_.AddRoute("GET", "/sch/[^/]+/m\\.html", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string seller = req.path.substr(5, req.path.size() - 5 - 7);
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = sellers_.find(seller);
        ServeResult(found == sellers_.end() ? nullptr : &found->second, req, res);
    });
    site_.AddRoute("GET", "/sch/i\\.html", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = searches_.find(req.get_param_value("_nkw"));
        ServeResult(found == searches_.end() ? nullptr : &found->second, req, res);
    });
    site_.AddRoute(
        "GET", "/myb/[A-Za-z]+Container", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.path.substr(5, req.path.size() - 5 - 9);
            std::lock_guard<std::mutex> lock(mutex_);
            containerRequests_.push_back(req.target);
            if (req.get_header_value("Cookie").find("s=session-" + user_) == std::string::npos) {
                // eBay sends a visitor who is not signed in to its sign-in form.
                res.set_content(
                    "<!DOCTYPE html><html><head><title>Sign in or Register | eBay</title></head><body>"
                    "<div class=\"signin-intro\"><h1>Hello</h1></div>"
                    "<form id=\"signin-form\" name=\"signin-form\" method=\"post\" action=\"/signin/s\">"
                    "<label for=\"userid\" class=\"textbox__label label--inline\">Email or username</label>"
                    "<input id=\"userid\" name=\"userid\" type=\"text\" value=\"\" autofocus>"
                    "<input type=\"hidden\" name=\"step\" value=\"user\"></form></body></html>",
                    "text/html; charset=utf-8");
                return;
            }
            auto found = containers_.find(name);
            res.set_content("<?xml version=\"1.0\"?><container>" +
                                (found == containers_.end() ? "" : found->second) + "</container>",
                            "text/html; charset=utf-8");
        });
}

void ListRoutes::SetSeller(const std::string& seller, ListResult result) {
    std::lock_guard<std::mutex> lock(mutex_);
    sellers_[seller] = std::move(result);
}

void ListRoutes::SetSearch(const std::string& keywords, ListResult result) {
    std::lock_guard<std::mutex> lock(mutex_);
    searches_[keywords] = std::move(result);
}

void ListRoutes::SetContainer(const std::string& name, const std::string& blocks) {
    std::lock_guard<std::mutex> lock(mutex_);
    containers_[name] = blocks;
}

void ListRoutes::SetSignedInUser(const std::string& user) {
    std::lock_guard<std::mutex> lock(mutex_);
    user_ = user;
}

std::vector<std::string> ListRoutes::ContainerRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return containerRequests_;
}

}  // namespace fakes
