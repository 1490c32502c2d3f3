/*
 * Totals the instances over the batches; culled ones are counted separately.
 */
#include "engine/gfx/DrawList.h"

namespace tilvo::engine {

std::size_t DrawList::InstanceCount() const {
    std::size_t n = 0;
    for (const auto& b : batches) n += b.instances.size();
    return n;
}

}  // namespace tilvo::engine
