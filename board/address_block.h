// The block of addresses one client holds: an IPv4 address alone, or an IPv6 address's /64, since
// a client is given a whole /64 and can walk it. What the board bars is a block.
#pragma once

#include <string>
#include <string_view>

// The block written as text ("192.0.2.7", "2001:db8:1:2::/64"); empty for what is no address.
std::string addressBlockOf(std::string_view address);
// What the board counts an address as, in its limits and its connections: its block, or the text
// as it is when it is no address.
std::string addressLimitedAs(const std::string& address);
