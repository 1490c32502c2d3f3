// The generic MS-NRBF record layer: parses any stream of the format's object records into an
// NrbfDocument. Every length and count is checked against the bytes that remain, inline nesting
// is bounded, and a damaged or hostile stream ends in a failure that says what and where.
// Method-call and method-return records (remoting messages) are not accepted.
#pragma once

#include "engine/serialization/NrbfDocument.h"
#include "engine/serialization/Outcome.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tilvo::engine {

struct NrbfLimits {
    std::size_t maxDepth = 64;          // records nested inline inside member values
    std::size_t maxItems = 1u << 20;    // array items of the whole stream (null runs cost no bytes)
};

class NrbfReader {
public:
    static Outcome<NrbfDocument> Parse(std::span<const std::uint8_t> bytes, const NrbfLimits& limits = {});

private:
    class Parser;
};

}  // namespace tilvo::engine
