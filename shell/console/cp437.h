// Code page 437 and Unicode: code 15 is "☼", 177 "▒", 254 "■", and so on for all 256 codes.
#pragma once

#include <cstdint>
#include <string>

char32_t unicodeOfCp437(uint8_t code);
// Returns false for a character that code page 437 cannot show.
bool cp437OfUnicode(char32_t character, uint8_t& code);
// Appends the UTF-8 form of the glyph of a code-page-437 code.
void appendUtf8OfCp437(std::string& out, uint8_t code);
