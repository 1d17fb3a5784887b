// The name rule, and the look-alikes a claim covers, by ICU's character properties, normaliser and
// spoof checker.
#include "board/names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include "board/limits.h"
#include "board/utf8.h"

namespace {

// The text in UTF-16 as ICU takes it; nothing when it is not UTF-8 in shortest forms.
std::optional<icu::UnicodeString> utf16Of(std::string_view text) {
    for (size_t at = 0, length = 0; at < text.size(); at += length)
        if (utf8CharacterAt(text, at, length) == 0) return std::nullopt;
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

bool control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// U+FDD0 to U+FDEF and the last two code points of every plane, which Unicode keeps out of texts.
bool noncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// Characters that fonts draw as empty, though Unicode gives them as letters or symbols: the
// Hangul fillers (which are default-ignorable too, listed here for an ICU that says otherwise)
// and the Braille blank.
bool drawnEmpty(char32_t c) { return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x2800; }

bool allowed(char32_t c) {
    return !control(c) && !noncharacter(c) && !turnsOrHidesText(c) && !drawnEmpty(c) &&
           !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool visible(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

bool space(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

std::optional<icu::UnicodeString> composedOf(std::string_view given) {
    const std::optional<icu::UnicodeString> text = utf16Of(given);
    if (!text) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString composed = icu::Normalizer2::getNFCInstance(status)->normalize(*text, status);
    if (U_FAILURE(status)) return std::nullopt;
    return composed;
}

}  // namespace

std::string composedForm(std::string_view text) {
    std::string written;
    const std::optional<icu::UnicodeString> composed = composedOf(text);
    if (!composed) return std::string(text);
    composed->toUTF8String(written);
    return written;
}

std::optional<std::string> playerNameOf(std::string_view given) {
    const std::optional<icu::UnicodeString> kept = composedOf(given);
    if (!kept) return std::nullopt;
    const icu::UnicodeString& composed = *kept;
    const int32_t characters = composed.countChar32();
    if (characters < 1 || static_cast<size_t>(characters) > longestName) return std::nullopt;
    if (space(composed.char32At(0)) || space(composed.char32At(composed.moveIndex32(composed.length(), -1)))) return std::nullopt;
    bool seen = false;
    for (int32_t at = 0; at < composed.length(); at = composed.moveIndex32(at, 1)) {
        const auto c = static_cast<char32_t>(composed.char32At(at));
        if (!allowed(c)) return std::nullopt;
        seen = seen || visible(c);
    }
    if (!seen) return std::nullopt;
    std::string name;
    composed.toUTF8String(name);
    return name;
}

// Case, width and the other compatibility forms folded (NFKC_Casefold) before and after the
// skeleton, since Unicode's confusables map only what looks alike as written.
std::string skeletonOf(std::string_view name) {
    // One checker for the process: ICU's checks on an opened checker may run on many threads at once.
    static USpoofChecker* const checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        return uspoof_open(&status);
    }();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    const icu::UnicodeString folded = folding->normalize(utf16Of(name).value_or(icu::UnicodeString()), status);
    icu::UnicodeString skeleton;
    uspoof_getSkeletonUnicodeString(checker, 0, folded, skeleton, &status);
    std::string written;
    folding->normalize(skeleton, status).toUTF8String(written);
    return U_SUCCESS(status) ? written : std::string(name);
}

std::string nameRefusal() { return "the name must be 1 to " + std::to_string(longestName) + " printable characters"; }
