// Writes JSON text straight into one string, for replies too large to build as a Json tree first.
// The text is what Reply::Send would write for the same values (no spaces, UTF-8 kept).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo::server {

class JsonWriter {
public:
    explicit JsonWriter(size_t reserve);

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view value);
    JsonWriter& Int(int64_t value);
    JsonWriter& Double(double value);

    std::string Take() { return std::move(_text); }

private:
    void BeforeValue();
    void AppendQuoted(std::string_view text);

    std::string _text;
    bool _needComma = false;  // a value or a closed container came last in the open container
};

}  // namespace tilvo::server
