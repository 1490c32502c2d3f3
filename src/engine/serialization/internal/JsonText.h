// Text pieces of the JSON writer and the number conversions of the reader; no promise beyond Json.h.
#pragma once

#include "engine/serialization/Outcome.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tilvo::engine::json_detail {

void AppendString(std::string& out, std::string_view text);  // quoted, escaped; bad UTF-8 becomes U+FFFD
void AppendInteger(std::string& out, std::int64_t value);
void AppendFloat(std::string& out, float value);             // shortest text that reads back the same float
std::optional<float> FloatFromJsonNumber(double parsed);     // undoes the parser's widening; none beyond float range
Outcome<nlohmann::json> ParseObject(std::string_view text);  // fails unless the text is one JSON object

}  // namespace tilvo::engine::json_detail
