/*
 * Works out the list capacity and hash table size that the header's templates write, and writes
 * the one comparer object that a stream's dictionaries share. Both sizes replay growth from empty,
 * so they depend on the count alone.
 */
#include "engine/serialization/NrbfRecordWriter.h"

#include <array>
#include <bit>

namespace tilvo::engine {

namespace {

bool IsPrime(std::int64_t n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (std::int64_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) return false;
    }
    return true;
}

// The platform sizes hash tables from this table of primes (and searches beyond it).
std::int64_t NextTableSize(std::int64_t atLeast) {
    static constexpr std::array<std::int64_t, 24> Primes{3,   7,   11,  17,  23,  29,  37,  47,  59,  71,  89,  107,
                                                         131, 163, 197, 239, 293, 353, 431, 521, 631, 761, 919, 1103};
    for (const auto prime : Primes) {
        if (prime >= atLeast) return prime;
    }
    // Past the table only odd numbers are tried: 1104 starts at 1105, and 1109 is the first prime
    // reached.
    for (std::int64_t n = atLeast | 1;; n += 2) {
        if (IsPrime(n)) return n;
    }
}

}  // namespace

std::int32_t NrbfRecordWriter::ListCapacity(std::size_t count) {
    if (count == 0) return 0;
    // Doubling with a floor of 4: 3 items give 4, 5 items give 8.
    return static_cast<std::int32_t>(std::max<std::size_t>(4, std::bit_ceil(count)));
}

std::int32_t NrbfRecordWriter::HashSize(std::size_t count) {
    if (count == 0) return 0;
    // Each growth takes the first table size at or above twice the last, so 10 entries pass
    // through 3 and 7 and end at 17.
    std::int64_t size = NextTableSize(0);
    while (size < static_cast<std::int64_t>(count)) size = NextTableSize(2 * size);
    return static_cast<std::int32_t>(size);
}

void NrbfRecordWriter::WriteComparer(NrbfRecordWriter& writer, const void*, std::int32_t id) {
    const std::string name = NrbfTypeNames::StringComparer();
    if (writer.ReuseMetadata(name, id)) return;
    writer._out.Kind(Kind::SystemClassWithMembersAndTypes);
    writer._out.Int32(id);
    writer._out.String(name);
    writer._out.Int32(0);  // no members, hence no member types
}

}  // namespace tilvo::engine
