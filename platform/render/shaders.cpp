#include "platform/render/shaders.h"

namespace eng::gpu {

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
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vTint;
out vec4 vParams;
out vec3 vLocal;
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
    vLocal = aPos;
    gl_Position = uViewProj * w;
}
)";

const char* const kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vTint;
in vec4 vParams;
in vec3 vLocal;
uniform sampler2D uTex;
uniform vec3 uLightDir;      // the direction light travels
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;           // start, end distance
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

vec3 Lighting(vec3 albedo, vec3 n) {
    float ndl = dot(n, -uLightDir);
    // Wrapped diffuse: soft terminator, shadow sides keep their shape.
    float diffuse = clamp((ndl + 0.35) / 1.35, 0.0, 1.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 c = albedo * (ambient + uLightColor * diffuse * 0.85);
    // A faint rim keeps silhouettes readable against the ground at phone size.
    vec3 v = normalize(uCameraPos - vWorld);
    float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 3.0);
    return c + rim * 0.12 * uAmbientSky;
}

vec3 Fog(vec3 c) {
    float d = distance(uCameraPos, vWorld);
    float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    return mix(c, uFogColor, f * 0.6);
}

void main() {
    vec4 tex = texture(uTex, vUv);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#if KIND == 0 || KIND == 2
    // Lit (2: transparent). Vertex alpha is the tint mask.
    vec3 albedo = vColor.rgb * mix(vec3(1.0), vTint.rgb, vColor.a) * tex.rgb;
    oColor = vec4(Fog(Lighting(albedo, n)), vTint.a * tex.a);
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
    vec3 v = normalize(uCameraPos - vWorld);
    float fresnel = pow(1.0 - abs(dot(n, v)), 2.0);
    float bands = 0.5 + 0.5 * sin(vWorld.y * 9.0 - uTime * 2.5);
    vec3 c = vTint.rgb * (0.8 + 0.5 * fresnel + 0.15 * bands) + vec3(1.0) * edge * 0.8;
    float a = clamp(vTint.a * (0.42 + 0.45 * fresnel + 0.10 * bands) + edge * 0.7, 0.0, 1.0);
    oColor = vec4(c * tex.rgb, a * tex.a);
#endif
}
)";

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

const char* const kOverlayFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUv); }
)";

// One triangle over the whole target; the vertical gradient of the camera's background.
const char* const kSkyVertex = R"(
out float vY;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vY = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in float vY;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 oColor;
void main() { oColor = vec4(mix(uBottom, uTop, clamp(vY, 0.0, 1.0)), 1.0); }
)";

}  // namespace eng::gpu
