// Reads a JSON request body field by field with strict types and bounds. The first problem
// found is kept as the reply's code and message; later reads then do nothing.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace tilvo::server {

class RequestReader {
public:
    explicit RequestReader(const std::string& body);

    bool Ok() const { return _code.empty(); }
    const std::string& Code() const { return _code; }
    const std::string& Message() const { return _message; }
    void Fail(std::string code, std::string message);

    // Required fields: a missing key is an error. Optional ones accept absence and give the fallback.
    std::string String(const char* key, size_t maxLength, bool required = true);
    std::string JsonText(const char* key, size_t maxLength, bool required = true);  // a string holding JSON text (or "")
    int64_t Integer(const char* key, int64_t min, int64_t max);
    double Number(const char* key, double min, double max);
    bool Bool(const char* key, bool required = true);

private:
    const nlohmann::json* Field(const char* key, bool required);

    nlohmann::json _doc;
    std::string _code;
    std::string _message;
};

bool IsValidLocalId(const std::string& id);  // the ids the game sends: [A-Za-z0-9._:-], 1 to 128 characters

}  // namespace tilvo::server
