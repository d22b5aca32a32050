#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvada {

// A byte string with a declared capacity (0 to 255). Storing a longer value
// keeps only its first `capacity` bytes. Ordering is by unsigned byte value;
// of two strings where one is a prefix of the other, the shorter is smaller.
class ShortString {
 public:
  static constexpr int kMaxCapacity = 255;

  explicit ShortString(int capacity = kMaxCapacity);
  ShortString(int capacity, std::string_view value);
  ShortString(const ShortString&) = default;
  // Keeps this string's capacity: the value is cut to it.
  ShortString& operator=(const ShortString& other);
  ShortString& operator=(std::string_view value);

  void Assign(std::string_view value);

  int capacity() const { return capacity_; }
  int length() const { return static_cast<int>(value_.size()); }
  bool empty() const { return value_.empty(); }
  std::string_view view() const { return value_; }
  const std::string& str() const { return value_; }
  std::string& mutable_str() { return value_; }

  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.value_ == b.value_;
  }
  friend std::strong_ordering operator<=>(const ShortString& a,
                                          const ShortString& b);

 private:
  std::string value_;
  int capacity_;
};

// Unsigned byte order with the shorter prefix first.
std::strong_ordering CompareBytes(std::string_view a, std::string_view b);

}  // namespace korvada
