#pragma once
// The plain order of index keys: byte by byte up to the first byte where two keys differ, or up
// to a zero byte both share (what follows it does not count). Index searches, insertions and
// builds compare keys this way millions of times, so it reads eight bytes at a time.

#include <bit>
#include <cstdint>
#include <cstring>

// <0, 0 or >0: the difference of the first differing bytes, 0 when the keys agree over `length`
// bytes or up to a shared zero byte.
inline int XbPlainKeyCompare(const uint8_t* a, const uint8_t* b, int length) noexcept
{
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= length; i += 8) {
            uint64_t x;
            uint64_t y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            const uint64_t differ = x ^ y;
            // The lowest bit set marks the first zero byte of x (bits above it may be false).
            const uint64_t zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
            if ((differ | zero) != 0) {
                const int first = differ != 0 ? std::countr_zero(differ) >> 3 : 8;
                const int stop = zero != 0 ? std::countr_zero(zero) >> 3 : 8;
                // A zero in a against another byte in b is a difference too.
                return first <= stop ? static_cast<int>(a[i + first]) - static_cast<int>(b[i + first]) : 0;
            }
        }
    }
    for (; i < length; ++i) {
        if (a[i] != b[i])
            return static_cast<int>(a[i]) - static_cast<int>(b[i]);
        if (a[i] == 0)
            break;
    }
    return 0;
}

// Four bytes of a key from byte `from` on, first byte highest, as the plain order reads them:
// bytes past the key's first zero byte count as zero. For two keys whose first `from` bytes
// agree, different numbers order the keys as XbPlainKeyCompare does.
inline uint32_t XbPlainKeyPrefix(const uint8_t* key, int length, int from) noexcept
{
    bool stopped = false;
    for (int i = 0; i < from && i < length; ++i)
        stopped = stopped || key[i] == 0;
    uint32_t prefix = 0;
    for (int i = from; i < from + 4; ++i) {
        uint32_t value = 0;
        if (i < length && !stopped) {
            value = key[i];
            stopped = value == 0;
        }
        prefix = prefix << 8 | value;
    }
    return prefix;
}

// The first eight bytes of a key (fewer for a shorter key, the rest zero), first byte highest,
// with the bytes past the key's first zero byte as zero: two keys whose numbers differ sort as
// the numbers do under XbPlainKeyCompare; equal numbers say nothing when the keys are longer.
inline uint64_t XbPlainKeyPrefix64(const uint8_t* key, int length) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t bytes = 0;
        if (length >= 8)
            std::memcpy(&bytes, key, 8);
        else
            std::memcpy(&bytes, key, static_cast<size_t>(length));
        const uint64_t zero = (bytes - 0x0101010101010101ull) & ~bytes & 0x8080808080808080ull;
        if (zero != 0) {
            const int kept = std::countr_zero(zero) >> 3;
            bytes &= kept == 0 ? 0 : ~uint64_t{0} >> (64 - 8 * kept);
        }
        return __builtin_bswap64(bytes);
    } else {
        uint64_t prefix = 0;
        bool stopped = false;
        for (int i = 0; i < 8; ++i) {
            const uint8_t byte = i < length ? key[i] : 0;
            prefix = prefix << 8 | (stopped ? 0u : byte);
            stopped = stopped || byte == 0;
        }
        return prefix;
    }
}
