// The page's links: a small deflate encoder of the fixed Huffman codes, which a link of a level
// (long runs of the same few numbers) needs no more than, and base64url.
#include "level_maker/level_link.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "shell/console/recording.h"

namespace {

constexpr size_t windowSize = 32768;
constexpr size_t shortestMatch = 3;
constexpr size_t longestMatch = 258;
constexpr int chainLimit = 128;  // earlier places tried for each match: enough for level text

// The deflate bit stream: bits in from the least significant end of each byte.
struct BitWriter {
    std::string out;
    uint32_t pending = 0;
    int pendingBits = 0;

    void bits(uint32_t value, int count) {
        pending |= value << pendingBits;
        pendingBits += count;
        while (pendingBits >= 8) {
            out += static_cast<char>(pending & 0xFF);
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    // Huffman codes go most significant bit first.
    void code(uint32_t value, int count) {
        uint32_t reversed = 0;
        for (int i = 0; i < count; ++i) reversed |= ((value >> i) & 1u) << (count - 1 - i);
        bits(reversed, count);
    }
    std::string finish() {
        if (pendingBits > 0) out += static_cast<char>(pending & 0xFF);
        return out;
    }
};

// The fixed code of a literal byte, the end of the block (256) or a length symbol (257 to 285).
void writeSymbol(BitWriter& writer, int symbol) {
    if (symbol < 144) writer.code(0x30 + static_cast<uint32_t>(symbol), 8);
    else if (symbol < 256) writer.code(0x190 + static_cast<uint32_t>(symbol - 144), 9);
    else if (symbol < 280) writer.code(static_cast<uint32_t>(symbol - 256), 7);
    else writer.code(0xC0 + static_cast<uint32_t>(symbol - 280), 8);
}

constexpr std::array<uint16_t, 29> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> distanceBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                   33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The last table entry whose base is at most the value.
template <size_t n>
size_t slotOf(const std::array<uint16_t, n>& bases, size_t value) {
    size_t slot = 0;
    while (slot + 1 < n && bases[slot + 1] <= value) ++slot;
    return slot;
}

void writeMatch(BitWriter& writer, size_t length, size_t distance) {
    const size_t lengthSlot = slotOf(lengthBase, length);
    writeSymbol(writer, 257 + static_cast<int>(lengthSlot));
    writer.bits(static_cast<uint32_t>(length - lengthBase[lengthSlot]), lengthExtra[lengthSlot]);
    const size_t distanceSlot = slotOf(distanceBase, distance);
    writer.code(static_cast<uint32_t>(distanceSlot), 5);
    writer.bits(static_cast<uint32_t>(distance - distanceBase[distanceSlot]), distanceExtra[distanceSlot]);
}

uint32_t hashAt(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
    return ((byte(0) << 10) ^ (byte(1) << 5) ^ byte(2)) & 0x7FFF;
}

}  // namespace

// Greedy: at each place the longest match among the earlier places of the same three bytes, or
// the literal byte. One final block.
std::string rawDeflate(std::string_view bytes) {
    BitWriter writer;
    writer.bits(1, 1);  // the final block
    writer.bits(1, 2);  // of fixed Huffman codes
    std::vector<int64_t> head(0x8000, -1);
    std::vector<int64_t> previous(bytes.size(), -1);
    const auto remember = [&](size_t at) {
        if (at + shortestMatch > bytes.size()) return;
        const uint32_t hash = hashAt(bytes, at);
        previous[at] = head[hash];
        head[hash] = static_cast<int64_t>(at);
    };
    for (size_t at = 0; at < bytes.size();) {
        size_t bestLength = 0, bestDistance = 0;
        if (at + shortestMatch <= bytes.size()) {
            const size_t most = std::min(longestMatch, bytes.size() - at);
            int tries = chainLimit;
            for (int64_t from = head[hashAt(bytes, at)]; from >= 0 && at - static_cast<size_t>(from) <= windowSize && tries-- > 0;
                 from = previous[static_cast<size_t>(from)]) {
                size_t length = 0;
                while (length < most && bytes[static_cast<size_t>(from) + length] == bytes[at + length]) ++length;
                if (length > bestLength) bestLength = length, bestDistance = at - static_cast<size_t>(from);
                if (length == most) break;
            }
        }
        const size_t taken = bestLength >= shortestMatch ? bestLength : 1;
        if (taken == 1) writeSymbol(writer, static_cast<uint8_t>(bytes[at]));
        else writeMatch(writer, bestLength, bestDistance);
        for (size_t i = 0; i < taken; ++i) remember(at + i);
        at += taken;
    }
    writeSymbol(writer, 256);
    return writer.finish();
}

std::string base64url(std::string_view bytes) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        uint32_t group = 0;
        const size_t count = std::min<size_t>(3, bytes.size() - at);
        for (size_t i = 0; i < 3; ++i)
            group = group << 8 | (i < count ? static_cast<uint8_t>(bytes[at + i]) : 0u);
        for (size_t i = 0; i <= count; ++i) out += alphabet[(group >> (18 - 6 * i)) & 63];
    }
    return out;
}

std::string levelCheck(std::string_view walls, std::string_view pieces) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(fnv1a(fnv1a(fnvOffset, walls), pieces)));
    return digits;
}

std::string levelLink(std::string_view base, std::string_view walls, std::string_view pieces) {
    return std::string(base) + "#level=" + base64url(rawDeflate(walls)) + "." + base64url(rawDeflate(pieces)) + "." +
           levelCheck(walls, pieces);
}

std::string replayLink(std::string_view base, std::string_view recording) {
    return std::string(base) + "#replay=" + base64url(rawDeflate(recording));
}
