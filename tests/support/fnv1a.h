// fnv1a.h: FNV-1a, the tests' checksum of bytes: it pins an image, a file,
// a mesh's text or a render in one number.
//
//     EXPECT_EQ(ormel_test::fnv1a(bytes), 0x6a839e59cef74181ull);   // any bytes or chars
//     ormel_test::Fnv1a hash;
//     for (std::int16_t s : samples) hash.addSample(s);             // low byte first
//     EXPECT_EQ(hash.value(), 0x474469e5d33aa414ull);
//     EXPECT_EQ(ormel_test::fnv1a32(redChannel), 2812772805u);       // the 32-bit hash
#pragma once

#include <cstddef>
#include <cstdint>

namespace ormel_test {

// The 64-bit offset basis and prime of FNV-1a.
inline constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;
// The basis the pins of the sound renders and of the content meshes were
// made with: the standard one without its last digit. Any basis hashes as
// well; another would only change every pin made with this one.
inline constexpr std::uint64_t kFnvShortBasis = 1469598103934665603ull;

class Fnv1a {
 public:
  explicit constexpr Fnv1a(std::uint64_t basis = kFnvBasis) : hash_(basis) {}

  void add(const void* bytes, std::size_t size) {
    const auto* byte = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ byte[i]) * kFnvPrime;
  }
  // A 16-bit sample as a WAV file holds it: low byte first.
  void addSample(std::int16_t sample) {
    const auto bits = static_cast<std::uint16_t>(sample);
    const unsigned char bytes[2] = {static_cast<unsigned char>(bits & 0xFF), static_cast<unsigned char>(bits >> 8)};
    add(bytes, 2);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_;
};

// The hash of a contiguous run of bytes or chars: a std::string, a
// std::vector<unsigned char> and the like.
template <class Bytes>
std::uint64_t fnv1a(const Bytes& bytes, std::uint64_t basis = kFnvBasis) {
  static_assert(sizeof(*bytes.data()) == 1, "fnv1a hashes bytes");
  Fnv1a hash(basis);
  hash.add(bytes.data(), bytes.size());
  return hash.value();
}

// The 32-bit FNV-1a of a contiguous run of bytes.
template <class Bytes>
std::uint32_t fnv1a32(const Bytes& bytes) {
  static_assert(sizeof(*bytes.data()) == 1, "fnv1a32 hashes bytes");
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < bytes.size(); ++i) hash = (hash ^ static_cast<unsigned char>(bytes.data()[i])) * 16777619u;
  return hash;
}

}  // namespace ormel_test
