// Framing of the TCP stream of one accepted connection: a state machine over
// bytes that cuts whole messages out of whatever pieces the socket delivers.
//
// The first 10 bytes of a message are its header and first payload bytes; the
// first two of them give its length. A message is complete when `length` bytes
// have arrived. A length below 10 cannot be framed: the stream is out of step
// for good and the framer refuses every byte after it.
//
// Handling a message may run the event loop, and with it more reads of the
// same stream: bytes fed while a message is being delivered are queued behind
// the ones not framed yet and framed in order once it returns. A handler that
// ends the stream calls Close, after which nothing more is delivered.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "link/NetMessage.h"

namespace k7 {

class StreamFramer {
public:
    // Feeds the bytes in order; calls `deliver` (a callable taking NetMessage&)
    // for each complete message, in order. The message passed belongs to this
    // call (a handler that keeps it copies it). `bytes` stay as they are until
    // the call returns: a handler that reads more of the stream reads into a
    // buffer of its own. Returns false when the stream is out of step (a length
    // below 10); the bytes after the bad header are not looked at. Called again
    // from inside `deliver`, it queues the bytes and returns true: the outer
    // call frames them.
    template <typename Deliver>
    bool Feed(std::span<const uint8_t> bytes, Deliver&& deliver);
    // Nothing more is framed or delivered, also by a Feed under way.
    void Close();

    // A message has begun and is not complete yet.
    bool InProgress() const { return !current_.Bytes().empty(); }
    bool OutOfStep() const { return outOfStep_; }
    bool Closed() const { return closed_; }
    // Bytes of the message in progress received so far.
    size_t Received() const { return current_.Bytes().size(); }
    void Reset();

private:
    // What Frame found in the input.
    enum class Framed {
        Message,   // a message is in delivered_
        More,      // bytes were taken, no message is complete yet
        Done,      // every byte fed so far is taken
        OutOfStep, // a length below 10
    };
    // Begins a Feed: false when it frames nothing (closed, out of step, or
    // called from inside a delivery: the bytes were queued).
    bool Begin(std::span<const uint8_t> bytes);
    // Frames what Feed does not frame in place: once `input` is used up, the
    // bytes queued meanwhile follow; a message cut by the end of a read is
    // gathered. Takes what it framed off `input`.
    Framed Frame(std::span<const uint8_t>& input, std::vector<uint8_t>& queued);
    // Copies a whole message into delivered_; the small messages that come in
    // floods (up to 16 bytes) are moved in two words.
    void CopyWhole(std::span<const uint8_t> message)
    {
        std::vector<uint8_t>& to = delivered_.Bytes();
        const size_t n = message.size();
        to.resize(n);
        if (n > 16) {
            std::memcpy(to.data(), message.data(), n);
            return;
        }
        uint64_t head = 0, tail = 0; // n is at least 10
        std::memcpy(&head, message.data(), 8);
        std::memcpy(&tail, message.data() + n - 8, 8);
        std::memcpy(to.data(), &head, 8);
        std::memcpy(to.data() + n - 8, &tail, 8);
    }

    NetMessage current_;
    // The message being delivered; its buffer is used again for the next one,
    // so that a flood of small messages costs no allocation per message.
    NetMessage delivered_;
    size_t length_ = 0; // 0 while the first 10 bytes are still being gathered
    bool outOfStep_ = false;
    bool closed_ = false;
    bool feeding_ = false;
    // Bytes fed while a message was being delivered, not framed yet.
    std::vector<uint8_t> waiting_;
};

template <typename Deliver>
bool StreamFramer::Feed(std::span<const uint8_t> bytes, Deliver&& deliver)
{
    if (!Begin(bytes)) return !outOfStep_;
    struct FeedingEnds {
        bool& Feeding;
        ~FeedingEnds() { Feeding = false; }
    } ends{feeding_};
    // The bytes are framed where they lie: a message that arrived whole is
    // copied once, into delivered_; only one cut by the end of a read is gathered.
    std::span<const uint8_t> input = bytes;
    std::vector<uint8_t> queued; // what arrived while a message was handled
    while (!closed_) {
        if (current_.Bytes().empty() && input.size() >= static_cast<size_t>(MinMessageLength)) {
            const size_t length = static_cast<size_t>(input[0] | input[1] << 8);
            if (length >= static_cast<size_t>(MinMessageLength) && length <= input.size()) {
                CopyWhole(input.first(length));
                input = input.subspan(length);
                deliver(delivered_);
                continue;
            }
        }
        switch (Frame(input, queued)) {
        case Framed::Message: deliver(delivered_); break;
        case Framed::More: break;
        case Framed::Done: return true;
        case Framed::OutOfStep: return false;
        }
    }
    return true;
}

} // namespace k7
