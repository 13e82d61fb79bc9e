#pragma once
// Which addresses are eBay's: the eBay sites' domains the program knows by
// default, and the host test the programs share (the main program, the
// engine and the browser button's host).
#include <string>
#include <vector>

namespace qv {

// The domains of the eBay sites (each with its sub-domains).
const std::vector<std::string>& DefaultEbayDomains();

// The host of an address in lower case, without user part and port; empty
// when the address has no "://".
std::string AddressHost(const std::string& address);

// True when host (any case, a trailing dot allowed) is one of the domains
// or lies below one.
bool IsHostInDomains(const std::string& host, const std::vector<std::string>& domains);

}  // namespace qv
