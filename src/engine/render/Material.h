// A shader name with named texture, float and colour properties. Renderers hand out
// per-object instances, so one object's property never shows on another. Every change gives the
// material a new revision, a stamp no other material's state ever had (a copy shares its
// original's until either changes), so whoever derives something from the properties knows by
// the revision alone when to derive it again.
#pragma once

#include "engine/render/Texture.h"
#include "engine/scene/MathTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tilvo::engine {

class Material {
public:
    explicit Material(std::string shader = "Standard") : _shader(std::move(shader)), _revision(NextRevision()) {}

    const std::string& Shader() const { return _shader; }

    void SetTexture(const std::string& name, TexturePtr texture) { Set(_textures, name, std::move(texture)); }
    TexturePtr GetTexture(const std::string& name) const;
    void SetFloat(const std::string& name, float value) { Set(_floats, name, value); }
    float GetFloat(const std::string& name, float fallback = 0.0f) const;
    void SetColor(const std::string& name, Color value) { Set(_colors, name, value); }
    Color GetColor(const std::string& name, Color fallback = {}) const;
    std::uint64_t Revision() const { return _revision; }  // new with every change (setting what is there already is none)

    // The main picture and tint most shaders read.
    void SetMainTexture(TexturePtr texture) { SetTexture("Main_Tex", std::move(texture)); }
    TexturePtr MainTexture() const { return GetTexture("Main_Tex"); }

    // Copies the shader name and the maps, but the texture pointers still lead to the same Texture
    // objects: SetFloat on the clone stays private, while new pixels in a texture show in both.
    std::unique_ptr<Material> Clone() const { return std::make_unique<Material>(*this); }

    const std::map<std::string, float>& Floats() const { return _floats; }

private:
    template <class Map, class Value>
    void Set(Map& properties, const std::string& name, Value value) {
        const auto [it, added] = properties.try_emplace(name, value);
        if (!added && it->second == value) return;
        it->second = std::move(value);
        _revision = NextRevision();
    }
    static std::uint64_t NextRevision();  // main thread only, as materials are

    std::string _shader;
    std::map<std::string, TexturePtr> _textures;
    std::map<std::string, float> _floats;
    std::map<std::string, Color> _colors;
    std::uint64_t _revision;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace tilvo::engine
