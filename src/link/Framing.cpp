/*
 * Holds the framer's non-template steps. Begin refuses input while the stream is closed or out of
 * step, and queues bytes fed from inside a delivery. Frame gathers a message that is split across
 * reads, and splices in the queued bytes once the input runs out. Close ends the stream and Reset
 * restarts it. Feed calls Begin once, then calls Frame whenever a whole message does not lie in
 * its input.
 */
#include "link/Framing.h"

#include <algorithm>
#include <utility>

namespace k7 {

bool StreamFramer::Begin(std::span<const uint8_t> bytes)
{
    if (outOfStep_ || closed_) return false;
    if (feeding_) {
        // Feed still returns true here, because the stream is not out of step.
        waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
        return false;
    }
    feeding_ = true;
    return true;
}

StreamFramer::Framed StreamFramer::Frame(std::span<const uint8_t>& input, std::vector<uint8_t>& queued)
{
    if (input.empty()) {
        // What arrived while the last message was handled follows.
        if (waiting_.empty()) return Framed::Done;
        // The swap moves the waiting bytes into queued, so input can point at them while nested
        // feeds fill waiting_ again.
        queued.swap(waiting_);
        waiting_.clear();
        input = queued;
        return Framed::More;
    }
    std::vector<uint8_t>& buffer = current_.Bytes();
    if (length_ == 0) {
        // Gathering the first 10 bytes.
        const size_t take = std::min(input.size(), static_cast<size_t>(MinMessageLength) - buffer.size());
        buffer.insert(buffer.end(), input.begin(), input.begin() + static_cast<ptrdiff_t>(take));
        input = input.subspan(take);
        if (buffer.size() < static_cast<size_t>(MinMessageLength)) return Framed::More;
        // The length is little-endian: bytes 0x2C, 0x01 give 300.
        length_ = static_cast<size_t>(buffer[0] | buffer[1] << 8);
        if (length_ < static_cast<size_t>(MinMessageLength)) {
            // This stays set until Reset, so Begin refuses every later feed.
            outOfStep_ = true;
            buffer.clear();
            waiting_.clear();
            length_ = 0;
            return Framed::OutOfStep;
        }
        buffer.reserve(length_);
    } else {
        const size_t take = std::min(input.size(), length_ - buffer.size());
        buffer.insert(buffer.end(), input.begin(), input.begin() + static_cast<ptrdiff_t>(take));
        input = input.subspan(take);
    }
    if (buffer.size() < length_) return Framed::More;
    length_ = 0;
    // The message leaves the gathering buffer before it is handled, so that a
    // handler that throws or feeds more cannot disturb it.
    delivered_.Bytes().swap(buffer);
    // The swap leaves current_ holding delivered_'s old bytes, so they are cleared and InProgress
    // turns false.
    buffer.clear();
    return Framed::Message;
}

void StreamFramer::Close()
{
    // This also stops Feed's loop once the current delivery returns.
    closed_ = true;
    current_.Bytes().clear();
    waiting_.clear();
    length_ = 0;
}

void StreamFramer::Reset()
{
    current_.Bytes().clear();
    waiting_.clear();
    length_ = 0;
    outOfStep_ = false;
    closed_ = false;
}

} // namespace k7
