#include "engine/gfx/DrawListBuilder.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/gfx/DirectionalLight.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

#include <algorithm>
#include <cmath>

namespace tilvo::engine {

namespace {
const Color DefaultTile = Color::Rgba8(46, 118, 168);

Vector4 ToVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

std::size_t BatchKey(const Mesh* mesh, ShaderKind shader, const Texture* texture) {
    const std::size_t h = std::hash<const void*>()(mesh);
    return h ^ (std::hash<const void*>()(texture) * 31u) ^ (static_cast<std::size_t>(shader) * 0x9e3779b97f4a7c15ull);
}
}  // namespace

const DrawList& DrawListBuilder::Build(const Scene& scene, Vector2 screenPixels) {
    _screen = screenPixels;
    _list.cameras.clear();
    _list.particles.clear();
    _list.ui.clear();
    _list.light = LightInfo{};
    _haveLight = false;
    for (auto& b : _list.batches) {
        b.instances.clear();
        b.pictures.clear();
    }
    _batchIndex.clear();
    _canvases.clear();
    _pictureLayer.clear();

    for (std::size_t i = 0; i < scene.RootCount(); ++i) Walk(scene.Root(i), Matrix4(1.0f));

    // Drop batches no object used this frame (keeps the list short after a board goes away).
    std::erase_if(_list.batches, [](const MeshBatch& b) { return b.instances.empty(); });
    std::stable_sort(_list.cameras.begin(), _list.cameras.end(), [](const CameraView& a, const CameraView& b) { return a.depth < b.depth; });

    std::stable_sort(_canvases.begin(), _canvases.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, canvas] : _canvases) {
        (void)order;
        const GameObject& root = canvas->GetGameObject();
        const UiSpace space = UiSpace::ForCanvas(*canvas, screenPixels);
        const auto* group = root.GetComponent<CanvasGroup>();
        const float alpha = CanvasGroup::EffectiveAlpha(root) / (group && group->Enabled() && group->alpha > 0 ? group->alpha : 1.0f);
        WalkUi(root, space, alpha, space.scale.x, Clip{});
    }
    return _list;
}

void DrawListBuilder::Walk(const GameObject& object, const Matrix4& parentWorld) {
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    const Matrix4 world = parentWorld * object.GetTransform().LocalMatrix();
    for (const auto& component : object.Components()) {
        Component* c = component.get();
        if (!c->IsActiveAndEnabled()) continue;
        if (const auto* renderer = dynamic_cast<const MeshRenderer*>(c)) {
            AddMesh(*renderer, world);
        } else if (const auto* camera = dynamic_cast<const Camera*>(c)) {
            _list.cameras.push_back({camera->ViewMatrix(), camera->ProjectionMatrix(), object.GetTransform().Position(),
                                     camera->PixelRect(), camera->backgroundColor, camera->depth});
        } else if (const auto* light = dynamic_cast<const DirectionalLight*>(c); light && !_haveLight) {
            _haveLight = true;
            const Vector3 forward = glm::normalize(Vector3(world * Vector4(VectorForward, 0)));
            _list.light.direction = forward;
            _list.light.color = {light->color.r * light->intensity, light->color.g * light->intensity, light->color.b * light->intensity, 1};
            _list.light.ambient = light->ambient;
        } else if (const auto* system = dynamic_cast<const ParticleSystem*>(c)) {
            const Color tint = system->material ? system->material->GetColor("Color", Color{}) : Color{};
            for (const Particle& p : system->Particles())
                _list.particles.push_back({p.position, p.size, Color{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a * tint.a}});
        } else if (const auto* canvas = dynamic_cast<const Canvas*>(c)) {
            _canvases.emplace_back(canvas->sortingOrder, canvas);
            return;  // an interface tree is drawn by the interface pass, not here
        }
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) Walk(object.Child(i), world);
}

void DrawListBuilder::AddMesh(const MeshRenderer& renderer, const Matrix4& world) {
    if (!renderer.visible || !renderer.mesh) return;
    const Material* material = renderer.DrawnMaterial();
    const bool piece = material && !_piece.shader.empty() && material->Shader() == _piece.shader;
    const ShaderKind shader = piece ? ShaderKind::Piece : ShaderKind::Standard;
    const TexturePtr main = !piece && material ? material->MainTexture() : nullptr;
    const std::size_t key = BatchKey(renderer.mesh.get(), shader, main.get());

    auto [it, added] = _batchIndex.try_emplace(key, 0);
    if (added) {
        // Reuse a batch of the same kind from earlier frames so its vectors keep their capacity.
        std::size_t index = _list.batches.size();
        for (std::size_t i = 0; i < _list.batches.size(); ++i) {
            const MeshBatch& b = _list.batches[i];
            if (b.mesh == renderer.mesh && b.shader == shader && b.mainTexture == main) {
                index = i;
                break;
            }
        }
        if (index == _list.batches.size()) _list.batches.push_back({renderer.mesh, shader, main, {}, {}});
        it->second = index;
    }
    MeshBatch& batch = _list.batches[it->second];

    MeshInstance instance;
    instance.model = world;
    if (piece) {
        instance.color = ToVec(material->GetColor("Color", DefaultTile));
        instance.params.x = std::clamp(material->GetFloat(_piece.blend, 0.0f), 0.0f, 1.0f);
        if (!_piece.pattern.empty()) instance.params.z = material->GetFloat(_piece.pattern, 0.0f);
        if (TexturePtr picture = material->GetTexture(_piece.picture); picture && !picture->Pixels().Empty()) {
            auto [layer, isNew] = _pictureLayer.try_emplace(picture.get(), static_cast<int>(batch.pictures.size()));
            if (isNew) batch.pictures.push_back(picture);
            instance.params.y = static_cast<float>(layer->second);
        }
    } else {
        instance.color = ToVec(material ? material->GetColor("Color", Color{}) : Color{});
    }
    batch.instances.push_back(instance);
}

void DrawListBuilder::WalkUi(const GameObject& object, const UiSpace& space, float alpha, float canvasFactor, Clip clip) {
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    UiSpace own = space;
    const auto* rect = object.GetComponent<RectTransform>();
    if (rect && !object.GetComponent<Canvas>()) own = space.Child(*rect, object.GetTransform().localScale);
    if (const auto* group = object.GetComponent<CanvasGroup>(); group && group->Enabled()) alpha *= group->alpha;
    if (alpha <= 0.001f) return;
    // Elements wholly outside the clip cost no draw call; their children may still reach into it.
    const bool outside = clip.active && own.ScreenRect().Intersection(clip.rect).Empty();

    for (const auto& component : object.Components()) {
        if (outside) break;
        if (!component->IsActiveAndEnabled()) continue;
        if (const auto* image = dynamic_cast<const UiImage*>(component.get())) {
            if (image->color.a * alpha <= 0.001f) continue;
            UiDraw d;
            d.kind = UiDraw::Kind::Image;
            d.rect = own.ScreenRect();
            d.color = image->color;
            d.color.a *= alpha;
            d.texture = image->texture ? image->texture : image->defaultTexture;
            d.fillMethod = static_cast<int>(image->fillMethod);
            d.fillAmount = image->fillAmount;
            d.cornerRadius = image->cornerRadius * std::min(own.scale.x, own.scale.y);
            d.preserveAspect = image->preserveAspect;
            d.clipped = clip.active;
            d.clip = clip.rect;
            _list.ui.push_back(std::move(d));
        } else if (const auto* label = dynamic_cast<const TextLabel*>(component.get())) {
            if (label->Text().empty() || label->color.a * alpha <= 0.001f) continue;
            UiDraw d;
            d.kind = UiDraw::Kind::Text;
            d.rect = own.ScreenRect();
            d.color = label->color;
            d.color.a *= alpha;
            d.label = label;
            // Rasterise at the canvas's density; tweened scales stretch the cached texture
            // instead of rasterising a new one every frame.
            d.scale = own.scale.y / canvasFactor;
            d.fontPixels = std::max(1.0f, std::round(label->FittedSize(d.rect.Size / std::max(1e-4f, d.scale), canvasFactor) * canvasFactor));
            d.clipped = clip.active;
            d.clip = clip.rect;
            _list.ui.push_back(d);
        }
    }
    // A scroll view shows its content only through its viewport; a view inside another sees the overlap.
    if (const auto* scroll = object.GetComponent<ScrollView>(); scroll && scroll->IsActiveAndEnabled() && rect) {
        const Rect view = scroll->viewport ? UiSpace::Of(*scroll->viewport, _screen).ScreenRect() : own.ScreenRect();
        clip.rect = clip.active ? clip.rect.Intersection(view) : view;
        clip.active = true;
        if (clip.rect.Empty()) return;
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) WalkUi(object.Child(i), own, alpha, canvasFactor, clip);
}

}  // namespace tilvo::engine
