// Little-endian byte output of the MS-NRBF writer; no promise beyond NrbfRecordWriter.h.
#pragma once

#include "engine/serialization/internal/NrbfRecordKind.h"

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tilvo::engine::nrbf_detail {

// Appends to one buffer and does not check that records follow in a valid order; that is up to the
// caller.
class NrbfEncoder {
public:
    NrbfEncoder() { _bytes.reserve(16 * 1024); }

    void Byte(std::uint8_t value) { _bytes.push_back(value); }
    void Kind(RecordKind kind) { _bytes.push_back(static_cast<std::uint8_t>(kind)); }
    void Bool(bool value) { _bytes.push_back(value ? 1 : 0); }
    // Going through the unsigned type keeps the bit pattern, so -1 becomes FF FF FF FF.
    void Int32(std::int32_t value) { Little(static_cast<std::uint32_t>(value), 4); }
    void Int64(std::int64_t value) { Little(static_cast<std::uint64_t>(value), 8); }
    void Single(float value) { Little(std::bit_cast<std::uint32_t>(value), 4); }
    void String(std::string_view text) {  // length-prefixed, 7 bits per length byte
        auto length = static_cast<std::uint32_t>(text.size());
        // The top bit says that another length byte follows: 300 is written as AC 02, low seven
        // bits first.
        while (length >= 0x80) {
            _bytes.push_back(static_cast<std::uint8_t>(length | 0x80));
            length >>= 7;
        }
        _bytes.push_back(static_cast<std::uint8_t>(length));
        _bytes.insert(_bytes.end(), text.begin(), text.end());
    }
    void Nulls(std::int32_t count) {  // the most compact null record for a run
        // A list that fills its capacity asks for 0 nulls and gets no record.
        if (count <= 0) return;
        if (count == 1) {
            Kind(RecordKind::ObjectNull);
        } else if (count < 256) {
            // This form stores the count in one byte, so it ends at 255.
            Kind(RecordKind::ObjectNullMultiple256);
            Byte(static_cast<std::uint8_t>(count));
        } else {
            Kind(RecordKind::ObjectNullMultiple);
            Int32(count);
        }
    }
    // Moves the buffer out, so it belongs at the end of the stream.
    std::vector<std::uint8_t> Take() { return std::move(_bytes); }

private:
    void Little(std::uint64_t value, int size) {
        // Lowest byte first: 258 in four bytes is 02 01 00 00.
        for (int i = 0; i < size; ++i) _bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    std::vector<std::uint8_t> _bytes;
};

}  // namespace tilvo::engine::nrbf_detail
