// The type names written into save streams. The own record classes go under their bare class
// names in one library; the collection classes carry the names the standard platform writes for
// them, so a standard MS-NRBF decoder reads our files as it reads its own.
#pragma once

#include <string>
#include <string_view>

namespace tilvo::engine {

class NrbfTypeNames {
public:
    static constexpr std::string_view Library = "Tilvo, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    static constexpr std::string_view SystemString =
        "System.String, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

    static std::string StringList();                             // List`1 of System.String
    static std::string RecordList(std::string_view className);   // List`1 of an own record class
    static std::string Dictionary(std::string_view className);   // Dictionary`2 from System.String to a record
    static std::string KeyValuePair(std::string_view className); // KeyValuePair`2 of the same
    static std::string StringComparer();                         // the default System.String equality comparer

    static constexpr std::string_view ListPrefix = "System.Collections.Generic.List`1[[";
    static constexpr std::string_view DictionaryPrefix = "System.Collections.Generic.Dictionary`2[[";
};

}  // namespace tilvo::engine
