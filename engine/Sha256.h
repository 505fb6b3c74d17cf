#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// A plain SHA-256 (FIPS 180-4). The development server keeps account secrets out of its
// database with it (SHA-256(salt || secret)); the voice tokens are signed with its HMAC.
class Sha256 {
  public:
    Sha256();
    void Update(std::span<const std::uint8_t> data);
    void Update(std::string_view text);
    std::array<std::uint8_t, 32> Final();

    static std::array<std::uint8_t, 32> Hash(std::span<const std::uint8_t> data);

  private:
    void Block(const std::uint8_t* p);
    std::array<std::uint32_t, 8> h_;
    std::array<std::uint8_t, 64> buf_{};
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
};

// HMAC-SHA256 (RFC 2104): what the voice tokens and the advertisement callbacks
// are signed with.
std::array<std::uint8_t, 32> HmacSha256(std::string_view key, std::string_view message);

std::string ToHex(std::span<const std::uint8_t> bytes);

// Equal length and equal bytes, in time that depends only on the length.
bool ConstantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace engine
