// The block of addresses the board bars: every way of writing an address comes to one text, and
// an IPv6 address stands for its /64.
#include <gtest/gtest.h>

#include "board/address_block.h"

TEST(AddressBlock, OneTextForEveryWayOfWritingTheBlock) {
    const struct {
        const char* given;
        const char* block;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2::9", "2001:db8:1:2::/64"},
        {"2001:0DB8:0001:0002:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::9", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"no.such", ""},
        {"192.0.2.7/24", ""},
        {"", ""},
    };
    for (const auto& one : cases) EXPECT_EQ(addressBlockOf(one.given), one.block) << one.given;
}
