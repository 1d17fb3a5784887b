// What a route of the board answers, whatever carries it to the client: a status, the content's
// type and the content. Routes are procedures from a request's parts to an answer, so that they
// know nothing of the HTTP library beneath them.
#pragma once

#include <functional>
#include <memory>
#include <string>

// Where the body of a streamed answer goes, from any thread: buffers written in order, each one
// shared, so that one buffer serves every client it is sent to.
class AnswerSink {
public:
    virtual ~AnswerSink() = default;
    // Queues the bytes; false, and the answer is cut off, once the client is gone or has more
    // unread than its share (it may ask again for what it missed).
    virtual bool send(std::shared_ptr<const std::string> bytes) = 0;
    // Ends the answer once what is queued is written.
    virtual void finish() = 0;
    virtual bool open() const = 0;
};

struct Answer {
    int status = 200;
    std::string type = "application/json";
    std::string body;
    int retryAfterSeconds = 0;  // when to send again, for a refusal that a moment's wait may lift
    // Set for an answer whose body comes as it is made: its head is written without a length (the
    // body ends with the connection), then this is handed the sink the body goes to.
    std::function<void(const std::shared_ptr<AnswerSink>&)> streamed = nullptr;
};
