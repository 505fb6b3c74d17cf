/*
 * Computes SHA-256 digests over input fed in pieces, and builds HMAC, hex output and digest
 * comparison around them. Update gathers bytes in a 64-byte buffer and passes each full one to
 * Block, which folds it into the running state h_. Final pushes the padding through the same
 * Update path and then reads h_ out. An object serves one message: construct, Update as often as
 * needed, Final once, because Final doesn't reset the state.
 */
#include "engine/Sha256.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr std::array<std::uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31: with 0, the left shift would be by 32, which is undefined for a 32-bit value.
// Rotr(1, 1) gives 0x80000000.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

}  // namespace

Sha256::Sha256()
    : h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

// Reads exactly 64 bytes from p with no length check, so the caller must supply a full block.
// Words are assembled big-endian by shifts, which gives the same result on any host byte order.
void Sha256::Block(const std::uint8_t* p) {
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i) {
        w[static_cast<std::size_t>(i)] =
            (std::uint32_t{p[i * 4]} << 24) | (std::uint32_t{p[i * 4 + 1]} << 16) |
            (std::uint32_t{p[i * 4 + 2]} << 8) | std::uint32_t{p[i * 4 + 3]};
    }
    // Stretches the 16 message words to 64; each new word needs the ones 2, 7, 15 and 16 places
    // back, so the order must be ascending. Sums wrap modulo 2^32 by design.
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6],
                  h = h_[7];
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t S1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + S1 + ch + K[i] + w[i];
        const std::uint32_t S0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = S0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The round result is added to the previous state rather than replacing it, which chains each
    // block to all those before it.
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    h_[5] += f;
    h_[6] += g;
    h_[7] += h;
}

void Sha256::Update(std::span<const std::uint8_t> data) {
    total_ += data.size();
    std::size_t i = 0;
    while (i < data.size()) {
        // Takes what fits in the buffer. With used_ at 60 and 10 bytes given, 4 complete the block
        // and run Block, then 6 start the next one.
        const std::size_t take = std::min(data.size() - i, buf_.size() - used_);
        std::memcpy(buf_.data() + used_, data.data() + i, take);
        used_ += take;
        i += take;
        if (used_ == buf_.size()) {
            Block(buf_.data());
            used_ = 0;
        }
    }
}

void Sha256::Update(std::string_view text) {
    Update(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                         text.size()));
}

std::array<std::uint8_t, 32> Sha256::Final() {
    // Read before padding, because the Update calls below also add to total_.
    const std::uint64_t bits = total_ * 8;
    const std::uint8_t one = 0x80;
    Update(std::span<const std::uint8_t>(&one, 1));
    // Zeros run up to byte 56, leaving 8 for the length. A 3-byte message gets 52 of them; a
    // 60-byte one fills its block with 3 and needs 56 more in a second block.
    const std::uint8_t zero = 0;
    while (used_ != 56) Update(std::span<const std::uint8_t>(&zero, 1));
    std::array<std::uint8_t, 8> len{};
    for (int i = 0; i < 8; ++i)
        len[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    // These 8 bytes fill the block exactly, so Block runs here and h_ is final before it is read.
    Update(len);
    std::array<std::uint8_t, 32> out{};
    for (std::size_t i = 0; i < 8; ++i) {
        out[i * 4] = static_cast<std::uint8_t>(h_[i] >> 24);
        out[i * 4 + 1] = static_cast<std::uint8_t>(h_[i] >> 16);
        out[i * 4 + 2] = static_cast<std::uint8_t>(h_[i] >> 8);
        out[i * 4 + 3] = static_cast<std::uint8_t>(h_[i]);
    }
    return out;
}

std::array<std::uint8_t, 32> Sha256::Hash(std::span<const std::uint8_t> data) {
    Sha256 s;
    s.Update(data);
    return s.Final();
}

std::array<std::uint8_t, 32> HmacSha256(std::string_view key, std::string_view message) {
    std::array<std::uint8_t, 64> block{};
    // A key over 64 bytes is replaced by its 32-byte digest; one of exactly 64 is used as it is.
    // Shorter keys keep the zeros already in block.
    if (key.size() > block.size()) {
        Sha256 h;
        h.Update(key);
        const auto d = h.Final();
        std::copy(d.begin(), d.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::array<std::uint8_t, 64> pad{};
    for (std::size_t i = 0; i < pad.size(); ++i) pad[i] = block[i] ^ 0x36;
    Sha256 inner;
    inner.Update(pad);
    inner.Update(message);
    const auto innerHash = inner.Final();
    for (std::size_t i = 0; i < pad.size(); ++i) pad[i] = block[i] ^ 0x5c;
    Sha256 outer;
    outer.Update(pad);
    outer.Update(innerHash);
    return outer.Final();
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

// Differences are gathered in diff with no early exit, so the position of a mismatch doesn't
// change the work done. Two empty spans compare equal.
bool ConstantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) return false;
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace engine
