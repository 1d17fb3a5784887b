// What a route of the board answers, whatever carries it to the client: a status, the content's
// type and the content, or the file whose bytes it is. Routes are procedures from a request's parts
// to an answer, so that they know nothing of the HTTP library beneath them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Answer {
    int status = 200;
    std::string type = "application/json";
    std::string body;
    int retryAfterSeconds = 0;  // when to send again, for a refusal that a moment's wait may lift
    std::string file{};         // when not empty, the content is this file's, sent in pieces as it is read
    uint64_t fileBytes = 0;     // its size when it was chosen, which a HEAD gives without opening it
    std::vector<std::pair<std::string, std::string>> fields{};  // further header fields (ETag, Vary, ...)
    std::string allow{};        // the methods the path takes, for a 405
    // An answer too large to hold whole is sent in pieces, the body first: while this is set, each
    // call gives the next piece, none at the end, and false when it cannot (the answer is then cut).
    std::function<bool(std::string& piece)> more{};
};
