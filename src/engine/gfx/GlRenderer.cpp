// [SECTION] programs  [SECTION] GPU caches  [SECTION] frame  [SECTION] interface pass  [SECTION] GlRenderer
#include "engine/gfx/GlRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/gfx/internal/AtlasPacker.h"
#include "engine/gfx/internal/ImageResize.h"
#include "engine/gfx/internal/Shaders.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tilvo::engine {

namespace {
constexpr std::int64_t ForgetAfterFrames = 300;  // GPU objects unused this long are freed
constexpr std::int64_t AtlasRestartFrames = 120;

// ---------------------------------------------------------------- [SECTION] programs
GLuint Compile(GLenum stage, const std::string& source, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // On failure the driver's log goes into `error`, cut to what fits the buffer, and the shader
    // is deleted, so a caller that gets 0 has nothing to release.
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A linked program with the uniform locations asked for so far. A name the program lacks is
// remembered as -1, which glUniform calls ignore, so the driver is not asked again.
struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> uniforms;

    GLint U(const char* name) {
        const auto it = uniforms.find(name);
        if (it != uniforms.end()) return it->second;
        return uniforms[name] = glGetUniformLocation(id, name);
    }
};

// Puts the prefix chosen by `gles` ahead of both stages, then compiles and links them. When it
// returns false, `error` holds the log of the step that failed.
bool Link(Program& program, bool gles, const std::string& vertex, const std::string& fragment, std::string& error) {
    const std::string prefix = shaders::ShaderPrefix(gles);
    const GLuint vs = Compile(GL_VERTEX_SHADER, prefix + vertex, error);
    if (!vs) return false;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, prefix + fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    program.id = glCreateProgram();
    glAttachShader(program.id, vs);
    glAttachShader(program.id, fs);
    glLinkProgram(program.id);
    // Attached shaders are only marked for deletion and go away with the program, so no handles
    // need to be kept for them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program.id, sizeof log, nullptr, log);
        error = log;
        return false;
    }
    return true;
}

void SetVec3(GLint loc, const Vector3& v) { glUniform3f(loc, v.x, v.y, v.z); }
void SetColor3(GLint loc, const Color& c) { glUniform3f(loc, c.r, c.g, c.b); }

// ---------------------------------------------------------------- [SECTION] GPU caches
struct GpuMesh {
    std::weak_ptr<Mesh> source;
    GLuint vao = 0, vbo = 0, ebo = 0, instances = 0;
    GLsizei indexCount = 0;
    std::int64_t lastUsed = 0;
    std::vector<MeshInstance> uploaded;  // what the instance buffer holds
};

bool SameInstances(const std::vector<MeshInstance>& a, const std::vector<MeshInstance>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(MeshInstance)) == 0;
}

// `revision` is the state of the Texture at its last upload; TextureFor uploads again under the
// same GL name when the two differ.
struct GpuTexture {
    std::weak_ptr<Texture> source;
    GLuint id = 0;
    std::uint64_t revision = 0;
    std::int64_t lastUsed = 0;
};

// The pictures of one piece batch as layers of an array texture, so the batch stays one call.
struct PictureArray {
    GLuint id = 0;
    int capacity = 0;
    int size = 0;  // layer edge in pixels
    int levels = 1;
    bool compressed = false;
    // The picture and revision that each layer holds, indexed by the layer numbers from
    // DrawListBuilder::PictureLayer. PicturesFor uploads just the layers where this record no
    // longer fits.
    std::vector<std::pair<std::weak_ptr<Texture>, std::uint64_t>> layers;
    std::int64_t lastUsed = 0;
};

// Labels' texts share one texture: a page of coverage (one channel, read as white with that
// alpha) that also holds a white block for plain-colour panels, so an interface of texts and
// panels draws in one call. Space is taken as texts come and given back all at once: a text that
// finds no room keeps a texture of its own for that frame, and the page starts afresh with the next.
struct TextAtlas {
    static constexpr int Size = 1024;
    static constexpr int Largest = 512;  // a text wider or taller keeps a texture of its own
    static constexpr int Border = 1;     // clear texels round each text, so filtering never reads a neighbour
    GLuint id = 0;
    internal::AtlasPacker packer{Size};
    struct Entry {
        std::weak_ptr<Texture> source;
        std::uint64_t revision = 0;
        Vector4 uvRect;
    };
    std::unordered_map<const Texture*, Entry> entries;
    Vector4 white;      // where the white block is, as the interface shader's uvRect
    bool full = false;  // a text found no room this frame
    std::vector<std::uint8_t> scratch;  // one text's coverage on its way up

    // The interface shader's uvRect of a block of texels (rows from the page's top).
    static Vector4 UvRect(float x, float y, float w, float h) {
        const float k = 1.0f / static_cast<float>(Size);
        return {x * k, 1.0f - (y + h) * k, w * k, h * k};
    }
};

// Deletes the GL objects but leaves their names in `m`, so the caller must erase or reset the
// entry before it can be used again.
void DeleteMesh(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    GLuint buffers[] = {m.vbo, m.ebo, m.instances};
    glDeleteBuffers(3, buffers);
}
}  // namespace

// Locations looked up once: a frame sets these hundreds of times.
struct ViewUniforms {
    GLint viewProj = -1, lightDir = -1, lightColor = -1, ambient = -1, cameraPos = -1;
    // Call it after Link, since a program has uniform locations only once it is linked.
    void Find(Program& p) {
        viewProj = p.U("uViewProj");
        lightDir = p.U("uLightDir");
        lightColor = p.U("uLightColor");
        ambient = p.U("uAmbient");
        cameraPos = p.U("uCameraPos");
    }
};
// One interface quad as the interface shader's instance attributes take it.
struct UiInstance {
    // Create and DrawUi compute the offset of attribute `a` as a * sizeof(Vector4), so these four
    // fields must keep their order and stay free of gaps.
    Vector4 rect;   // pixels: x, y, width, height
    Vector4 color;
    Vector4 uvRect;
    Vector4 shape;  // corner radius, fill method, fill amount
};
// Consecutive quads with one texture and one clip: a single instanced draw.
struct UiRun {
    GLuint texture = 0;
    bool clipped = false;
    Rect clip;
    // A range in uiInstances. Runs are opened as quads arrive, so each one begins where the one
    // before it ended.
    std::size_t first = 0, count = 0;
};

struct GlRenderer::Impl {
    bool gles = false;
    Program piece, standard, background, particles, ui;
    ViewUniforms pieceView, standardView;
    GLint uiScreen = -1;
    GLuint uiInstanceVbo = 0;
    std::size_t uiInstanceCapacity = 0;
    // Reused from frame to frame.
    std::vector<float> particleData;
    std::vector<UiInstance> uiInstances, uiUploaded;  // this frame's quads, and what the buffer holds
    std::vector<UiRun> uiRuns;
    GLuint quadVao = 0, quadVbo = 0;           // unit quad, 0..1 (interface) and -0.5..0.5 (particles)
    GLuint particleVao = 0, particleVbo = 0, particleInstances = 0;
    GLuint emptyVao = 0;                        // the background draws without attributes
    GLuint white = 0;
    TextAtlas atlas;
    std::int64_t atlasStarted = 0;  // the frame the atlas last started afresh
    DrawListBuilder builder;
    std::unique_ptr<TextRasterizer> text;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Mesh*, GpuMesh> backlessMeshes;  // piece meshes without the side that lies on the board
    std::unordered_map<const Texture*, GpuTexture> textures;
    std::unordered_map<const Mesh*, PictureArray> pictures;
    bool compressPictures = false;  // the driver takes RGBA uploads into S3TC (desktop GL)
    FrameStats stats;
    std::int64_t frame = 0;
    int width = 0, height = 0;
    bool drawn = false;                             // a frame was drawn: ReadPixels has something
    bool stale = false;                             // what was drawn is gone from the target
    std::uint64_t prepared = 0, drawnDigest = 0;  // of the frame last prepared and of the one last drawn
    std::string description;

    GpuMesh& MeshFor(const MeshPtr& mesh, bool backless);
    GLuint TextureFor(const TexturePtr& texture);
    GLuint PicturesFor(const MeshBatch& batch);
    void StartAtlas();                                 // empty but for the white block
    const Vector4* InAtlas(const TexturePtr& text);    // where a text is on the page; null: not there
    void DrawViews(const DrawList& list);
    void DrawBackground(const Color& base);
    void DrawParticles(const DrawList& list, const CameraView& view);
    void DrawUi(const DrawList& list);
    void UiQuad(const UiDraw& d, const Rect& rect, const Color& color, GLuint texture, float corner, int fill, float fillAmount, const Vector4& uvRect);
    void Collect();
};

// Finds the GPU copy of a mesh or creates it. Vertices and indices are uploaded on creation and
// then reused, with no revision check as in TextureFor. Creation ends with no vertex array bound,
// so callers bind theirs afterwards.
GpuMesh& GlRenderer::Impl::MeshFor(const MeshPtr& mesh, bool backless) {
    // A mesh drawn with both shaders has an entry in each map, because the two index lists can
    // differ.
    GpuMesh& m = (backless ? backlessMeshes : meshes)[mesh.get()];
    if (m.vao && m.source.expired()) {  // the address was reused by a new mesh
        DeleteMesh(m);
        m = GpuMesh{};
    }
    m.lastUsed = frame;
    if (m.vao) return m;
    m.source = mesh;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glGenBuffers(1, &m.instances);
    // The vertex array records the index buffer and, for each attribute pointer, the array buffer
    // bound at that call. The pointers for instance data must therefore come after m.instances is
    // bound.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Vertices.size() * sizeof(Vertex)), mesh->Vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, Position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, Normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, Uv)));
    // A piece tile's -z side lies on the board and is never seen; software GL sets up every
    // front-facing triangle, hidden or not, so those triangles are left out.
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh->Indices.size());
    // The bound drops an incomplete last triangle: 8 indices give triangles at 0 and 3, and 6
    // fails because 6 + 2 is not below 8.
    for (std::size_t t = 0; t + 2 < mesh->Indices.size(); t += 3) {
        const std::uint32_t* corner = &mesh->Indices[t];
        // All three corner normals must point clearly towards -z, within 60 degrees of it for unit
        // normals. A triangle at a rounded edge with one corner facing elsewhere is kept.
        if (backless && corner[0] < mesh->Vertices.size() && mesh->Vertices[corner[0]].Normal.z < -0.5f &&
            mesh->Vertices[corner[1]].Normal.z < -0.5f && mesh->Vertices[corner[2]].Normal.z < -0.5f)
            continue;
        indices.insert(indices.end(), corner, corner + 3);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    constexpr GLsizei stride = sizeof(MeshInstance);
    // A matrix attribute takes one location per column, here 3 to 6, each a Vector4 further into
    // `model`. Divisor 1 advances the data once per instance instead of once per vertex.
    for (int column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(3 + column);
        glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshInstance, model) + sizeof(Vector4) * column));
        glVertexAttribDivisor(3 + column, 1);
    }
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshInstance, params)));
    glVertexAttribDivisor(7, 1);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshInstance, color)));
    glVertexAttribDivisor(8, 1);
    glBindVertexArray(0);
    // Counts the indices that were kept, which may be fewer than the mesh has.
    m.indexCount = static_cast<GLsizei>(indices.size());
    mesh->GpuHandle = m.vao;
    return m;
}

// Gives the white pixel for a null texture or one without pixels, so callers can bind the result
// without a check of their own.
GLuint GlRenderer::Impl::TextureFor(const TexturePtr& texture) {
    if (!texture || texture->Pixels().Empty()) return white;
    GpuTexture& t = textures[texture.get()];
    t.lastUsed = frame;
    if (t.id && t.source.expired()) t.revision = 0;  // a new texture at a reused address
    if (t.id && t.revision == texture->Revision()) return t.id;
    // An existing name is kept and glTexImage2D replaces its storage, so a changed picture needs
    // no new GL object.
    if (!t.id) glGenTextures(1, &t.id);
    t.source = texture;
    t.revision = texture->Revision();
    const Image& image = texture->Pixels();
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.Width, image.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.Rgba.data());
    // Repeated on each upload, because the filter below reads the smaller levels and would
    // otherwise show the old image when the texture is drawn small.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture->GpuHandle() = t.id;
    return t.id;
}

namespace {
// WebGL 2 has no texture swizzle: there the atlas keeps white texels with the coverage as alpha,
// which the interface shader reads the same way, at four times the memory.
#if defined(__EMSCRIPTEN__)
constexpr bool AtlasSwizzle = false;
#else
constexpr bool AtlasSwizzle = true;
#endif

// Coverage bytes into the bound atlas texture: the whole page (w and h its size) or a part of it.
void UploadCoverage(bool whole, int x, int y, int w, int h, const std::vector<std::uint8_t>& coverage) {
    const void* texels = coverage.data();
    std::vector<std::uint8_t> rgba;
    if constexpr (!AtlasSwizzle) {
        rgba.assign(coverage.size() * 4, 255);
        for (std::size_t i = 0; i < coverage.size(); ++i) rgba[i * 4 + 3] = coverage[i];
        texels = rgba.data();
    }
    const GLenum format = AtlasSwizzle ? GL_RED : GL_RGBA;
    if (whole) {
        glTexImage2D(GL_TEXTURE_2D, 0, AtlasSwizzle ? GL_R8 : GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, texels);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, format, GL_UNSIGNED_BYTE, texels);
    }
}
}  // namespace

void GlRenderer::Impl::StartAtlas() {
    TextAtlas& a = atlas;
    a.entries.clear();
    a.packer.Reset();
    a.full = false;
    std::vector<std::uint8_t> page(static_cast<std::size_t>(TextAtlas::Size) * TextAtlas::Size, 0);  // not kept: a megabyte
    constexpr int WhiteBlock = 4;  // sampled at its centre: bilinear filtering sees only white there
    for (int y = 0; y < WhiteBlock; ++y)
        for (int x = 0; x < WhiteBlock; ++x) page[static_cast<std::size_t>(y) * TextAtlas::Size + x] = 255;
    (void)a.packer.Place(WhiteBlock + TextAtlas::Border, WhiteBlock + TextAtlas::Border);
    a.white = TextAtlas::UvRect(WhiteBlock * 0.5f, WhiteBlock * 0.5f, 0, 0);
    glBindTexture(GL_TEXTURE_2D, a.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    UploadCoverage(true, 0, 0, TextAtlas::Size, TextAtlas::Size, page);
}

const Vector4* GlRenderer::Impl::InAtlas(const TexturePtr& text) {
    TextAtlas& a = atlas;
    const Image& pixels = text->Pixels();
    if (pixels.Width > TextAtlas::Largest || pixels.Height > TextAtlas::Largest || pixels.Empty()) return nullptr;
    auto it = a.entries.find(text.get());
    if (it != a.entries.end() && it->second.revision == text->Revision() && !it->second.source.expired()) return &it->second.uvRect;
    // A new text, one refilled with another (the rasteriser reuses its textures), or a new texture at a reused address.
    const int w = pixels.Width + 2 * TextAtlas::Border, h = pixels.Height + 2 * TextAtlas::Border;
    const auto spot = a.packer.Place(w, h);
    if (!spot) {
        a.full = true;
        return nullptr;
    }
    a.scratch.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < pixels.Height; ++y)
        for (int x = 0; x < pixels.Width; ++x)
            a.scratch[static_cast<std::size_t>(y + TextAtlas::Border) * w + x + TextAtlas::Border] =
                pixels.Rgba[(static_cast<std::size_t>(y) * pixels.Width + x) * 4 + 3];
    glBindTexture(GL_TEXTURE_2D, a.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    UploadCoverage(false, spot->x, spot->y, w, h, a.scratch);
    TextAtlas::Entry& entry = a.entries[text.get()];
    entry.source = text;
    entry.revision = text->Revision();
    entry.uvRect = TextAtlas::UvRect(static_cast<float>(spot->x + TextAtlas::Border), static_cast<float>(spot->y + TextAtlas::Border),
                                     static_cast<float>(pixels.Width), static_cast<float>(pixels.Height));
    return &entry.uvRect;
}

// Keeps one array texture per piece mesh in step with batch.pictures. DrawViews calls it for each
// view, but after the first one the layers match and nothing is uploaded again.
GLuint GlRenderer::Impl::PicturesFor(const MeshBatch& batch) {
    PictureArray& a = pictures[batch.mesh.get()];
    a.lastUsed = frame;
    // At least one layer, so that a batch without pictures still has an array to bind.
    const int needed = std::max(1, static_cast<int>(batch.pictures.size()));
    // Large boards hold hundreds of pictures: smaller layers keep the array small.
    const int size = needed <= 64 ? 256 : 128;
    // As many layers as the board shows pictures (a new board with far fewer gives the rest back).
    bool all = false;
    // The capacity is exact, so going from 40 pictures to 41 builds the array anew. Shrinking
    // waits until less than half is in use: with 100 layers, 50 pictures keep it and 49 do not.
    // Going from 64 to 65 also changes the layer edge from 256 to 128.
    if (!a.id || needed > a.capacity || needed * 2 < a.capacity || size != a.size) {
        if (!a.id) glGenTextures(1, &a.id);
        a.capacity = needed;
        a.size = size;
        glBindTexture(GL_TEXTURE_2D_ARRAY, a.id);
        // The piece shader reads only the colour: where the driver compresses on upload, four bits
        // a pixel hold it (an eighth of RGBA).
        a.compressed = compressPictures;
        // Every level allocated up front: each layer brings its own mipmaps (a driver's mipmap
        // generation of a compressed array unpacks all of it at once).
        a.levels = 1;
        while ((size >> a.levels) > 0) ++a.levels;
        // Specifies each level without data. For an edge of 256 the loop above ends at 9 levels,
        // from 256 down to 1; an edge of 128 has 8.
        auto allocate = [&a, size](GLenum format) {
            for (int level = 0; level < a.levels; ++level)
                glTexImage3D(GL_TEXTURE_2D_ARRAY, level, static_cast<GLint>(format), std::max(1, size >> level), std::max(1, size >> level), a.capacity, 0,
                             GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        };
        while (glGetError() != GL_NO_ERROR) continue;  // earlier errors must not read as this allocation's
        allocate(a.compressed ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_RGBA8);
        // A driver may offer the format and still refuse it here. Clearing compressPictures too
        // spares later arrays the attempt, and the second call specifies the same levels
        // uncompressed.
        if (a.compressed && glGetError() != GL_NO_ERROR) {
            compressPictures = a.compressed = false;
            allocate(GL_RGBA8);
        }
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BASE_LEVEL, 0);
        // Names the last allocated level, so the texture counts as complete with exactly these.
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, a.levels - 1);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The new storage holds no pictures yet, so the old record must go and `all` makes the
        // loop below fill each layer in use.
        a.layers.clear();
        all = true;
    }
    glBindTexture(GL_TEXTURE_2D_ARRAY, a.id);
    // The record only grows here: when fewer pictures are shown, the layers beyond them still hold
    // their images and may be used again without an upload.
    a.layers.resize(std::max(a.layers.size(), batch.pictures.size()));
    for (std::size_t i = 0; i < batch.pictures.size(); ++i) {
        const TexturePtr& picture = batch.pictures[i];
        auto& [held, revision] = a.layers[i];
        // lock() gives null for a picture that is gone, so a new one at the same address is not
        // taken for it.
        if (!all && held.lock() == picture && revision == picture->Revision()) continue;
        Image layer = internal::ResizeImage(picture->Pixels(), a.size, a.size);
        picture->ReleasePixels();  // the layer holds it now; a deferred picture loads again if asked for
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int level = 0; level < a.levels; ++level) {
            // Each level is made from the one before and has to match the allocated size >> level:
            // 256, 128, 64 and so on.
            if (level > 0) layer = internal::HalveImage(layer);
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, static_cast<GLint>(i), layer.Width, layer.Height, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            layer.Rgba.data());
        }
        held = picture;
        // Read after ReleasePixels, so if releasing changes the revision, the next comparison
        // still matches.
        revision = picture->Revision();
    }
    return a.id;
}

void GlRenderer::Impl::Collect() {
    // A text gone from the rasteriser's cache is gone from the atlas too (its texels wait for the next start).
    std::erase_if(atlas.entries, [](const auto& entry) { return entry.second.source.expired(); });
    for (auto* cache : {&meshes, &backlessMeshes}) {
        for (auto it = cache->begin(); it != cache->end();) {
            if (it->second.source.expired() || frame - it->second.lastUsed > ForgetAfterFrames) {
                DeleteMesh(it->second);
                it = cache->erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.source.expired() || frame - it->second.lastUsed > ForgetAfterFrames) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (frame - it->second.lastUsed > ForgetAfterFrames) {
            glDeleteTextures(1, &it->second.id);
            it = pictures.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------- [SECTION] frame
void GlRenderer::Impl::DrawBackground(const Color& base) {
    // Makes a lighter top and a darker bottom from one colour. A channel of 0.1 becomes 0.195
    // above and 0.065 below; 0.8 would reach 1.28 above and is held at 1.
    auto lift = [](const Color& c, float k, float add) { return Color{std::min(1.0f, c.r * k + add), std::min(1.0f, c.g * k + add), std::min(1.0f, c.b * k + add), 1}; };
    glUseProgram(background.id);
    SetColor3(background.U("uTop"), lift(base, 1.55f, 0.04f));
    SetColor3(background.U("uBottom"), lift(base, 0.65f, 0.0f));
    // Core GL wants a vertex array bound even if no attribute is read. The vertex shader has to
    // place the three vertices by itself.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
}

void GlRenderer::Impl::DrawViews(const DrawList& list) {
    for (const CameraView& view : list.cameras) {
        const Rect r = view.pixelRect;
        glViewport(static_cast<GLint>(r.Min.x), static_cast<GLint>(r.Min.y), static_cast<GLsizei>(r.Size.x), static_cast<GLsizei>(r.Size.y));
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // the engine's meshes are clockwise seen from outside (left-handed)
        glDisable(GL_BLEND);
        const Matrix4 viewProj = view.projection * view.view;
        // The view's uniforms go once per program, not once per batch.
        for (auto [program, u] : {std::pair{&piece, &pieceView}, std::pair{&standard, &standardView}}) {
            glUseProgram(program->id);
            glUniformMatrix4fv(u->viewProj, 1, GL_FALSE, &viewProj[0][0]);
            SetVec3(u->lightDir, list.light.direction);
            SetColor3(u->lightColor, list.light.color);
            SetColor3(u->ambient, list.light.ambient);
            SetVec3(u->cameraPos, view.position);
        }
        glActiveTexture(GL_TEXTURE0);

        const Program* current = &standard;
        for (const MeshBatch& batch : list.batches) {
            if (batch.instances.empty()) continue;
            const bool isPiece = batch.shader == ShaderKind::Piece;
            Program& program = isPiece ? piece : standard;
            if (current != &program) glUseProgram(program.id);
            current = &program;
            if (isPiece) {
                glBindTexture(GL_TEXTURE_2D_ARRAY, PicturesFor(batch));
            } else {
                glBindTexture(GL_TEXTURE_2D, TextureFor(batch.mainTexture));
            }
            GpuMesh& mesh = MeshFor(batch.mesh, isPiece);
            glBindVertexArray(mesh.vao);
            // Pieces at rest are the same instances frame after frame: the buffer keeps them.
            if (!SameInstances(mesh.uploaded, batch.instances)) {
                glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.instances.size() * sizeof(MeshInstance)), batch.instances.data(),
                             GL_STREAM_DRAW);
                mesh.uploaded.assign(batch.instances.begin(), batch.instances.end());
            }
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(batch.instances.size()));
            ++stats.drawCalls;
            stats.instances += static_cast<int>(batch.instances.size());
        }
        DrawParticles(list, view);
    }
    glBindVertexArray(0);
}

// Draws all particles as one instanced quad turned towards the camera. They blend in list order
// and are not sorted by distance. Blending stays on and culling off afterwards, which DrawViews
// and DrawUi take into account.
void GlRenderer::Impl::DrawParticles(const DrawList& list, const CameraView& view) {
    if (list.particles.empty()) return;
    std::vector<float>& data = particleData;
    data.clear();
    // Eight floats per particle, in the order that Create describes for attributes 3 and 4:
    // position and size, then colour.
    for (const auto& p : list.particles) data.insert(data.end(), {p.position.x, p.position.y, p.position.z, p.size, p.color.r, p.color.g, p.color.b, p.color.a});
    const Matrix4 viewProj = view.projection * view.view;
    const Matrix4 inverseView = glm::inverse(view.view);
    glUseProgram(particles.id);
    glUniformMatrix4fv(particles.U("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    // The first two columns of the inverse view matrix are the camera's right and up axes in world
    // space, which keep the quads facing it.
    SetVec3(particles.U("uRight"), Vector3(inverseView[0]));
    SetVec3(particles.U("uUp"), Vector3(inverseView[1]));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Particles are still tested against the scene's depth but write none; otherwise the
    // see-through parts of a near quad would cut holes into those drawn after it.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleInstances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(list.particles.size()));
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
}

// ---------------------------------------------------------------- [SECTION] interface pass
void GlRenderer::Impl::UiQuad(const UiDraw& d, const Rect& rect, const Color& color, GLuint texture, float corner, int fill, float fillAmount,
                              const Vector4& uvRect) {
    // Only the last run can grow, because quads must be painted in list order: textures A, B, A
    // make three runs. The clip rectangles are compared only when clipping is on, as they have no
    // meaning otherwise.
    const bool sameClip = !uiRuns.empty() && uiRuns.back().clipped == d.clipped && (!d.clipped || uiRuns.back().clip == d.clip);
    // A new run starts at the current end of uiInstances, so it must be opened before the quad is
    // added.
    if (uiRuns.empty() || uiRuns.back().texture != texture || !sameClip) uiRuns.push_back({texture, d.clipped, d.clip, uiInstances.size(), 0});
    uiInstances.push_back({{rect.Min.x, rect.Min.y, rect.Size.x, rect.Size.y},
                           {color.r, color.g, color.b, color.a},
                           uvRect,
                           {corner, static_cast<float>(fill), fillAmount, 0}});
    ++uiRuns.back().count;
    ++stats.uiElements;
}

void GlRenderer::Impl::DrawUi(const DrawList& list) {
    uiInstances.clear();
    uiRuns.clear();
    const Vector4 fullUv{0, 0, 1, 1};
    for (const UiDraw& d : list.ui) {
        stats.clippedUi += d.clipped ? 1 : 0;
        if (d.kind == UiDraw::Kind::Image) {
            Vector4 uv = fullUv;
            if (d.preserveAspect && d.texture && d.texture->Height() > 0 && d.rect.Size.y > 0) {
                const float image = static_cast<float>(d.texture->Width()) / static_cast<float>(d.texture->Height());
                const float box = d.rect.Size.x / d.rect.Size.y;
                if (image > box) {
                    const float k = box / image;  // image height as a share of the rectangle's
                    uv = {0, -(1 - k) * 0.5f / k, 1, 1 / k};
                } else {
                    const float k = image / box;
                    uv = {-(1 - k) * 0.5f / k, 0, 1 / k, 1};
                }
            }
            // A plain colour is the atlas's white block: panels draw in the same call as the texts.
            const bool plain = !d.texture || d.texture->Empty();
            UiQuad(d, d.rect, d.color, plain ? atlas.id : TextureFor(d.texture), d.cornerRadius, d.fillMethod, d.fillAmount, plain ? atlas.white : uv);
            continue;
        }
        if (!text || !d.label) continue;
        const TextAlignment a = d.label->alignment;
        const int column = static_cast<int>(a) % 3;  // 0 left, 1 centre, 2 right
        const int row = static_cast<int>(a) / 3;     // 0 top, 1 middle, 2 bottom
        const TexturePtr t = text->Render(d.label->Text(), static_cast<int>(d.fontPixels), d.label->bold,
                                          column == 0 ? TextJustify::Left : column == 1 ? TextJustify::Center : TextJustify::Right);
        if (!t) continue;
        const Vector2 size{static_cast<float>(t->Width()) * d.scale, static_cast<float>(t->Height()) * d.scale};
        Vector2 at = d.rect.Min;
        at.x += column == 0 ? 0.0f : column == 1 ? (d.rect.Size.x - size.x) * 0.5f : d.rect.Size.x - size.x;
        at.y += row == 2 ? 0.0f : row == 1 ? (d.rect.Size.y - size.y) * 0.5f : d.rect.Size.y - size.y;
        if (d.scale == 1.0f) at = glm::round(at);  // whole pixels keep unscaled text crisp
        // A soft drop shadow keeps labels readable over the lit board and bright pictures.
        const Vector4* region = InAtlas(t);
        const GLuint glyphs = region ? atlas.id : TextureFor(t);
        const Vector4& uv = region ? *region : fullUv;
        const float offset = std::max(1.0f, std::round(d.fontPixels / 18.0f)) * d.scale;
        UiQuad(d, Rect{at + Vector2(offset, -offset), size}, Color{0, 0, 0, d.color.a * 0.45f}, glyphs, 0.0f, 0, 1.0f, uv);
        UiQuad(d, Rect{at, size}, d.color, glyphs, 0.0f, 0, 1.0f, uv);
    }
    if (uiInstances.empty()) {
        glDisable(GL_BLEND);
        glBindVertexArray(0);
        return;
    }

    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui.id);
    glUniform2f(uiScreen, static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiInstanceVbo);
    const auto bytes = static_cast<GLsizeiptr>(uiInstances.size() * sizeof(UiInstance));
    // An interface that did not change (the board turns under it) keeps its buffer.
    if (uiUploaded.size() != uiInstances.size() || std::memcmp(uiUploaded.data(), uiInstances.data(), static_cast<std::size_t>(bytes)) != 0) {
        if (uiInstances.size() > uiInstanceCapacity) uiInstanceCapacity = uiInstances.size();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiInstanceCapacity * sizeof(UiInstance)), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, uiInstances.data());
        uiUploaded.assign(uiInstances.begin(), uiInstances.end());
    }
    bool scissor = false;
    Rect scissorRect;
    for (const UiRun& run : uiRuns) {
        if (run.clipped != scissor || (run.clipped && run.clip != scissorRect)) {
            scissor = run.clipped;
            scissorRect = run.clip;
            if (scissor) {
                // Rounded to whole pixels, so views side by side neither gap nor overlap.
                const Vector2 low = glm::round(run.clip.Min);
                const Vector2 high = glm::max(low, glm::round(run.clip.Max()));
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<GLint>(low.x), static_cast<GLint>(low.y), static_cast<GLsizei>(high.x - low.x),
                          static_cast<GLsizei>(high.y - low.y));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
        }
        // The instance attributes start at the run's first quad (no base instance in ES 3.0).
        for (int a = 0; a < 4; ++a)
            glVertexAttribPointer(1 + a, 4, GL_FLOAT, GL_FALSE, sizeof(UiInstance),
                                  reinterpret_cast<void*>(run.first * sizeof(UiInstance) + static_cast<std::size_t>(a) * sizeof(Vector4)));
        glBindTexture(GL_TEXTURE_2D, run.texture);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(run.count));
        ++stats.drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// ---------------------------------------------------------------- [SECTION] GlRenderer
GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

std::unique_ptr<GlRenderer> GlRenderer::Create(const GlRendererOptions& options, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->gles = options.gles;
    impl->builder.SetPieceMaterial(options.pieceMaterial);
    impl->compressPictures = !options.gles && epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    using namespace shaders;
    const std::string lit = std::string(LightingCommon);
    if (!Link(impl->piece, options.gles, MeshVertex, lit + PieceFragment, error) ||
        !Link(impl->standard, options.gles, MeshVertex, lit + StandardFragment, error) ||
        !Link(impl->background, options.gles, BackgroundVertex, BackgroundFragment, error) ||
        !Link(impl->particles, options.gles, ParticleVertex, ParticleFragment, error) ||
        !Link(impl->ui, options.gles, UiVertex, UiFragment, error)) {
        error = "shader: " + error;
        return nullptr;
    }
    // Samplers never change unit: pictures or the main texture, and the interface's, on 0.
    for (Program* p : {&impl->piece, &impl->standard, &impl->ui}) {
        glUseProgram(p->id);
        glUniform1i(p->U(p == &impl->piece ? "uPictures" : p == &impl->ui ? "uTex" : "uMain"), 0);
    }
    glUseProgram(0);
    impl->pieceView.Find(impl->piece);
    impl->standardView.Find(impl->standard);
    impl->uiScreen = impl->ui.U("uScreen");

    const float quad[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &impl->quadVao);
    glGenBuffers(1, &impl->quadVbo);
    glBindVertexArray(impl->quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl->quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &impl->uiInstanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, impl->uiInstanceVbo);
    for (int a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(1 + a);
        glVertexAttribPointer(1 + a, 4, GL_FLOAT, GL_FALSE, sizeof(UiInstance), reinterpret_cast<void*>(static_cast<std::size_t>(a) * sizeof(Vector4)));
        glVertexAttribDivisor(1 + a, 1);
    }

    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    GLuint cornerVbo = 0;
    glGenVertexArrays(1, &impl->particleVao);
    glGenBuffers(1, &cornerVbo);
    impl->particleVbo = cornerVbo;
    glGenBuffers(1, &impl->particleInstances);
    glBindVertexArray(impl->particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, impl->particleInstances);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glVertexAttribDivisor(3, 1);
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(4, 1);
    glGenVertexArrays(1, &impl->emptyVao);
    glBindVertexArray(0);

    const std::uint8_t whitePixel[] = {255, 255, 255, 255};
    glGenTextures(1, &impl->white);
    glBindTexture(GL_TEXTURE_2D, impl->white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    glGenTextures(1, &impl->atlas.id);
    glBindTexture(GL_TEXTURE_2D, impl->atlas.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Coverage alone is stored; the interface shader reads white with that alpha, as from the texts' own RGBA.
    if constexpr (AtlasSwizzle) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    impl->StartAtlas();

    impl->text = std::make_unique<TextRasterizer>(options.fonts);
    impl->description = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + " / " +
                        reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::make_unique<GlRenderer>(std::move(impl));
}

GlRenderer::~GlRenderer() {
    if (!_impl) return;
    Impl& i = *_impl;
    for (auto& [key, mesh] : i.meshes) DeleteMesh(mesh);
    for (auto& [key, mesh] : i.backlessMeshes) DeleteMesh(mesh);
    for (auto& [key, texture] : i.textures) glDeleteTextures(1, &texture.id);
    for (auto& [key, array] : i.pictures) glDeleteTextures(1, &array.id);
    glDeleteTextures(1, &i.white);
    glDeleteTextures(1, &i.atlas.id);
    GLuint buffers[] = {i.quadVbo, i.particleVbo, i.particleInstances, i.uiInstanceVbo};
    glDeleteBuffers(4, buffers);
    GLuint arrays[] = {i.quadVao, i.particleVao, i.emptyVao};
    glDeleteVertexArrays(3, arrays);
    for (Program* p : {&i.piece, &i.standard, &i.background, &i.particles, &i.ui}) glDeleteProgram(p->id);
}

bool GlRenderer::Prepare(const Scene& scene) {
    Impl& i = *_impl;
    i.width = Screen::Width();
    i.height = Screen::Height();
    const Vector2 screen{static_cast<float>(i.width), static_cast<float>(i.height)};
    i.prepared = i.builder.Build(scene, screen).Digest(screen);
    return !i.drawn || i.stale || i.prepared != i.drawnDigest;
}

void GlRenderer::Draw() {
    Impl& i = *_impl;
    ++i.frame;
    i.stats = {};
    const DrawList& list = i.builder.Last();
    // A page that ran out of room starts afresh, though not again while the texts of a few frames
    // do not fit it together (they would be placed anew every frame).
    if (i.atlas.full && i.frame - i.atlasStarted > AtlasRestartFrames) {
        i.StartAtlas();
        i.atlasStarted = i.frame;
    }

    glViewport(0, 0, i.width, i.height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const Color base = list.cameras.empty() ? Color::Rgba8(25, 28, 40) : list.cameras.front().background;
    glClearColor(base.r, base.g, base.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    i.DrawBackground(base);
    i.DrawViews(list);
    i.DrawUi(list);
    i.stats.culled = static_cast<int>(list.culled);
    i.text->EndFrame();
    i.Collect();
    i.stats.textures = static_cast<int>(i.textures.size() + i.pictures.size()) + 1;  // and the atlas
    i.drawn = true;
    i.stale = false;
    i.drawnDigest = i.prepared;
}

void GlRenderer::Invalidate() { _impl->stale = true; }

FrameStats GlRenderer::LastFrame() const { return _impl->stats; }

// Copies the last rendered frame into `out`, top row first, at the size that frame was drawn with.
// Before the first Render, or with an empty screen, it returns false and leaves `out` as it was.
bool GlRenderer::ReadPixels(Image& out) {
    Impl& i = *_impl;
    if (!i.drawn || i.width <= 0 || i.height <= 0) return false;
    out.Width = i.width;
    out.Height = i.height;
    out.Rgba.assign(static_cast<std::size_t>(i.width) * i.height * 4, 0);
    std::vector<std::uint8_t> rows(out.Rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, i.width, i.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t stride = static_cast<std::size_t>(i.width) * 4;
    // For a height of 3, output rows 0, 1 and 2 come from GL rows 2, 1 and 0.
    for (int y = 0; y < i.height; ++y)  // GL's first row is the bottom one
        std::copy_n(&rows[static_cast<std::size_t>(i.height - 1 - y) * stride], stride, &out.Rgba[static_cast<std::size_t>(y) * stride]);
    for (std::size_t p = 3; p < out.Rgba.size(); p += 4) out.Rgba[p] = 255;  // the window is opaque
    return true;
}

std::string GlRenderer::Description() const { return _impl->description; }
// This is the builder that Render itself uses, so a piece material set through it takes effect
// with the next frame.
DrawListBuilder& GlRenderer::Builder() { return _impl->builder; }
TextRasterizer& GlRenderer::Text() { return *_impl->text; }

}  // namespace tilvo::engine
