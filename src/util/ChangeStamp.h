// A number that is renewed whenever what it is kept with may have changed.
// Every stamp comes from one counter, so two equal stamps mean the same state
// of the same object: the undo history compares stamps to pass over what no
// edit touched without comparing its contents.
#pragma once
#include <atomic>
#include <cstdint>

namespace k7 {

class ChangeStamp {
public:
    ChangeStamp() : value_(Next()) {}
    // A copy is another object, with a stamp of its own.
    ChangeStamp(const ChangeStamp& /*other*/) : value_(Next()) {}
    ChangeStamp& operator=(const ChangeStamp& /*other*/)
    {
        Renew();
        return *this;
    }
    // Never part of comparing what it stamps.
    bool operator==(const ChangeStamp& /*other*/) const { return true; }

    void Renew() { value_ = Next(); }
    uint64_t Value() const { return value_; }

private:
    static uint64_t Next()
    {
        static std::atomic<uint64_t> counter{1};
        return counter.fetch_add(1, std::memory_order_relaxed);
    }
    uint64_t value_;
};

} // namespace k7
