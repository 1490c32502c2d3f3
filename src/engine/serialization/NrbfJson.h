// Any parsed MS-NRBF document as JSON, for people and tools: a class becomes an object of its
// members plus "__class__" with the class name, generic lists and dictionaries are unwrapped (a
// list to its first _size items, a string-keyed dictionary to an object), arrays of any rank to
// flat item arrays (jagged arrays nest), nulls are null. Decimal and Char are text, DateTime its raw
// 64 bits, TimeSpan its ticks, Single the float's exact value. A cycle prints as "<cycle>"; past 200 levels
// or a million values (or 64 MiB of text) the output says "<too deep>" or "<truncated>".
#pragma once

#include "engine/serialization/NrbfDocument.h"

#include <nlohmann/json.hpp>

namespace tilvo::engine {

class NrbfJson {
public:
    static nlohmann::ordered_json FromDocument(const NrbfDocument& document);
};

}  // namespace tilvo::engine
