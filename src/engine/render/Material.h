// A shader name with named texture, float and colour properties. Renderers hand out
// per-object instances, so one object's property never shows on another.
#pragma once

#include "engine/render/Texture.h"
#include "engine/scene/MathTypes.h"

#include <map>
#include <memory>
#include <string>

namespace tilvo::engine {

// Each kind of property has its own map, so a texture and a float may share a name without
// clashing.
class Material {
public:
    explicit Material(std::string shader = "Standard") : _shader(std::move(shader)) {}

    const std::string& Shader() const { return _shader; }
    void SetShader(std::string shader) { _shader = std::move(shader); }

    // Replaces an earlier texture of that name. A null one still leaves its entry in Textures(),
    // though GetTexture then answers the same as for a missing name.
    void SetTexture(const std::string& name, TexturePtr texture) { _textures[name] = std::move(texture); }
    TexturePtr GetTexture(const std::string& name) const;
    void SetFloat(const std::string& name, float value) { _floats[name] = value; }
    float GetFloat(const std::string& name, float fallback = 0.0f) const;
    // Tells a stored value from a fallback, which GetFloat alone cannot do.
    bool HasFloat(const std::string& name) const { return _floats.contains(name); }
    void SetColor(const std::string& name, Color value) { _colors[name] = value; }
    Color GetColor(const std::string& name, Color fallback = {}) const;

    // The main picture and tint most shaders read.
    void SetMainTexture(TexturePtr texture) { SetTexture("Main_Tex", std::move(texture)); }
    TexturePtr MainTexture() const { return GetTexture("Main_Tex"); }

    // Copies the shader name and the maps, but the texture pointers still lead to the same Texture
    // objects: SetFloat on the clone stays private, while new pixels in a texture show in both.
    std::unique_ptr<Material> Clone() const { return std::make_unique<Material>(*this); }

    // A reference to the live map, ordered by name; later setters show through it.
    const std::map<std::string, TexturePtr>& Textures() const { return _textures; }
    const std::map<std::string, float>& Floats() const { return _floats; }
    const std::map<std::string, Color>& Colors() const { return _colors; }

private:
    std::string _shader;
    std::map<std::string, TexturePtr> _textures;
    std::map<std::string, float> _floats;
    std::map<std::string, Color> _colors;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace tilvo::engine
