#include "link/Framing.h"

#include <algorithm>

namespace k7 {

bool StreamFramer::Feed(std::span<const uint8_t> bytes, const Deliver& deliver)
{
    if (outOfStep_) return false;
    std::vector<uint8_t>& buffer = current_.Bytes();
    size_t pos = 0;
    while (pos < bytes.size()) {
        if (length_ == 0) {
            // Gathering the first 10 bytes.
            const size_t take = std::min(bytes.size() - pos, static_cast<size_t>(MinMessageLength) - buffer.size());
            buffer.insert(buffer.end(), bytes.begin() + pos, bytes.begin() + pos + take);
            pos += take;
            if (buffer.size() < static_cast<size_t>(MinMessageLength)) break;
            length_ = static_cast<size_t>(buffer[0] | buffer[1] << 8);
            if (length_ < static_cast<size_t>(MinMessageLength)) {
                outOfStep_ = true;
                buffer.clear();
                length_ = 0;
                return false;
            }
            buffer.reserve(length_);
        } else {
            const size_t take = std::min(bytes.size() - pos, length_ - buffer.size());
            buffer.insert(buffer.end(), bytes.begin() + pos, bytes.begin() + pos + take);
            pos += take;
        }
        if (buffer.size() == length_) {
            length_ = 0;
            deliver(current_);
            buffer.clear();
        }
    }
    return true;
}

void StreamFramer::Reset()
{
    current_.Bytes().clear();
    length_ = 0;
    outOfStep_ = false;
}

} // namespace k7
