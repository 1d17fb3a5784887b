// The block an address stands for, read and written by inet_pton and inet_ntop so that every way
// of writing one address comes to one text.
#include "board/address_block.h"

#include <arpa/inet.h>

#include <cstring>

std::string addressBlockOf(std::string_view address) {
    const std::string written(address);
    unsigned char bytes[16] = {};
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, written.c_str(), bytes) == 1) return inet_ntop(AF_INET, bytes, text, sizeof text);
    if (inet_pton(AF_INET6, written.c_str(), bytes) != 1) return "";
    // An IPv4 address as IPv6 (::ffff:a.b.c.d), as a dual-stack socket gives it, is that address.
    static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, mapped, sizeof mapped) == 0) return inet_ntop(AF_INET, bytes + 12, text, sizeof text);
    std::memset(bytes + 8, 0, 8);
    return std::string(inet_ntop(AF_INET6, bytes, text, sizeof text)) + "/64";
}

std::string addressLimitedAs(const std::string& address) {
    std::string block = addressBlockOf(address);
    return block.empty() ? address : block;
}
