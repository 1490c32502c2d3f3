// GLSL shared by OpenGL 3.3 core and OpenGL ES 3.0: each source starts without a version line
// and ShaderPrefix supplies the dialect's.
#pragma once

namespace tilvo::engine::shaders {

// GLSL wants the version directive ahead of any other code, so this text must come first when a
// shader is assembled, before LightingCommon and the stage's source. The ES branch also sets
// default precisions: ES fragment shaders have none for float, and sampler2DArray, which
// PieceFragment uses, has none either, so those declarations would not compile without them.
// Desktop GLSL needs no such lines.
inline const char* ShaderPrefix(bool gles) {
    return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DArray;\n"
                : "#version 330 core\n";
}

// ---- meshes (pieces and the plain lit shader share the vertex stage) ----
inline const char* MeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iParams;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
// Software GL sets up every interpolated output per triangle, so what is constant over a face
// (instance parameters, colour, which side of the object it is) goes flat.
out vec3 vWorldPos;
out vec3 vNormal;
flat out float vObjNormalZ;
out vec2 vUv;
flat out vec4 vParams;
flat out vec4 vColor;
void main() {
    vec4 world = iModel * vec4(aPos, 1.0);
    vWorldPos = world.xyz;
    // Board objects scale uniformly, so the model matrix itself turns normals (no inverse per vertex).
    vNormal = normalize(mat3(iModel) * aNormal);
    vObjNormalZ = aNormal.z;
    vUv = aUv;
    vParams = iParams;
    vColor = iColor;
    gl_Position = uViewProj * world;
}
)";

// Has no main: it goes between the prefix and a fragment source that calls Shade, as
// StandardFragment and PieceFragment do. uLightDir is the way the light travels, hence the minus,
// and n must have unit length. The highlight uses the half vector between light and viewer and is
// added without the albedo, so it keeps the light's colour. Example: a face turned to both light
// and viewer, with albedo 0.5, ambient 0.2, light 0.8 and gloss 0.3, gives 0.5 * (0.2 + 0.8 +
// 0.22) + 0.24 = 0.85.
inline const char* LightingCommon = R"(
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
vec3 Shade(vec3 albedo, vec3 n, vec3 worldPos, float gloss) {
    vec3 l = -normalize(uLightDir);
    vec3 v = normalize(uCameraPos - worldPos);
    float diffuse = max(dot(n, l), 0.0);
    float specular = pow(max(dot(n, normalize(l + v)), 0.0), 48.0) * gloss;
    // A soft fill from the viewer keeps faces turned from the sun readable.
    float fill = max(dot(n, v), 0.0) * 0.22;
    return albedo * (uAmbient + uLightColor * diffuse + vec3(fill)) + uLightColor * specular;
}
)";

// Pairs with MeshVertex, so the inputs must keep the names, types and flat qualifiers of that
// stage's outputs. The normal is normalized again because interpolation between vertices shortens
// it, and Shade expects unit length. The v coordinate is flipped before sampling: a vertex at uv
// (0, 0) reads the texture at (0, 1). The instance colour multiplies the texel, and its alpha
// multiplies the texel's alpha, which lighting leaves alone.
inline const char* StandardFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
flat in float vObjNormalZ;
in vec2 vUv;
flat in vec4 vParams;
flat in vec4 vColor;
uniform sampler2D uMain;
out vec4 fragColor;
void main() {
    vec4 t = texture(uMain, vec2(vUv.x, 1.0 - vUv.y));
    vec3 albedo = vColor.rgb * t.rgb;
    fragColor = vec4(Shade(albedo, normalize(vNormal), vWorldPos, 0.15), vColor.a * t.a);
}
)";

// The piece: a tile whose ±z faces show a rounded, bevelled face; face-down it carries a quiet
// lattice and an inset ring in the tile colour, face-up a cream frame around the picture.
// The blend (vParams.x) goes from one to the other; the picture is layer vParams.y of uPictures.
inline const char* PieceFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
flat in float vObjNormalZ;
in vec2 vUv;
flat in vec4 vParams;
flat in vec4 vColor;
uniform sampler2DArray uPictures;
out vec4 fragColor;

float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 tile = vColor.rgb;
    vec3 albedo;
    float gloss = 0.30;
    if (abs(vObjNormalZ) > 0.5) {
        vec2 p = vUv * 2.0 - 1.0;
        const float outline = 0.97;
        const float radius = 0.34;
        float d = RoundBox(p, vec2(outline), radius);
        // Bevel: inside a band along the rounded outline the normal leans outwards.
        const float band = 0.24;
        float rim = clamp(1.0 + d / band, 0.0, 1.0);
        vec2 q = abs(p) - vec2(outline - radius);
        vec2 g = (q.x > 0.0 && q.y > 0.0) ? normalize(q) : (q.x > q.y ? vec2(1.0, 0.0) : vec2(0.0, 1.0));
        g *= vec2(p.x < 0.0 ? -1.0 : 1.0, p.y < 0.0 ? -1.0 : 1.0);
        vec3 dp1 = dFdx(vWorldPos), dp2 = dFdy(vWorldPos);
        vec2 duv1 = dFdx(vUv), duv2 = dFdy(vUv);
        vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
        vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
        vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
        float invMax = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
        t *= invMax;
        b *= invMax;
        // The derivative frame comes out mirrored for the engine's left-handed clockwise faces.
        n = normalize(n - (t * g.x + b * g.y) * (rim * rim) * 1.8);

        // Face down.
        float lattice = abs(fract((p.x + p.y) * 2.25) - 0.5) + abs(fract((p.x - p.y) * 2.25) - 0.5);
        float diamonds = smoothstep(0.50, 0.64, lattice);
        float ring = 1.0 - smoothstep(0.018, 0.04, abs(RoundBox(p, vec2(0.62), 0.24)));
        float inner = 1.0 - smoothstep(-0.02, 0.02, RoundBox(p, vec2(0.62), 0.24));
        vec3 down = tile * (0.95 + 0.07 * diamonds * inner) + vec3(0.14) * ring;
        down = mix(down, tile * 1.12, (1.0 - inner) * 0.35);
        if (vParams.z > 0.5) {
            // High contrast: bold dark stripes on the bright tile colour, clear at any size.
            float stripes = step(0.5, fract((p.x + p.y) * 2.0));
            down = mix(tile, vec3(0.06, 0.07, 0.12), stripes * inner * 0.85);
            down = mix(down, vec3(0.06, 0.07, 0.12), ring);
        }

        // Face up.
        vec3 cream = vec3(0.97, 0.95, 0.90);
        float pd = RoundBox(p, vec2(0.78), 0.20);
        float inPicture = 1.0 - smoothstep(-0.012, 0.012, pd);
        vec3 picture = cream;
        if (vParams.y >= 0.0) {
            vec2 uv = p / 0.78 * 0.5 + 0.5;
            picture = texture(uPictures, vec3(uv.x, 1.0 - uv.y, vParams.y)).rgb;
        }
        vec3 up = mix(cream, picture, inPicture);
        albedo = mix(down, up, clamp(vParams.x, 0.0, 1.0));
        // Outside the rounded outline the face is the tile's darker body.
        albedo = mix(albedo, tile * 0.50, smoothstep(0.0, 0.025, d));
    } else {
        albedo = tile * 0.58;
        gloss = 0.10;
    }
    fragColor = vec4(Shade(albedo, n, vWorldPos, gloss), 1.0);
}
)";

// ---- background: a vertical gradient with a soft vignette ----
inline const char* BackgroundVertex = R"(
out vec2 vPos;
void main() {
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    vPos = corners[gl_VertexID];
    gl_Position = vec4(vPos, 0.0, 1.0);
}
)";
// vPos is the clip position from BackgroundVertex. That triangle reaches out to 3 so that it
// covers the whole viewport, and on screen vPos stays within -1..1; t therefore runs from 0 at the
// bottom to 1 at the top. The vignette falls with the squared distance from the centre: 1 in the
// middle, about 0.88 halfway along an edge and about 0.75 in a corner, so the factor stays
// positive.
inline const char* BackgroundFragment = R"(
in vec2 vPos;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() {
    float t = clamp(vPos.y * 0.5 + 0.5, 0.0, 1.0);
    vec3 c = mix(uBottom, uTop, t);
    float vignette = 1.0 - 0.22 * dot(vPos * 0.75, vPos * 0.75);
    fragColor = vec4(c * vignette, 1.0);
}
)";

// ---- particles: camera-facing soft discs ----
inline const char* ParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 3) in vec4 iPosSize;
layout(location = 4) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 world = iPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iPosSize.w;
    vCorner = aCorner * 2.0;
    vColor = iColor;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";
// ParticleVertex doubles the corner, so a quad spanning -0.5..0.5 has a disc of radius 1 touching
// its edges. Alpha is full up to 0.55, half at 0.775 and zero from 1.0 outwards, which hides the
// quad's corners. Nothing is discarded and the colour is not multiplied by alpha, so the soft edge
// depends on blending with straight alpha.
inline const char* ParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float a = 1.0 - smoothstep(0.55, 1.0, length(vCorner));
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// ---- interface: rounded, filled, tinted rectangles (images and text) ----
// Interface quads are instances: every quad's rectangle, colour and fill come with it, so a run
// of quads that share a texture is one draw call (each call costs software GL more than its pixels).
inline const char* UiVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iRect;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec4 iUvRect;
layout(location = 4) in vec4 iShape;  // corner radius, fill method, fill amount
uniform vec2 uScreen;
out vec2 vLocal;
flat out vec4 vColor;
flat out vec4 vUvRect;
flat out vec2 vSize;
flat out float vCorner;
flat out int vFill;
flat out float vFillAmount;
void main() {
    vLocal = aCorner;
    vColor = iColor;
    vUvRect = iUvRect;
    vSize = iRect.zw;
    vCorner = iShape.x;
    vFill = int(iShape.y + 0.5);
    vFillAmount = iShape.z;
    vec2 px = iRect.xy + aCorner * iRect.zw;
    gl_Position = vec4(px / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Fill 1 keeps the left part, 2 the bottom part and 3 a clockwise sweep from the top: the middle
// of the right edge has a = 0.25, so an amount of 0.25 keeps the upper right quarter. Other values
// cut nothing. The radius is limited to half the shorter side, and the distance d, in the units of
// uScreen, fades cover over one unit around the outline (0.5 at d = 0). A uv outside 0..1 is
// discarded, so an image smaller than its quad leaves a gap instead of smeared edge texels.
inline const char* UiFragment = R"(
in vec2 vLocal;
flat in vec4 vColor;
flat in vec4 vUvRect;
flat in vec2 vSize;
flat in float vCorner;
flat in int vFill;
flat in float vFillAmount;
uniform sampler2D uTex;
out vec4 fragColor;
float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    if (vFill == 1 && vLocal.x > vFillAmount) discard;
    if (vFill == 2 && vLocal.y > vFillAmount) discard;
    if (vFill == 3) {
        vec2 c = vLocal - 0.5;
        float a = atan(c.x, c.y) / 6.28318530718;
        if (a < 0.0) a += 1.0;
        if (a > vFillAmount) discard;
    }
    vec2 half_ = vSize * 0.5;
    float cover = 1.0;
    if (vCorner > 0.0) {
        float d = RoundBox(vLocal * vSize - half_, half_, min(vCorner, min(half_.x, half_.y)));
        cover = clamp(0.5 - d, 0.0, 1.0);
    }
    vec2 uv = vUvRect.xy + vLocal * vUvRect.zw;
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) discard;
    vec4 t = texture(uTex, vec2(uv.x, 1.0 - uv.y));
    fragColor = vec4(vColor.rgb * t.rgb, vColor.a * t.a * cover);
}
)";

}  // namespace tilvo::engine::shaders
