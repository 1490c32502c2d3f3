/*
 * Completes the header's generic type name prefixes with their arguments and closing brackets. The
 * writer also uses the results as metadata keys, so equal class names must give equal text.
 */
#include "engine/serialization/NrbfTypeNames.h"

namespace tilvo::engine {

namespace {

// An assembly-qualified generic argument: [[Name, Assembly]]'s inner part.
std::string RecordArgument(std::string_view className) {
    std::string text(className);
    text += ", ";
    text += NrbfTypeNames::Library;
    return text;
}

}  // namespace

std::string NrbfTypeNames::StringList() {
    return std::string(ListPrefix) + std::string(SystemString) + "]]";
}

std::string NrbfTypeNames::RecordList(std::string_view className) {
    return std::string(ListPrefix) + RecordArgument(className) + "]]";
}

std::string NrbfTypeNames::Dictionary(std::string_view className) {
    // The prefix has already opened two brackets, so "],[" parts the two arguments and "]]" closes
    // the last argument and the whole list.
    return std::string(DictionaryPrefix) + std::string(SystemString) + "],[" + RecordArgument(className) + "]]";
}

std::string NrbfTypeNames::KeyValuePair(std::string_view className) {
    return "System.Collections.Generic.KeyValuePair`2[[" + std::string(SystemString) + "],[" + RecordArgument(className) + "]]";
}

std::string NrbfTypeNames::StringComparer() {
    return "System.Collections.Generic.GenericEqualityComparer`1[[" + std::string(SystemString) + "]]";
}

}  // namespace tilvo::engine
