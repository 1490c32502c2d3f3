/*
 * Boils a frame's draw list down to one 64-bit number, so two frames can be compared without
 * keeping either. Digest feeds the fields in a fixed order through a Digester, whose running state
 * depends on everything fed so far. Textures count by address and revision, labels by their text
 * and style. Digests can only be compared within one run of the program, because addresses go into
 * them.
 */
#include "engine/gfx/DrawList.h"

#include "engine/ui/TextLabel.h"

#include <cstring>
#include <string_view>
#include <type_traits>

namespace tilvo::engine {

namespace {
// A 64-bit running digest, a word at a time (the frame's instances are tens of kilobytes).
class Digester {
public:
    // Takes whole 8-byte words first, then one closing word with the 0 to 7 bytes left over and
    // their number in the top byte. 20 bytes make two words and a tail of 4; 8 bytes make one word
    // and a tail of zero. The memcpy lets the data start at any alignment.
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; size >= 8; p += 8, size -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            Mix(word);
        }
        std::uint64_t tail = size;  // the length too, so "a" + "bc" differs from "ab" + "c"
        std::memcpy(&tail, p, size);
        Mix(tail ^ (static_cast<std::uint64_t>(size) << 56));
    }
    template <class T>
    void Value(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "hashed as its bytes: numbers and vectors, no padding");
        Bytes(&value, sizeof value);
    }
    void Texture(const TexturePtr& texture) {
        // The address tells textures apart; the revision catches pixels changed inside the same
        // texture.
        Value(reinterpret_cast<std::uintptr_t>(texture.get()));
        Value(texture ? texture->Revision() : std::uint64_t{0});
    }
    void Color(const engine::Color& c) { Value(Vector4(c.r, c.g, c.b, c.a)); }
    void Rect(const engine::Rect& r) { Value(Vector4(r.Min.x, r.Min.y, r.Size.x, r.Size.y)); }
    std::uint64_t Result() const { return _h; }

private:
    void Mix(std::uint64_t word) {
        _h = (_h ^ word) * 0x9E3779B97F4A7C15ull;
        _h ^= _h >> 29;
    }
    std::uint64_t _h = 0xCBF29CE484222325ull;
};
}  // namespace

std::size_t DrawList::InstanceCount() const {
    std::size_t n = 0;
    for (const auto& b : batches) n += b.instances.size();
    return n;
}

std::uint64_t DrawList::Digest(Vector2 screenPixels) const {
    Digester d;
    d.Value(screenPixels);
    for (const CameraView& c : cameras) {
        d.Value(c.view);
        d.Value(c.projection);
        d.Value(c.position);
        d.Rect(c.pixelRect);
        d.Color(c.background);
        d.Value(c.depth);
    }
    d.Value(light.direction);
    d.Color(light.color);
    d.Color(light.ambient);
    for (const MeshBatch& b : batches) {
        d.Value(reinterpret_cast<std::uintptr_t>(b.mesh.get()));
        d.Value(static_cast<int>(b.shader));
        d.Texture(b.mainTexture);
        for (const TexturePtr& picture : b.pictures) d.Texture(picture);
        static_assert(sizeof(MeshInstance) == sizeof(Matrix4) + 2 * sizeof(Vector4), "instances are hashed as their bytes");
        // The occluder flags and the culled count stay out, since they change nothing on screen.
        d.Bytes(b.instances.data(), b.instances.size() * sizeof(MeshInstance));
    }
    for (const ParticleInstance& p : particles) {
        d.Value(p.position);
        d.Value(p.size);
        d.Color(p.color);
    }
    for (const UiDraw& u : ui) {
        d.Value(static_cast<int>(u.kind));
        d.Rect(u.rect);
        d.Color(u.color);
        d.Texture(u.texture);
        d.Value(u.fillMethod);
        d.Value(u.fillAmount);
        d.Value(u.cornerRadius);
        d.Value(u.preserveAspect ? 1 : 0);
        if (u.label) {
            // Text is hashed by content, because a label can change its text while its address
            // stays the same.
            const std::string& text = u.label->Text();
            d.Bytes(text.data(), text.size());
            d.Value(u.label->bold ? 1 : 0);
            d.Value(static_cast<int>(u.label->alignment));
        }
        d.Value(u.fontPixels);
        d.Value(u.scale);
        d.Value(u.clipped ? 1 : 0);
        // An unclipped element's rectangle has no effect on the drawing, so a difference there
        // must not change the digest.
        if (u.clipped) d.Rect(u.clip);
    }
    return d.Result();
}

}  // namespace tilvo::engine
