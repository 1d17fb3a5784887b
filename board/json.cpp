// JSON strings written by hand: the answers hold nothing but numbers and texts.
#include "board/json.h"

#include <cstdio>

#include "board/utf8.h"

// A byte that is no part of a UTF-8 character (a recording's text echoed in an error may hold
// any) is written as U+FFFD, so every answer is valid JSON.
std::string jsonText(std::string_view text) {
    std::string written = "\"";
    for (size_t at = 0, length = 0; at < text.size(); at += length) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (utf8CharacterAt(text, at, length) == 0 && byte != 0) {
            written += "\\ufffd";
        } else if (length > 1) {
            written += text.substr(at, length);
        } else if (c == '"' || c == '\\') {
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
