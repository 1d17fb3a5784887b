// Log lines are written whole with one call, so that lines of threads at the same time do not mix.
#include "board/server_log.h"

#include <cstdio>
#include <ctime>

#include "board/utf8.h"

// Writes each event as one line on stderr, with the UTC time in front. logLine adds only the time
// and the newline and takes its text as it stands, so outside text has to go through logText
// first, as logDatabaseError does.
std::string nowUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void logLine(std::string_view line) {
    const std::string whole = nowUtc() + " " + std::string(line) + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stderr);
}

std::string logText(std::string_view text) {
    std::string written;
    for (size_t at = 0, length = 0; at < text.size(); at += length) {
        const char32_t character = utf8CharacterAt(text, at, length);
        const bool unsafe = character < 0x20 || (character >= 0x7f && character < 0xa0) || turnsOrHidesText(character) ||
                             character == '"' || character == '\\';
        if (!unsafe) {
            written += text.substr(at, length);
            continue;
        }
        // Goes by bytes, not characters: U+0085 is two bytes in UTF-8 and comes out as \xc2\x85.
        for (size_t byte = at; byte < at + length; ++byte) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(text[byte])));
            written += escaped;
        }
    }
    return written;
}

// Trailing newlines and spaces are cut before escaping, or a message ending in a newline would end
// in \x0a.
void logDatabaseError(std::string_view message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
    logLine("database error: " + logText(message));
}
