/*
 * Finds the host of an address and tests it against a list of domains. A host matches a domain
 * itself or any name below it, with ASCII letters compared without regard to case.
 */
#include "platform/EbayAddress.h"

namespace qv {

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

const std::vector<std::string>& DefaultEbayDomains() {
    // Built once, on the first call.
    static const std::vector<std::string> domains = {
        "ebay.com",    "ebay.co.uk",  "ebay.de", "ebay.fr", "ebay.it", "ebay.es", "ebay.ca",
        "ebay.com.au", "ebay.at",     "ebay.ch", "ebay.be", "ebay.nl", "ebay.ie", "ebay.in",
        "ebay.com.sg", "ebay.com.my", "ebay.ph", "ebay.pl", "ebay.com.hk"};
    return domains;
}

std::string AddressHost(const std::string& address) {
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos)
        return {};
    const size_t start = schemeEnd + 3;
    const size_t end = address.find_first_of("/?#", start);
    std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (size_t colon = authority.find(':'); colon != std::string::npos)
        authority.resize(colon);
    return Lower(authority);
}

bool IsHostInDomains(const std::string& host, const std::vector<std::string>& domains) {
    std::string h = Lower(host);
    while (!h.empty() && h.back() == '.') h.pop_back();
    for (const std::string& d : domains) {
        const std::string domain = Lower(d);
        if (domain.empty())
            continue;
        if (h == domain)
            return true;
        if (h.size() > domain.size() && h.compare(h.size() - domain.size(), domain.size(), domain) == 0 &&
            h[h.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}

}  // namespace qv
