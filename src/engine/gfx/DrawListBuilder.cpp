/*
 * Turns the scene into a DrawList in three steps: Walk visits the objects depth first and collects
 * cameras, light, particles and mesh instances; CullHidden removes instances that occluders hide
 * from every camera; WalkUi then goes through the canvases in sorting order. Batches, material
 * readings and culling results carry over between builds, so a scene at rest costs little. Each
 * carried result is compared with its inputs or stamped with the build number before it is used
 * again. The order matters: occluders and canvases are complete only once the walk is over.
 */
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
#include <cstring>
#include <string>

namespace tilvo::engine {

namespace {
const Color DefaultTile = Color::Rgba8(46, 118, 168);
const std::string ColorKey = "Color";  // built once: a literal would make a string per piece per frame
constexpr std::size_t MostRememberedPictures = 4096;  // beyond this the stale entries are dropped

Vector4 ToVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// A stable sort of a handful of entries that, unlike std::stable_sort, needs no buffer.
template <class T, class Less>
void InsertionSort(std::vector<T>& items, Less less) {
    // Only a strictly smaller entry moves forward, so equal ones keep their order: depths 1, 0, 0
    // become 0, 0, 1 with the two zeros as they were. The time grows with the square of the count.
    for (std::size_t i = 1; i < items.size(); ++i)
        for (std::size_t j = i; j > 0 && less(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
}

// Whether the segment from `from` to `to` enters the box before it reaches `to` (or `to` lies inside).
bool SegmentMeetsBox(const Vector3& from, const Vector3& to, const Vector3& min, const Vector3& max) {
    // Narrows the stretch of the segment that lies between the box's faces, axis by axis, with 0
    // at `from` and 1 at `to`. Going from x = 0 to 10, a box at 4..6 leaves 0.4..0.6, a hit; a box
    // at 12..14 gives enter 1.2 against leave 1, a miss.
    float enter = 0.0f, leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float d = to[axis] - from[axis];
        // Along this axis the segment hardly moves, so dividing by d would blow up. It either lies
        // between the two faces all the way or misses the box.
        if (std::abs(d) < 1e-9f) {
            if (from[axis] < min[axis] || from[axis] > max[axis]) return false;
            continue;
        }
        float t0 = (min[axis] - from[axis]) / d, t1 = (max[axis] - from[axis]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    // A box first touched at the very end does not count. A corner resting on the near face of an
    // occluder gives enter = 1 and so stays visible.
    return enter < 1.0f - 1e-4f;
}

// Strict comparisons: a point on a face is outside.
bool Inside(const Vector3& p, const Vector3& min, const Vector3& max) {
    return p.x > min.x && p.y > min.y && p.z > min.z && p.x < max.x && p.y < max.y && p.z < max.z;
}
}  // namespace

// The result refers to the builder's own list and is overwritten by the next Build.
const DrawList& DrawListBuilder::Build(const Scene& scene, Vector2 screenPixels) {
    // Makes every entry in _pictureLayer out of date at once, without visiting them.
    ++_build;
    _screen = screenPixels;
    _list.cameras.clear();
    _list.particles.clear();
    _list.ui.clear();
    _list.light = LightInfo{};
    _list.culled = 0;
    _haveLight = false;
    // Batches stay in the list with their mesh, shader and texture, so BatchFor can find them
    // again and fill vectors that already have capacity.
    for (auto& b : _list.batches) {
        b.instances.clear();
        b.occluders.clear();
        b.pictures.clear();
    }
    _lastBatch = 0;
    _meshesSeen = 0;
    _canvases.clear();
    _occluders.clear();
    // Has to happen before the walk: losing an entry halfway would let PictureLayer add a picture
    // to the same batch twice.
    if (_pictureLayer.size() > MostRememberedPictures) _pictureLayer.clear();

    for (std::size_t i = 0; i < scene.RootCount(); ++i) Walk(scene.Root(i), Matrix4(1.0f));

    // Drop batches no object used this frame (keeps the list short after a board goes away), and
    // what renderers gone from the scene (or out of it for now) gave.
    std::erase_if(_list.batches, [](const MeshBatch& b) { return b.instances.empty(); });
    _meshes.resize(_meshesSeen);  // fewer renderers than before: what the rest gave goes
    // Cameras of equal depth stay in the order the walk met them.
    InsertionSort(_list.cameras, [](const CameraView& a, const CameraView& b) { return a.depth < b.depth; });
    // Runs after the whole walk, since an occluder found late can hide an instance found early. A
    // batch emptied here stays in the list.
    CullHidden();

    InsertionSort(_canvases, [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, canvas] : _canvases) {
        (void)order;
        const GameObject& root = canvas->GetGameObject();
        const UiSpace space = UiSpace::ForCanvas(*canvas, screenPixels);
        const auto* group = root.GetComponent<CanvasGroup>();
        // WalkUi multiplies in the root's own group alpha again, so it is divided out here. With
        // 0.5 above the canvas and 0.8 on it, 0.4 / 0.8 passes on 0.5, and WalkUi gets back to
        // 0.4. An own alpha of 0 is not divided by; WalkUi then multiplies by 0 and stops.
        const float alpha = CanvasGroup::EffectiveAlpha(root) / (group && group->Enabled() && group->alpha > 0 ? group->alpha : 1.0f);
        WalkUi(root, space, alpha, space.scale.x, Clip{});
    }
    return _list;
}

// Shortens each batch to the instances some camera may see. The test leans towards drawing: an
// instance goes only when it is shown to be hidden, so a doubtful one costs time but never leaves
// a hole.
void DrawListBuilder::CullHidden() {
    // The kept results stay as they are here; they still match the eyes and occluders they were
    // computed with.
    if (_occluders.empty() || _list.cameras.empty()) return;
    // A view that did not change culls what did not move as it did last time.
    bool sameView = _cullEyes.size() == _list.cameras.size() && _cullOccluders.size() == _occluders.size() &&
                    std::memcmp(_cullOccluders.data(), _occluders.data(), _occluders.size() * sizeof(Occluder)) == 0;
    _cullEyes.resize(_list.cameras.size());
    for (std::size_t c = 0; c < _list.cameras.size(); ++c) {
        // Only the eye's position counts. A camera that turns or zooms on the spot has the same
        // things behind the same occluders.
        sameView = sameView && _cullEyes[c] == _list.cameras[c].position;
        _cullEyes[c] = _list.cameras[c].position;
    }
    _cullOccluders.assign(_occluders.begin(), _occluders.end());
    // Results are kept by batch index. Should another batch move into an index, the comparison
    // below covers everything the test depends on, so a match is right whichever batch it came
    // from.
    _culls.resize(_list.batches.size());
    for (std::size_t b = 0; b < _list.batches.size(); ++b) {
        MeshBatch& batch = _list.batches[b];
        KeptCull& last = _culls[b];
        const Vector3 lo = batch.mesh->BoundsMin, hi = batch.mesh->BoundsMax;
        if (sameView && last.lo == lo && last.hi == hi && last.walkedOccluders == batch.occluders && last.walked.size() == batch.instances.size() &&
            std::memcmp(last.walked.data(), batch.instances.data(), batch.instances.size() * sizeof(MeshInstance)) == 0) {
            batch.instances.assign(last.visible.begin(), last.visible.end());
            batch.occluders.assign(last.visibleOccluders.begin(), last.visibleOccluders.end());
            _list.culled += last.culled;
            continue;
        }
        last.lo = lo;
        last.hi = hi;
        // Copied before the instances are compacted, because the next frame is compared with what
        // the walk produced, not with what survived.
        last.walked.assign(batch.instances.begin(), batch.instances.end());
        last.walkedOccluders.assign(batch.occluders.begin(), batch.occluders.end());
        const Vector3 corners[9] = {(lo + hi) * 0.5f,        {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                                    {lo.x, lo.y, hi.z},      {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
        // Survivors move down in place. With instances 1 and 3 of five hidden, 2 moves to 1, 4
        // moves to 2 and the size becomes 3. `kept` never passes i, so nothing unread is
        // overwritten.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < batch.instances.size(); ++i) {
            const MeshInstance& instance = batch.instances[i];
            // An occluder starts as not hidden, which skips the camera loop and keeps it.
            bool hidden = batch.occluders[i] == 0;
            // Hidden from a camera when every corner of its bounds (the centre first, the likeliest
            // to show) lies behind one occluder; the box and the bounds are convex, so the whole is.
            for (std::size_t c = 0; hidden && c < _list.cameras.size(); ++c) {
                // One occluder has to cover all nine points. Two boxes that each hide half of an
                // object do not add up, and the object is drawn.
                bool behindOne = false;
                for (const Occluder& o : _occluders) {
                    // The test runs in the occluder's own space, where its box is aligned with the
                    // axes even when the object is rotated.
                    const Vector3 eye = Vector3(o.toLocal * Vector4(_list.cameras[c].position, 1.0f));
                    // From inside the box every segment would meet it at once, and the whole scene
                    // would vanish.
                    if (Inside(eye, o.min, o.max)) continue;
                    const Matrix4 toOccluder = o.toLocal * instance.model;
                    bool all = true;
                    for (const Vector3& corner : corners) {
                        if (!SegmentMeetsBox(eye, Vector3(toOccluder * Vector4(corner, 1.0f)), o.min, o.max)) {
                            all = false;
                            break;
                        }
                    }
                    if (all) {
                        behindOne = true;
                        break;
                    }
                }
                // A camera with no covering occluder clears the flag and ends the loop, as one
                // view of the instance is enough to draw it.
                hidden = behindOne;
            }
            if (hidden) continue;
            if (kept != i) {
                batch.instances[kept] = instance;
                batch.occluders[kept] = batch.occluders[i];
            }
            ++kept;
        }
        last.culled = batch.instances.size() - kept;
        _list.culled += last.culled;
        batch.instances.resize(kept);
        batch.occluders.resize(kept);
        last.visible.assign(batch.instances.begin(), batch.instances.end());
        last.visibleOccluders.assign(batch.occluders.begin(), batch.occluders.end());
    }
}

// Runs the chain of casts once per concrete type and remembers the answer, including None. A
// derived class gets the role of the first base that matches, and Walk's static_casts rely on that
// role.
DrawListBuilder::Role DrawListBuilder::RoleOf(const Component& component) {
    const std::type_info* type = &typeid(component);
    for (const auto& [known, role] : _roles)
        if (known == type) return role;
    const Component* c = &component;
    const Role role = dynamic_cast<const MeshRenderer*>(c)      ? Role::Mesh
                      : dynamic_cast<const Camera*>(c)           ? Role::Camera
                      : dynamic_cast<const DirectionalLight*>(c) ? Role::Light
                      : dynamic_cast<const ParticleSystem*>(c)   ? Role::Particles
                      : dynamic_cast<const Canvas*>(c)           ? Role::Canvas
                                                                 : Role::None;
    _roles.emplace_back(type, role);
    return role;
}

// An inactive or destroyed object takes its whole subtree out of the frame.
void DrawListBuilder::Walk(const GameObject& object, const Matrix4& parentWorld) {
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    const Transform& transform = object.GetTransform();
    std::optional<Matrix4> world;  // made when something needs it: a piece at rest has its own kept
    const auto World = [&]() -> const Matrix4& {
        if (!world) world = parentWorld * transform.LocalMatrix();
        return *world;
    };
    for (const auto& component : object.Components()) {
        Component* c = component.get();
        const Role role = RoleOf(*c);
        if (role == Role::None || !c->IsActiveAndEnabled()) continue;
        if (role == Role::Mesh) {
            AddMesh(*static_cast<const MeshRenderer*>(c), transform, parentWorld, world);
        } else if (role == Role::Camera) {
            const auto* camera = static_cast<const Camera*>(c);
            _list.cameras.push_back({camera->ViewMatrix(), camera->ProjectionMatrix(), transform.Position(),
                                     camera->PixelRect(), camera->backgroundColor, camera->depth});
        } else if (role == Role::Light) {
            // The first active light in walk order wins; later ones are ignored.
            if (_haveLight) continue;
            const auto* light = static_cast<const DirectionalLight*>(c);
            _haveLight = true;
            // The 0 as fourth component leaves out the object's position, and normalising removes
            // its scale: under a scale of 2 the axis comes out 2 long and is brought back to 1.
            const Vector3 forward = glm::normalize(Vector3(World() * Vector4(VectorForward, 0)));
            _list.light.direction = forward;
            // Intensity is folded into the colour, so 0.92 at intensity 2 becomes 1.84. The
            // ambient colour is not scaled by it.
            _list.light.color = {light->color.r * light->intensity, light->color.g * light->intensity, light->color.b * light->intensity, 1};
            _list.light.ambient = light->ambient;
        } else if (role == Role::Particles) {
            const auto* system = static_cast<const ParticleSystem*>(c);
            // The material's colour tints each particle channel by channel. Positions are taken as
            // they stand, without this object's matrix.
            const Color tint = system->material ? system->material->GetColor("Color", Color{}) : Color{};
            for (const Particle& p : system->Particles())
                _list.particles.push_back({p.position, p.size, Color{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a * tint.a}});
        } else {
            const auto* canvas = static_cast<const Canvas*>(c);
            _canvases.emplace_back(canvas->sortingOrder, canvas);
            // This also skips the components listed after the canvas and all children, so a mesh
            // below a canvas is not drawn. A canvas nested in this one gets no entry of its own;
            // WalkUi reaches it through its parent.
            return;  // an interface tree is drawn by the interface pass, not here
        }
    }
    // A leaf whose components needed no matrix never has one computed.
    if (object.ChildCount() == 0) return;
    const Matrix4& own = World();
    for (std::size_t i = 0; i < object.ChildCount(); ++i) Walk(object.Child(i), own);
}

// Leaves _lastBatch at the index of the batch it returns, which PictureLayer depends on. The
// reference holds only until another batch is added.
MeshBatch& DrawListBuilder::BatchFor(const MeshPtr& mesh, ShaderKind shader, const TexturePtr& main) {
    auto same = [&](const MeshBatch& b) { return b.mesh == mesh && b.shader == shader && b.mainTexture == main; };
    // Neighbouring objects often share a batch, so the last one is tried first. The bounds check
    // covers an empty list.
    if (_lastBatch < _list.batches.size() && same(_list.batches[_lastBatch])) return _list.batches[_lastBatch];
    // A handful of batches: a scan beats a map and, reusing earlier frames' batches, keeps their vectors' capacity.
    for (std::size_t i = 0; i < _list.batches.size(); ++i) {
        if (same(_list.batches[i])) {
            _lastBatch = i;
            return _list.batches[i];
        }
    }
    _list.batches.push_back({mesh, shader, main, {}, {}, {}});
    _lastBatch = _list.batches.size() - 1;
    return _list.batches.back();
}

// Gives the picture's index in this batch, adding it on first use. `batch` must be the one
// BatchFor has just returned, because the remembered entry is matched by _lastBatch.
int DrawListBuilder::PictureLayer(MeshBatch& batch, const TexturePtr& picture) {
    Layer& known = _pictureLayer[picture.get()];
    if (known.build == _build && known.batch == _lastBatch) return known.layer;
    // The entry remembers one batch only. A picture at layer 0 of batch 0 that then turns up in
    // batch 1 is not found by the scan and is added there; back in batch 0, the scan finds layer 0
    // again. An entry from an earlier build needs no scan, as no batch has the picture yet.
    if (known.build == _build) {  // the picture is on pieces of two batches: each has its own layer
        for (std::size_t i = 0; i < batch.pictures.size(); ++i)
            if (batch.pictures[i] == picture) return static_cast<int>(i);
    }
    known = {_build, _lastBatch, static_cast<int>(batch.pictures.size())};
    batch.pictures.push_back(picture);
    return known.layer;
}

void DrawListBuilder::AddMesh(const MeshRenderer& renderer, const Transform& transform, const Matrix4& parentWorld, std::optional<Matrix4>& world) {
    // Comes before a slot is taken, so renderers that draw nothing use none.
    if (!renderer.visible || !renderer.mesh) return;
    if (_meshesSeen == _meshes.size()) _meshes.emplace_back();
    // Slots go by walk order, not by renderer. Reusing one therefore rests on a revision number
    // standing for one material in one state.
    KeptMesh& kept = _meshes[_meshesSeen++];
    const Material* material = renderer.DrawnMaterial();
    const std::uint64_t revision = material ? material->Revision() : 0;
    // Without a material the slot is always rewritten, whatever it held for the previous renderer.
    if (!material || kept.materialRevision != revision) {
        kept.materialRevision = revision;
        kept.piece = material && !_piece.shader.empty() && material->Shader() == _piece.shader;
        // A piece's picture must not become part of the batch key, or every picture would need its
        // own draw call. It goes into the batch's picture list instead.
        kept.main = !kept.piece && material ? material->MainTexture() : nullptr;
        kept.picture = nullptr;
        kept.params = {0, -1, 0, 0};
        if (kept.piece) {
            kept.color = ToVec(material->GetColor(ColorKey, DefaultTile));
            // Blend values outside the range are cut off: 1.3 becomes 1.
            kept.params.x = std::clamp(material->GetFloat(_piece.blend, 0.0f), 0.0f, 1.0f);
            if (!_piece.pattern.empty()) kept.params.z = material->GetFloat(_piece.pattern, 0.0f);
            kept.picture = material->GetTexture(_piece.picture);
        } else {
            kept.color = ToVec(material ? material->GetColor(ColorKey, Color{}) : Color{});
        }
    }
    // Shared with Walk, so an object with several renderers and children multiplies its matrix
    // once.
    if (!world) world = parentWorld * transform.LocalMatrix();

    MeshBatch& batch = BatchFor(renderer.mesh, kept.piece ? ShaderKind::Piece : ShaderKind::Standard, kept.main);
    MeshInstance instance;
    instance.model = *world;
    instance.color = kept.color;
    instance.params = kept.params;
    // Looked up in every build even for an unchanged material, since layers are handed out anew
    // each frame. An empty picture leaves y at -1, no picture.
    if (kept.picture && !kept.picture->Empty()) instance.params.y = static_cast<float>(PictureLayer(batch, kept.picture));
    batch.instances.push_back(instance);
    // One flag for each instance, at the same index; CullHidden reads and compacts the two vectors
    // together.
    batch.occluders.push_back(renderer.occluder ? 1 : 0);
    // A flattened occluder (the board while it grows in from nothing) hides nothing.
    if (renderer.occluder && std::abs(glm::determinant(*world)) > 1e-9f)
        _occluders.push_back({glm::inverse(*world), renderer.mesh->BoundsMin, renderer.mesh->BoundsMax});
}

// Adds an element and then its children, so children are drawn over their parent. Space, alpha and
// clip are passed by value or copied, so what one branch changes does not reach its siblings.
void DrawListBuilder::WalkUi(const GameObject& object, const UiSpace& space, float alpha, float canvasFactor, Clip clip) {
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    UiSpace own = space;
    const auto* rect = object.GetComponent<RectTransform>();
    // An object with a Canvas keeps the space it was given; for the root, that is already the
    // canvas's own.
    if (rect && !object.GetComponent<Canvas>()) own = space.Child(*rect, object.GetTransform().localScale);
    if (const auto* group = object.GetComponent<CanvasGroup>(); group && group->Enabled()) alpha *= group->alpha;
    // Alpha is multiplied down the tree, so a group faded out here hides everything below it.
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
            // The smaller scale keeps corners round under uneven stretching: radius 10 at scale 2
            // by 1.5 becomes 15.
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
            // With a canvas factor of 2 and a tween of 1.5, own.scale.y is 3 and d.scale 1.5. A
            // box 300 pixels wide is fitted as 200; a fitted size of 20 is rasterised at 40 and
            // drawn at 60. The lower limits prevent a division by zero and a font below one pixel.
            d.fontPixels = std::max(1.0f, std::round(label->FittedSize(d.rect.Size / std::max(1e-4f, d.scale), canvasFactor) * canvasFactor));
            d.clipped = clip.active;
            d.clip = clip.rect;
            _list.ui.push_back(d);
        }
    }
    // A scroll view shows its content only through its viewport; a view inside another sees the overlap.
    if (const auto* scroll = object.GetComponent<ScrollView>(); scroll && scroll->IsActiveAndEnabled() && rect) {
        // Comes after the element's own drawing, so a scroll view's background is cut only by the
        // views around it, not by its own viewport.
        const Rect view = scroll->viewport ? UiSpace::Of(*scroll->viewport, _screen).ScreenRect() : own.ScreenRect();
        clip.rect = clip.active ? clip.rect.Intersection(view) : view;
        clip.active = true;
        // Nothing below can show through an empty overlap, so the subtree is skipped.
        if (clip.rect.Empty()) return;
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) WalkUi(object.Child(i), own, alpha, canvasFactor, clip);
}

}  // namespace tilvo::engine
