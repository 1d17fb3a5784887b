// A player's name on the board: 1 to 24 characters of UTF-8 that show as what they are, kept in
// Unicode's composed form (NFC) so that one name typed two ways is one player, and never read as
// anything but text. A key's claim on a name holds over every name that looks like it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The name as the board keeps it (NFC), or nothing when the rule refuses it: a character that is
// no shortest-form UTF-8, a control, format or default-ignorable character, a line or paragraph
// separator, a noncharacter, a Hangul filler or the Braille blank; a space of any kind at either
// end; no letter, digit, punctuation or symbol at all; fewer than 1 or more than 24 characters.
std::optional<std::string> playerNameOf(std::string_view given);

// The text in Unicode's composed form (NFC), as it is given where it is no UTF-8.
std::string composedForm(std::string_view text);

// What the names that look like this one share (Unicode's confusable skeleton of the name with its
// case folded): `Ann`, `ann`, a Cyrillic `Аnn` and a fullwidth `Ａｎｎ` have one.
std::string skeletonOf(std::string_view name);

// What the board answers to a name the rule does not take.
std::string nameRefusal();
