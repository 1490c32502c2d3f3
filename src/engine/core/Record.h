// Records list their fields once, and every encoding (JSON, the binary save format, tool dumps)
// walks that one list:
//
//   struct PieceData {
//       static constexpr std::string_view ClassName = "PieceData";
//       std::int32_t pictureIndex = -1;
//       bool matched = false;
//       template <class Self, class Visit> static void Fields(Self& self, Visit&& field) {
//           field("pictureIndex", self.pictureIndex);
//           field("matched", self.matched);
//       }
//   };
//
// The order of the calls is the declaration order the formats rely on. Field types:
//   bool, std::int32_t, std::int64_t, float, std::string,
//   std::unique_ptr<R>                     a nested record (null = absent in a loaded save),
//   std::vector<std::string>, std::vector<R>   lists,
//   std::unique_ptr<RecordMap<R>>          a string-keyed dictionary of records (not in JSON).
// Run-time-only members (textures, caches) are simply not listed.
#pragma once

#include "engine/core/OrderedMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tilvo::engine {

template <class R>
using RecordMap = OrderedMap<std::string, R>;

namespace detail {
struct AnyFieldVisitor {
    template <class T>
    void operator()(std::string_view, T&) const {}
};
}  // namespace detail

template <class T>
concept IsRecord = requires(T& record) {
    { T::ClassName } -> std::convertible_to<std::string_view>;
    T::Fields(record, detail::AnyFieldVisitor{});
};

template <class T>
struct IsUniquePtr : std::false_type {};
template <class T>
struct IsUniquePtr<std::unique_ptr<T>> : std::true_type {
    using Element = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};

template <class T>
struct IsRecordMap : std::false_type {};
template <class R>
struct IsRecordMap<OrderedMap<std::string, R>> : std::true_type {
    using Element = R;
};

// Calls visit(name, member) for every listed field, in declaration order.
template <IsRecord R, class Visit>
void ForEachField(R& record, Visit&& visit) {
    R::Fields(record, visit);
}
template <IsRecord R, class Visit>
void ForEachField(const R& record, Visit&& visit) {
    R::Fields(record, visit);
}

}  // namespace tilvo::engine
