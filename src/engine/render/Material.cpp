/*
 * Looks up a material's named properties without adding missing ones, and issues the revision
 * stamps from one counter shared by all materials.
 */
#include "engine/render/Material.h"

namespace tilvo::engine {

std::uint64_t Material::NextRevision() {
    static std::uint64_t last = 0;  // stamps, not state: only ever counted up
    // Counting before returning makes 1 the first stamp.
    return ++last;
}

TexturePtr Material::GetTexture(const std::string& name) const {
    const auto it = _textures.find(name);
    return it == _textures.end() ? nullptr : it->second;
}

// The fallback stands in only for an absent name; a stored 0 comes back as 0.
float Material::GetFloat(const std::string& name, float fallback) const {
    const auto it = _floats.find(name);
    return it == _floats.end() ? fallback : it->second;
}

Color Material::GetColor(const std::string& name, Color fallback) const {
    const auto it = _colors.find(name);
    return it == _colors.end() ? fallback : it->second;
}

}  // namespace tilvo::engine
