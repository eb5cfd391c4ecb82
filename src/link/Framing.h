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
#include <functional>
#include <span>
#include <vector>

#include "link/NetMessage.h"

namespace k7 {

class StreamFramer {
public:
    using Deliver = std::function<void(NetMessage&)>;

    // Feeds the bytes in order; calls `deliver` for each complete message, in
    // order. The message passed belongs to this call (a handler that keeps it
    // copies it). Returns false when the stream is out of step (a length below
    // 10); the bytes after the bad header are not looked at. Called again from
    // inside `deliver`, it queues the bytes and returns true: the outer call
    // frames them.
    bool Feed(std::span<const uint8_t> bytes, const Deliver& deliver);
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
    NetMessage current_;
    size_t length_ = 0; // 0 while the first 10 bytes are still being gathered
    bool outOfStep_ = false;
    bool closed_ = false;
    bool feeding_ = false;
    // Bytes fed while a message was being delivered, not framed yet.
    std::vector<uint8_t> waiting_;
};

} // namespace k7
