/*
 * Supplies the GLSL text of the scene, overlay and sky shaders as string constants. The scene
 * stages test KIND, TEXTURED and WIDE without defining them, and no string carries a #version
 * line, so both have to be put ahead of the text before it is compiled. kSceneCommon must come
 * before either scene stage, because both take uCameraPos, uAmbientSky and RimFog from it. The
 * vertex stage does the lighting and hands its results over in `out` variables, whose names and
 * types must match the `in` ones of the fragment stage or the program does not link.
 */
#include "platform/render/shaders.h"

namespace eng::gpu {

// Both stages of the scene source: the rim and the fog, per vertex or per pixel.
const char* const kSceneCommon = R"(
uniform vec3 uCameraPos;
uniform vec2 uFog;           // start, end distance
uniform vec3 uFogColor;
uniform vec3 uAmbientSky;
// The rim's strength and the fog's share at `world` on a surface facing `n` (unit).
vec2 RimFog(vec3 n, vec3 world) {
    vec3 toCamera = uCameraPos - world;
    float inv = inversesqrt(dot(toCamera, toCamera));
    // A faint rim keeps silhouettes readable against the ground at phone size.
    float edge = 1.0 - clamp(dot(n, toCamera) * inv, 0.0, 1.0);
    float fog = clamp((dot(toCamera, toCamera) * inv - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    return vec2(edge * edge * edge, fog);
}
)";

// Per-vertex: position, normal, uv, colour (alpha: tint mask on lit kinds).
// Per-instance: model matrix, tint colour, texture scale/offset, params (x: "Alpha").
const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iST;
layout(location = 10) in vec4 iParams;
uniform mat4 uViewProj;
uniform vec3 uLightDir;      // the direction light travels
uniform vec3 uLightColor;
uniform vec3 uAmbientGround;
out vec3 vShade;             // lit kinds: the colour the main texture multiplies
out vec3 vAdd;               // lit kinds, not wide: what is added after (rim, fog)
flat out float vAlpha;     // per instance: no interpolation to set up
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vTint;
flat out vec4 vParams;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    mat3 m = mat3(iModel);
    // Inverse transpose of rotation x scale, without an inverse: M * S^-2.
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / max(s2, vec3(1e-8)));
    vWorld = w.xyz;
    vUv = aUv * iST.xy + iST.zw;
    vColor = aColor;
    vTint = iColor;
    vParams = iParams;
    vAlpha = iColor.a;
    vShade = vec3(1.0);
    vAdd = vec3(0.0);
#if KIND == 0 || KIND == 2
    // Lit kinds are lit per vertex: a flat face's colour is one, so its pixels get what
    // they would get lit one by one, and a smooth shape shades as finely as its facets.
    // The rim and the fog too on things small in view, whose faces are small for their
    // distance; per pixel on wide ones (WIDE), as they bend across a large face.
    vec3 n = normalize(vNormal);
    float ndl = dot(n, -uLightDir);
    // Wrapped diffuse: soft terminator, shadow sides keep their shape.
    float diffuse = clamp((ndl + 0.35) / 1.35, 0.0, 1.0);
    vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uLightColor * diffuse * 0.85;
    // Vertex alpha is the tint mask.
    vShade = aColor.rgb * mix(vec3(1.0), iColor.rgb, aColor.a) * light;
    vNormal = n;
#if !WIDE
    // The pixel's colour, shade x texture + rim then mixed with the fog, as one product
    // and one sum.
    vec2 rimFog = RimFog(n, w.xyz);
    float fog = rimFog.y * 0.6;
    vShade *= 1.0 - fog;
    vAdd = (1.0 - fog) * rimFog.x * 0.12 * uAmbientSky + fog * uFogColor;
#if !TEXTURED
    vShade += vAdd;
#endif
#endif
#endif
    gl_Position = uViewProj * w;
}
)";

const char* const kSceneFragment = R"(
in vec3 vShade;
in vec3 vAdd;
flat in float vAlpha;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vTint;
flat in vec4 vParams;
uniform sampler2D uTex;
uniform float uTime;
out vec4 oColor;

float Hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float Noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(Hash(i + vec3(0, 0, 0)), Hash(i + vec3(1, 0, 0)), f.x),
                   mix(Hash(i + vec3(0, 1, 0)), Hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(Hash(i + vec3(0, 0, 1)), Hash(i + vec3(1, 0, 1)), f.x),
                   mix(Hash(i + vec3(0, 1, 1)), Hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}

void main() {
#if TEXTURED
    vec4 tex = texture(uTex, vUv);
#else
    const vec4 tex = vec4(1.0);  // no texture reads as white: the sample is skipped
#endif
#if KIND == 0 || KIND == 2
    // Lit (2: transparent).
#if WIDE
    vec2 rimFog = RimFog(vNormal, vWorld);
    vec3 lit = vShade * tex.rgb + rimFog.x * 0.12 * uAmbientSky;
    oColor = vec4(mix(lit, uFogColor, rimFog.y * 0.6), vAlpha * tex.a);
#elif TEXTURED
    oColor = vec4(vShade * tex.rgb + vAdd, vAlpha * tex.a);
#else
    oColor = vec4(vShade, vAlpha);
#endif
#elif KIND == 1
    vec3 albedo = vColor.rgb * mix(vec3(1.0), vTint.rgb, vColor.a) * tex.rgb;
    oColor = vec4(albedo, vTint.a * tex.a);
#elif KIND == 3
    oColor = vColor * vTint * tex;
#elif KIND == 4
    // Energy field: "Alpha" dissolves it through a noise threshold; 0 leaves nothing.
    float alpha = vParams.x;
    if (alpha <= 0.0) discard;
    float edge = 0.0;
    if (alpha < 1.0) {  // a whole field skips the noise: it keeps every fragment
        float noise = Noise(vWorld * 1.3 + vec3(0.0, uTime * 0.15, 0.0)) * 0.75 + Noise(vWorld * 4.0) * 0.25;
        if (noise > alpha) discard;
        edge = smoothstep(alpha - 0.12, alpha, noise);
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPos - vWorld);
    float grazing = 1.0 - abs(dot(n, v));
    float fresnel = grazing * grazing;
    float bands = 0.5 + 0.5 * sin(vWorld.y * 9.0 - uTime * 2.5);
    vec3 c = vTint.rgb * (0.8 + 0.5 * fresnel + 0.15 * bands) + vec3(1.0) * edge * 0.8;
    float a = clamp(vTint.a * (0.42 + 0.45 * fresnel + 0.10 * bands) + edge * 0.7, 0.0, 1.0);
    oColor = vec4(c * tex.rgb, a * tex.a);
#endif
}
)";

// Positions arrive in the units of uScreen and are scaled to clip space, -1 to 1 on each axis.
// With uScreen 800 x 600, the point (400, 150) becomes (0.5, 0.25), then (0, -0.5). Clip space has
// y pointing up, so y = 0 is the bottom edge and callers must give positions that way round.
// uScreen must not be zero on either axis, since it is the divisor.
const char* const kOverlayVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Multiplies all four channels and discards nothing, so transparent parts depend on the blend
// state set for the draw. A white texture leaves the vertex colour as it is, which lets plain
// shapes and textured ones use the same program.
const char* const kOverlayFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUv); }
)";

// The vertical gradient of the camera's background, over the parts of the target that
// may show it (positions in clip space).
const char* const kSkyVertex = R"(
layout(location = 0) in vec2 aPos;
out float vY;
void main() {
    vY = aPos.y * 0.5 + 0.5;
    gl_Position = vec4(aPos, 1.0, 1.0);
}
)";

// vY runs from 0 at the bottom of clip space to 1 at the top, so 0.25 gives three quarters of
// uBottom and one quarter of uTop. The gradient follows the position in the target, not the shape
// drawn, so several separate pieces still join into one sky. The vertex stage sets z = w = 1,
// which puts the sky on the far plane. Alpha is fixed at 1.
const char* const kSkyFragment = R"(
in float vY;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 oColor;
void main() { oColor = vec4(mix(uBottom, uTop, clamp(vY, 0.0, 1.0)), 1.0); }
)";

}  // namespace eng::gpu
