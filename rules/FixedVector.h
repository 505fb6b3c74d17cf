#pragma once

// A vector with its room inside the object: what a step produces is bounded
// by the ten seats of a table, so a step never needs the heap. A server plays
// hundreds of thousands of steps a second and a malloc per event would cost
// more than the rules themselves.
//
// Only the elements in use are constructed and copied, so an empty list of a
// large capacity is as cheap to make and to return as an empty std::vector.
// The capacity of every list in rules/ is sized from the largest step the
// rules can produce; a push beyond it is dropped rather than written past the
// end (never reached by the rules; `full()` tells a caller that cares): an
// element emplaced into a full vector lands in one spare slot past the end,
// which is never counted.

#include <cstddef>
#include <initializer_list>
#include <new>
#include <type_traits>

namespace rules {

template <typename T, std::size_t N>
class FixedVector {
    static_assert(std::is_trivially_destructible_v<T>, "elements are never destroyed one by one");
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied as plain bytes");

  public:
    using value_type = T;
    using size_type = std::size_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;

    FixedVector() {}
    FixedVector(std::initializer_list<T> items) {
        for (const T& t : items) push_back(t);
    }
    FixedVector(const FixedVector& o) { CopyFrom(o); }
    FixedVector& operator=(const FixedVector& o) {
        if (this != &o) CopyFrom(o);
        return *this;
    }

    static constexpr size_type capacity() { return N; }
    size_type size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == N; }

    T* data() { return store_.items; }
    const T* data() const { return store_.items; }
    iterator begin() { return store_.items; }
    iterator end() { return store_.items + size_; }
    const_iterator begin() const { return store_.items; }
    const_iterator end() const { return store_.items + size_; }

    T& operator[](size_type i) { return store_.items[i]; }
    const T& operator[](size_type i) const { return store_.items[i]; }
    T& front() { return store_.items[0]; }
    const T& front() const { return store_.items[0]; }
    T& back() { return store_.items[size_ - 1]; }
    const T& back() const { return store_.items[size_ - 1]; }

    void push_back(const T& t) {
        if (size_ < N) ::new (static_cast<void*>(store_.items + size_++)) T(t);
    }
    // Builds the element where it stays and returns it, to be filled in
    // place: a finished element copied in would be read back in wider pieces
    // than it was written in, which the processor makes wait.
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        T* at = store_.items + (size_ < N ? size_++ : N);
        return *::new (static_cast<void*>(at)) T{static_cast<Args&&>(args)...};
    }
    void pop_back() {
        if (size_ > 0) --size_;
    }
    void clear() { size_ = 0; }

    // New elements are value-initialised, as std::vector does; at most N.
    void resize(size_type n) {
        if (n > N) n = N;
        while (size_ < n) ::new (static_cast<void*>(store_.items + size_++)) T();
        size_ = n;
    }

    // Takes in the elements a caller has built in place from end() onwards
    // (the room is there, unconstructed): the vector now holds the first n.
    // A loop that builds every candidate and keeps only some then needs no
    // branch per candidate. At most N.
    void adopt_built(size_type n) { size_ = n < N ? n : N; }

    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        T* out = begin() + (first - begin());
        const T* in = last;
        for (; in != end(); ++in, ++out) *out = *in;
        size_ = static_cast<size_type>(out - begin());
        return begin() + (first - begin());
    }

    friend bool operator==(const FixedVector& a, const FixedVector& b) {
        if (a.size_ != b.size_) return false;
        for (size_type i = 0; i < a.size_; ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

  private:
    void CopyFrom(const FixedVector& o) {
        size_ = o.size_;
        for (size_type i = 0; i < size_; ++i)
            ::new (static_cast<void*>(store_.items + i)) T(o.store_.items[i]);
    }

    // A union leaves the elements unconstructed until they are pushed.
    union Store {
        Store() {}
        T items[N + 1];  // the last one is the spare slot
    } store_;
    size_type size_ = 0;
};

// std::erase for the fixed vector.
template <typename T, std::size_t N, typename U>
std::size_t erase(FixedVector<T, N>& v, const U& value) {
    T* out = v.begin();
    for (const T& t : v)
        if (!(t == value)) *out++ = t;
    const auto removed = static_cast<std::size_t>(v.end() - out);
    v.erase(out, v.end());
    return removed;
}

}  // namespace rules
