#include "link/Framing.h"

#include <algorithm>
#include <utility>

namespace k7 {

bool StreamFramer::Feed(std::span<const uint8_t> bytes, const Deliver& deliver)
{
    if (outOfStep_ || closed_) return !outOfStep_;
    if (feeding_) {
        waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
        return true;
    }
    feeding_ = true;
    struct FeedingEnds {
        bool& Feeding;
        ~FeedingEnds() { Feeding = false; }
    } ends{feeding_};
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    size_t pos = 0;
    std::vector<uint8_t>& buffer = current_.Bytes();
    while (!closed_) {
        if (pos == input.size()) {
            // What arrived while the last message was handled follows.
            if (waiting_.empty()) break;
            input = std::exchange(waiting_, {});
            pos = 0;
        }
        if (length_ == 0) {
            // Gathering the first 10 bytes.
            const size_t take = std::min(input.size() - pos, static_cast<size_t>(MinMessageLength) - buffer.size());
            buffer.insert(buffer.end(), input.begin() + static_cast<ptrdiff_t>(pos),
                          input.begin() + static_cast<ptrdiff_t>(pos + take));
            pos += take;
            if (buffer.size() < static_cast<size_t>(MinMessageLength)) continue;
            length_ = static_cast<size_t>(buffer[0] | buffer[1] << 8);
            if (length_ < static_cast<size_t>(MinMessageLength)) {
                outOfStep_ = true;
                buffer.clear();
                waiting_.clear();
                length_ = 0;
                return false;
            }
            buffer.reserve(length_);
        } else {
            const size_t take = std::min(input.size() - pos, length_ - buffer.size());
            buffer.insert(buffer.end(), input.begin() + static_cast<ptrdiff_t>(pos),
                          input.begin() + static_cast<ptrdiff_t>(pos + take));
            pos += take;
        }
        if (buffer.size() == length_) {
            length_ = 0;
            // The message leaves the framer before it is handled, so that a
            // handler that throws or feeds more cannot disturb it.
            NetMessage complete = std::exchange(current_, NetMessage{});
            deliver(complete);
        }
    }
    return true;
}

void StreamFramer::Close()
{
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
