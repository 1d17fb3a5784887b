// JSON strings written by hand: the answers hold nothing but numbers and texts.
#include "board/json.h"

#include <cstdio>

std::string jsonText(std::string_view text) {
    std::string written = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            written += '\\';
            written += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&' || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
            written += escaped;
        } else {
            written += c;
        }
    }
    return written + "\"";
}

std::string jsonError(std::string_view error) { return "{\"error\":" + jsonText(error) + "}"; }
