// A text value of at most 255 bytes. Every assignment or concatenation that
// would grow past 255 bytes keeps the first 255 and drops the rest, the way
// every line, name, field and colour sequence of these programs behaves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tx {

class ShortString {
 public:
  static constexpr std::size_t kCapacity = 255;

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view s) { assign(s); }  // NOLINT: implicit by design
  constexpr ShortString(const char* s) : ShortString(std::string_view(s)) {}
  ShortString(const std::string& s) : ShortString(std::string_view(s)) {}  // NOLINT

  constexpr std::size_t size() const { return len_; }
  constexpr bool empty() const { return len_ == 0; }
  constexpr const char* data() const { return data_; }
  constexpr std::string_view view() const { return {data_, len_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT

  // Byte at 1-based position pos (1 <= pos <= size()).
  constexpr char at1(std::size_t pos) const { return data_[pos - 1]; }

  constexpr void assign(std::string_view s) {
    len_ = static_cast<std::uint8_t>(std::min(s.size(), kCapacity));
    std::copy_n(s.data(), len_, data_);
  }

  constexpr ShortString& append(std::string_view s) {
    const std::size_t n = std::min(s.size(), kCapacity - len_);
    std::copy_n(s.data(), n, data_ + len_);
    len_ = static_cast<std::uint8_t>(len_ + n);
    return *this;
  }
  constexpr ShortString& operator+=(std::string_view s) { return append(s); }
  constexpr ShortString& operator+=(char c) { return append(std::string_view(&c, 1)); }

  // Inserts s so that its first byte lands at 1-based position pos; a position
  // beyond the end appends. The result is cut at 255 bytes.
  constexpr void insert1(std::size_t pos, std::string_view s) {
    const std::size_t at = std::min(pos == 0 ? 0 : pos - 1, static_cast<std::size_t>(len_));
    const std::size_t n = std::min(s.size(), kCapacity - at);
    const std::size_t kept_tail = std::min(len_ - at, kCapacity - at - n);
    std::copy_backward(data_ + at, data_ + at + kept_tail, data_ + at + n + kept_tail);
    std::copy_n(s.data(), n, data_ + at);
    len_ = static_cast<std::uint8_t>(at + n + kept_tail);
  }

  // Removes count bytes starting at 1-based position pos.
  constexpr void erase1(std::size_t pos, std::size_t count) {
    if (pos == 0 || pos > len_) return;
    const std::size_t at = pos - 1;
    count = std::min(count, len_ - at);
    std::copy(data_ + at + count, data_ + len_, data_ + at);
    len_ = static_cast<std::uint8_t>(len_ - count);
  }

  constexpr void resize_down(std::size_t n) {
    if (n < len_) len_ = static_cast<std::uint8_t>(n);
  }

  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }
  friend constexpr bool operator==(const ShortString& a, std::string_view b) {
    return a.view() == b;
  }

 private:
  std::uint8_t len_ = 0;
  char data_[kCapacity] = {};
};

constexpr ShortString operator+(ShortString a, std::string_view b) { return a.append(b); }
constexpr ShortString operator+(ShortString a, char c) { return a += c; }

}  // namespace tx
