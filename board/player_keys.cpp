// Reading a player's key from its header, and what the board keeps of it.
#include "board/player_keys.h"

#include "board/sha256.h"
#include "shell/console/plain_text.h"

// Turns an Authorization value into the hash of the player's key, or refuses it, with one fixed
// wording for the refusal.
std::string keyRefusal() {
    return "a player's key is sent as Authorization: Bearer and " + std::to_string(shortestPlayerKey) + " to " + std::to_string(longestPlayerKey) +
           " hexadecimal digits";
}

bool keyHashOfAuthorization(std::string_view value, std::string& hash) {
    constexpr std::string_view scheme = "bearer";
    // The length test comes first so that the character after the scheme exists to be looked at.
    if (value.size() <= scheme.size() || value[scheme.size()] != ' ') return false;
    for (size_t n = 0; n < scheme.size(); ++n)
        if (lowerCase(value[n]) != scheme[n]) return false;
    std::string_view key = value.substr(scheme.size());
    while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (key.size() < shortestPlayerKey || key.size() > longestPlayerKey) return false;
    // Lowered before hashing, so AB12 and ab12 count as one key. The caller's hash is written only
    // on success.
    std::string lower;
    for (const char c : key) {
        if (!isHexDigit(c)) return false;
        lower += lowerCase(c);
    }
    hash = sha256Hex(lower);
    return true;
}
