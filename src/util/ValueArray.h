// A byte array that can be a view of memory owned elsewhere (a mapped show file),
// kept alive by a shared owner, until a change needs its own copy (copy on write).
// It reads like Bytes (size, operator[], data, iteration, comparison); every
// non-const access makes the copy first, so a view is never written through.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "util/ByteIO.h"

namespace k7 {

class ValueArray {
public:
    using value_type = uint8_t;
    using size_type = size_t;
    using iterator = uint8_t*;
    using const_iterator = const uint8_t*;

    ValueArray() = default;
    ValueArray(Bytes bytes) : own_(std::move(bytes)) {}
    ValueArray(std::initializer_list<uint8_t> list) : own_(list) {}
    ValueArray(size_t n, uint8_t value) : own_(n, value) {}
    // A view of bytes that stay valid and unchanged while `owner` lives.
    static ValueArray View(std::span<const uint8_t> bytes, std::shared_ptr<const void> owner)
    {
        ValueArray a;
        a.view_ = bytes;
        a.owner_ = std::move(owner);
        a.viewing_ = true;
        return a;
    }
    bool IsView() const { return viewing_; }

    ValueArray(const ValueArray&) = default;
    ValueArray& operator=(const ValueArray&) = default;
    // The array moved from is left empty, never a view without its owner.
    ValueArray(ValueArray&& other) noexcept
        : own_(std::move(other.own_)), view_(other.view_), owner_(std::move(other.owner_)), viewing_(other.viewing_)
    {
        other.Drop();
        other.own_.clear();
    }
    ValueArray& operator=(ValueArray&& other) noexcept
    {
        if (this != &other) {
            own_ = std::move(other.own_);
            view_ = other.view_;
            owner_ = std::move(other.owner_);
            viewing_ = other.viewing_;
            other.Drop();
            other.own_.clear();
        }
        return *this;
    }

    size_t size() const { return viewing_ ? view_.size() : own_.size(); }
    bool empty() const { return size() == 0; }
    const uint8_t* data() const { return viewing_ ? view_.data() : own_.data(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const uint8_t& operator[](size_t k) const { return data()[k]; }
    const uint8_t& front() const { return data()[0]; }
    const uint8_t& back() const { return data()[size() - 1]; }
    operator std::span<const uint8_t>() const { return {data(), size()}; }
    // A copy as Bytes, for code that keeps values as such.
    operator Bytes() const { return Bytes(begin(), end()); }

    // The own copy as Bytes, for changes that Bytes offers and this class does not.
    Bytes& Owned() { return Own(); }
    uint8_t* data() { return Own().data(); }
    iterator begin() { return Own().data(); }
    iterator end() { return Own().data() + own_.size(); }
    uint8_t& operator[](size_t k) { return Own()[k]; }
    uint8_t& front() { return Own().front(); }
    uint8_t& back() { return Own().back(); }

    ValueArray& operator=(Bytes bytes)
    {
        Drop();
        own_ = std::move(bytes);
        return *this;
    }
    ValueArray& operator=(std::initializer_list<uint8_t> list) { return *this = Bytes(list); }
    void assign(size_t n, uint8_t value) { *this = Bytes(n, value); }
    template <class It>
    void assign(It first, It last)
    {
        *this = Bytes(first, last);
    }
    void push_back(uint8_t v) { Own().push_back(v); }
    void reserve(size_t n) { Own().reserve(n); }
    void resize(size_t n, uint8_t value = 0) { Own().resize(n, value); }
    void clear() { *this = Bytes(); }

    friend bool operator==(const ValueArray& a, const ValueArray& b) { return Same(a, b); }
    friend bool operator==(const ValueArray& a, const Bytes& b) { return Same(a, b); }

private:
    static bool Same(std::span<const uint8_t> a, std::span<const uint8_t> b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    // The own copy, made from the view on the first change.
    Bytes& Own()
    {
        if (viewing_) {
            Bytes copy(view_.begin(), view_.end());
            Drop();
            own_ = std::move(copy);
        }
        return own_;
    }
    void Drop()
    {
        view_ = {};
        owner_.reset();
        viewing_ = false;
    }

    Bytes own_;
    std::span<const uint8_t> view_;
    std::shared_ptr<const void> owner_;
    bool viewing_ = false;
};

} // namespace k7
