// SHA-256 by OpenSSL's one-call digest.
#include "board/sha256.h"

#include <openssl/evp.h>

#include <cstdlib>

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Fails only when OpenSSL cannot allocate its context; a board with no digest must not go on.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) std::abort();
    std::string hex;
    hex.reserve(size * 2);
    static constexpr char digits[] = "0123456789abcdef";
    for (unsigned int n = 0; n < size; ++n) {
        hex += digits[digest[n] >> 4];
        hex += digits[digest[n] & 0x0F];
    }
    return hex;
}
