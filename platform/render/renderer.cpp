/*
 * Draws the cameras with OpenGL into an off-window screen target, lays the UI quads over it,
 * resolves the samples, then shows the picture or reads it back. RenderFrame takes the cameras by
 * depth, and DrawScene runs the steps of a pass in a fixed order, since they hand work on through
 * `pass` and the per-frame lists. GPU copies of meshes and textures are made on first draw and
 * refreshed when their revision moves; a context serial beside the handles tells which context
 * they belong to. One renderer runs at a time, and an offscreen one can leave its context to the
 * next.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_context.h"
#include "platform/render/gpu_release.h"
#include "platform/render/renderers.h"
#include "platform/render/shaders.h"
#include "platform/input/input.h"
#include "platform/particles/particle_system.h"
#include "platform/particles/particles.h"

namespace eng {

namespace {

// The running renderer: Create sets it and the destructor clears it. The release functions at the
// end compare its context serial with the one stored beside a handle before they delete anything.
Renderer* g_current = nullptr;

constexpr int kSceneKinds = 5;  // Lit, Unlit, Transparent, SpritesDefault, EnergyField
// Each kind comes untextured and textured (on a software rasterizer the texture read of
// an untextured material, white, is a fifth of the scene's shading), and narrow and wide:
// lit kinds light the rim and the fog per vertex on things small in view, per pixel on
// things wider than kWideSpan of the view's height.
constexpr int kScenePrograms = kSceneKinds * 4;
constexpr float kWideSpan = 0.25f;
constexpr float kNoStop = -std::numeric_limits<float>::infinity();  // a batch that runs to the end

// These numbers reach the shaders as KIND, which Init derives from the program index as k / 4.
// Changing the order here means changing the shader source and kSceneKinds with it. Overlay has no
// scene program of its own and shares the sprite one.
int KindIndex(ShaderKind k) {
    switch (k) {
        case ShaderKind::Lit: return 0;
        case ShaderKind::Unlit: return 1;
        case ShaderKind::Transparent: return 2;
        case ShaderKind::SpritesDefault:
        case ShaderKind::Overlay: return 3;
        case ShaderKind::EnergyField: return 4;
    }
    // Reached by a value outside the listed kinds, which then draws as Lit.
    return 0;
}

// Packs kind, textured and wide into one index. Transparent, textured and wide gives (2 * 2 + 1) *
// 2 + 1 = 11, and Init unpacks 11 as KIND 11 / 4 = 2, TEXTURED 11 / 2 % 2 = 1, WIDE 11 % 2 = 1.
// Both sides must change together. Dropping `wide` for the unlit kinds keeps their items in one
// program, so they can still share a batch.
int ProgramIndex(ShaderKind k, const Texture* texture, bool wide = false) {
    const int kind = KindIndex(k);
    const bool lit = k == ShaderKind::Lit || k == ShaderKind::Transparent;  // the others draw the same either way
    return (kind * 2 + (texture ? 1 : 0)) * 2 + (wide && lit ? 1 : 0);
}

// The interleaved vertex of meshes, lines and particles as the GPU reads it. MeshVertexAttribs
// describes this layout to GL, so a new field needs an attribute there and a value in EnsureMesh,
// CollectLines and CollectParticles.
struct MeshVertex {
    float pos[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
};
// 12 bytes of position, 12 of normal, 8 of uv and 4 of colour: no padding.
static_assert(sizeof(MeshVertex) == 36);

// What differs between the copies in one instanced draw. BindInstanceAttribs feeds it to
// attributes 4 to 10, the matrix taking four of them. `st` holds the texture scale in its first
// two values and the offset in the last two.
struct InstanceData {
    float model[16];
    float color[4];
    float st[4];
    float params[4];
};
static_assert(sizeof(InstanceData) == 112);

struct OverlayVertex {
    float pos[2];
    float uv[2];
    float color[4];
};

// Clamped first, so a colour above 1 saturates instead of wrapping round. 0.5 becomes 127.5 and
// rounds to 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(math::Clamp01(v) * 255.0f)); }

// A uniform that a program variant does not use has location -1, and glUniform calls ignore that
// location. UseProgram can therefore set the whole list without asking which kind it has.
struct SceneUniforms {
    GLint viewProj = -1, tex = -1, lightDir = -1, lightColor = -1, ambientSky = -1, ambientGround = -1;
    GLint cameraPos = -1, fogColor = -1, fog = -1, time = -1;
};

// One thing to draw this pass; sorted, then merged into instanced batches.
struct DrawItem {
    std::uint32_t order;  // gather order: ties keep it (std::sort, which needs no buffer)
    const Mesh* mesh;
    int program;
    const Texture* texture;
    bool twoSided;
    // Depth of the bounds' centre along the camera's forward axis, not the straight distance. It
    // is negative for a centre behind the camera. Shadows leave it at 0.
    float distance;
    InstanceData inst;
};

// A range of `lineVerts` to draw: one line as a strip, or one particle system as separate
// triangles. The vertices are already in world space, so the instance carries an identity matrix
// and just the material's values.
struct LineDraw {
    std::uint32_t order;
    GLenum mode;
    bool particles;    // billboards of one system: neighbours in the vertex buffer merge
    float distance;    // view depth, for back-to-front order among blended things
    int program;
    const Texture* texture;
    GLint first;
    GLsizei count;
    InstanceData inst;
};

// Six planes of a view-projection matrix (Gribb-Hartmann), for sphere culling.
struct Frustum {
    Vector4 planes[6];
    // A clip-space point is inside when x, y and z lie between -w and w, so each plane is the
    // matrix's fourth row plus or minus another row. GLM indexes by column, hence the transpose.
    explicit Frustum(const Matrix4& m) {
        const Matrix4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        // Unit normals make the plane equation a distance in world units, which Sees compares with
        // a radius.
        for (auto& p : planes) p /= glm::length(Vector3(p));
    }
    // Conservative: a sphere near a corner of the frustum can pass while lying outside it. That
    // costs a needless draw, whereas the reverse would make a visible thing vanish. A sphere that
    // just touches a plane counts as seen.
    bool Sees(const Vector3& c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(Vector3(p), c) + p.w < -r) return false;
        return true;
    }
};

// With no material the instance gets white, an unscaled texture and alpha 1, so colours stored in
// the vertices come through unchanged. Shadows and particles rely on that.
void WriteInstance(InstanceData& d, const Matrix4& model, const Material* m) {
    std::memcpy(d.model, &model[0][0], sizeof d.model);
    Color c = m ? m->GetColor(Material::kColor) : Color::White();
    d.color[0] = c.r; d.color[1] = c.g; d.color[2] = c.b; d.color[3] = c.a;
    Vector2 off = m ? m->GetTextureOffset(Material::kMainTex) : Vector2(0);
    Vector2 sc = m ? m->GetTextureScale(Material::kMainTex) : Vector2(1);
    d.st[0] = sc.x; d.st[1] = sc.y; d.st[2] = off.x; d.st[3] = off.y;
    d.params[0] = m ? m->GetFloat(Material::kAlpha) : 1.0f;
    d.params[1] = d.params[2] = d.params[3] = 0;
}

// A round coverage texture: full to `inner` of the radius, then a smooth fall-off.
std::unique_ptr<Texture> SoftDisc(float inner, float peak) {
    constexpr int kSize = 32;
    auto t = Texture::Create(kSize, kSize, TextureFormat::Alpha8);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Samples at pixel centres, mapped to -1..1 across the texture: x = 0 gives 0.5 / 32 *
            // 2 - 1, about -0.97. This keeps the disc symmetrical.
            const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
            // 0 inside `inner` and 1 at the rim or beyond it, so the corners of the square come
            // out empty. `inner` has to stay below 1, or the division has nothing to divide by.
            const float f = math::Clamp01((std::sqrt(dx * dx + dy * dy) - inner) / (1 - inner));
            // A smoothstep turned upside down: f = 0.5 gives 0.25 * 2 = 0.5, so half of `peak` is
            // left midway through the fall-off. The slope is zero at both ends, which leaves no
            // visible ring.
            t->SetPixel(x, y, {1, 1, 1, peak * (1 - f * f * (3 - 2 * f))});
        }
    return t;
}

// Vertex attributes 0-3 of the bound VAO from the bound buffer of MeshVertex.
void MeshVertexAttribs() {
    // GL stores the buffer bound at the time of each pointer call in the VAO, so both must be
    // bound before this runs. Later draws then need just the VAO.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    // GL_TRUE maps the bytes 0..255 to 0..1 for the shader.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
}

// Puts `bytes` of `data` at the start of the bound array buffer, growing it (twice as much
// as was there, so a growing list settles) when it is too small.
void StreamArray(std::size_t& capacity, const void* data, std::size_t bytes) {
    // `capacity` must belong to the buffer that is bound, as it is the sole record of its size.
    // With 1000 bytes there, a need of 1200 allocates 2000, and a need of 5000 allocates 5000.
    // Growing discards the old contents, which does no harm since the callers write their data
    // again from the start.
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// The two strings are compiled as one source, header first, so its version line and defines apply
// to the body. Returns 0 and puts the compiler's log in `error` when that fails; otherwise the
// caller owns the shader.
GLuint Compile(GLenum type, const char* header, const char* body, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* parts[2] = {header, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* header, const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, header, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, header, fs, error);
    // From here each failing path frees what was made before it, so a result of 0 leaves nothing
    // for the caller to delete.
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader still attached to a program is just marked for deletion and goes when the program
    // does, so both can be let go before the link result is known.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}


// ---- where the sky shows ----
// The sky is a vertical gradient behind everything, so only pixels that nothing covers
// need it. A box or plane drawn opaque covers the projection of each bounding-box face it
// claims (Mesh::CoveredBoundsFaces) and faces the camera with; the sky is drawn in bands
// of rows less the spans such faces surely cover, kept a margin inside their edges for the
// samples of a pixel and rounding.
constexpr int kSkyBand = 16;         // rows per band
constexpr float kCoverMargin = 2;    // pixels

// A convex polygon on the target, in pixels.
struct ScreenPolygon {
    // Eight places suffice: a face has four corners, and each of the three cuts in ProjectFace
    // adds at most one to a convex polygon, which makes seven. n = 0 means that nothing is left to
    // use.
    Vector2 p[8];
    int n = 0;
};

// The part of the convex polygon `in` where `inside` (a linear function) is not negative.
template <class F>
int ClipPolygon(const Vector4* in, int n, Vector4* out, F inside) {
    // Walks round the edges, keeping the corners inside and adding a point wherever an edge
    // crosses the border. `out` needs room for n + 1 points and must not be the array being read.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Vector4& a = in[i];
        const Vector4& b = in[(i + 1) % n];
        const float da = inside(a), db = inside(b);
        if (da >= 0) out[m++] = a;
        // The crossing divides the edge in the ratio of the two values: da = 1 and db = -3 put it
        // 1 / 4 of the way from a to b. One value is negative and the other is not, so the divisor
        // cannot be zero.
        if ((da >= 0) != (db >= 0)) out[m++] = a + (b - a) * (da / (da - db));
    }
    return m;
}

// The face's corners in clip space cut to what lies between the near plane and just
// inside the far one (there the depth is below the sky's), in pixels of a w x h target.
ScreenPolygon ProjectFace(const Matrix4& clipFromLocal, const Vector3 corners[4], int w, int h) {
    // Two buffers used in turn, because a cut cannot write into its own input.
    Vector4 a[8], b[8];
    for (int i = 0; i < 4; ++i) a[i] = clipFromLocal * Vector4(corners[i], 1);
    // The cuts come before the division by w. A corner behind the camera has a negative w and
    // would otherwise land mirrored on the wrong side of the picture. The first cut keeps z >= -w,
    // GL's near plane.
    int n = ClipPolygon(a, 4, b, [](const Vector4& v) { return v.z + v.w; });
    n = ClipPolygon(b, n, a, [](const Vector4& v) { return v.w * (1 - 1e-4f) - v.z; });
    // What is left has a positive w, so the division below is defined even where the near cut
    // alone would let a point with w = 0 through.
    n = ClipPolygon(a, n, b, [](const Vector4& v) { return v.w - 1e-6f; });
    ScreenPolygon out;
    if (n < 3) return out;
    // From -1..1 to pixels: a value of 0.5 on a target 1280 wide gives 0.75 * 1280 = 960. Row 0 is
    // the bottom one, as in GL, and points may lie outside the target.
    for (int i = 0; i < n; ++i)
        out.p[i] = {(b[i].x / b[i].w * 0.5f + 0.5f) * static_cast<float>(w), (b[i].y / b[i].w * 0.5f + 0.5f) * static_cast<float>(h)};
    out.n = n;
    return out;
}

// The span [left, right] of the convex polygon along row y; false when the row misses it.
bool SpanAt(const ScreenPolygon& poly, float y, float& left, float& right) {
    // Starts as an empty span, left above right, which each edge touching the row then widens. If
    // none does, the final test fails.
    left = std::numeric_limits<float>::infinity();
    right = -left;
    for (int i = 0; i < poly.n; ++i) {
        const Vector2 a = poly.p[i], b = poly.p[(i + 1) % poly.n];
        // Skips an edge that lies wholly above or below the row. One that merely touches it with
        // an end still counts, so a row through a corner is not missed.
        if ((y < a.y && y < b.y) || (y > a.y && y > b.y)) continue;
        // A level edge on the row gives both its ends, and testing for it also avoids dividing by
        // zero. For the others both values are the single crossing.
        const float x = a.y == b.y ? std::min(a.x, b.x) : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        const float x2 = a.y == b.y ? std::max(a.x, b.x) : x;
        left = std::min(left, x);
        right = std::max(right, x2);
    }
    return left <= right;
}
}  // namespace

// The GL objects and working lists behind a Renderer. The destructor may hand the whole struct to
// the next renderer, so a new member that refers to the engine's cameras, assets or other objects
// must be cleared there as well.
struct Renderer::Impl {
    std::unique_ptr<gpu::GlContext> context;
    // Copied from the context in Create. EnsureMesh, EnsureTexture and EnsureTarget discard
    // handles stamped with another value.
    std::uint32_t serial = 0;

    // The PNG file in hand: its pixels and path belong to the worker until it is joined.
    std::thread pngWorker;
    std::vector<std::uint8_t> pngPixels;
    std::filesystem::path pngPath;
    // Written by the worker and read after the join. Empty means that the file was written or that
    // none was started.
    std::string pngError;

    GLuint scene[kScenePrograms] = {};
    SceneUniforms su[kScenePrograms];
    GLuint overlayProgram = 0, skyProgram = 0;
    GLint overlayScreen = -1, overlayTex = -1, skyTop = -1, skyBottom = -1;

    GLuint instanceVbo = 0;
    // Bytes allocated for the buffer named above it, kept by StreamArray. The other capacities
    // pair up in the same way.
    std::size_t instanceCapacity = 0;
    GLuint skyVao = 0, skyVbo = 0;
    std::size_t skyCapacity = 0;
    GLuint lineVao = 0, lineVbo = 0;
    std::size_t lineCapacity = 0;
    GLuint overlayVao = 0, overlayVbo = 0;
    std::size_t overlayCapacity = 0;
    std::unique_ptr<Texture> white;

    // The screen: multisampled target resolved into a plain one (read back, shown).
    int samples = 1;
    // These three stay 0 when `samples` is 1; the scene is then drawn straight into `fbo` and
    // Resolve has nothing to do.
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    GLuint fbo = 0, color = 0, depth = 0;

    // Per-frame lists, kept warm.
    std::vector<DrawItem> opaque, transparent, shadows;
    struct Cover {
        Matrix4 model;
        const Mesh* mesh;
    };
    std::vector<Cover> covers;               // opaque boxes and planes of the pass
    std::vector<ScreenPolygon> coverPolygons;
    std::vector<std::pair<float, float>> bandSpans, lastSpans;
    std::vector<Vector2> skyVerts;           // the sky's triangles, in clip space
    std::unique_ptr<Mesh> shadowQuad;
    std::unique_ptr<Texture> shadowTexture;
    std::vector<InstanceData> instances;
    std::vector<LineDraw> lines;
    // Shared by lines and particles. CollectLines empties it and CollectParticles appends, so they
    // must run in that order.
    std::vector<MeshVertex> lineVerts;
    std::vector<Camera*> cameras;
    std::vector<OverlayQuad> overlay;
    bool overlayClosed = false;  // the render step passed without drawing these quads
    std::vector<OverlayVertex> overlayVerts;
    std::vector<MeshVertex> uploadScratch;
    std::vector<std::uint8_t> readScratch;
    std::vector<std::uint8_t> expandScratch;  // one-channel textures as four channels (WebGL)
    // Which programs already hold this pass's uniforms. BeginPass clears the flags, because the
    // camera and the light may differ from the last pass.
    bool programSet[kScenePrograms] = {};

    bool Init(const RenderConfig& config, std::string& error);
    void MakeHelpers();
    void DropHelpers();
    void Shutdown();
    bool ready = false;  // Init went through
    bool MakeScreen(int w, int h, int samples);
    void EnsureMesh(const Mesh& m);
    GLuint EnsureTexture(const Texture* t);
    bool EnsureTarget(RenderTexture& rt);
    void Resolve(GLuint msFbo, GLuint fbo, int w, int h);  // no-op without a multisampled source
    bool DrawToTexture(Camera& cam, RenderTexture& rt, RenderStats& stats);
    void BindInstanceAttribs(GLuint vao, std::size_t firstInstance);
    // One camera's pass, in steps; `pass` holds what the steps share.
    struct Pass {
        // These pointers are set by BeginPass and are meant to be read during that pass alone.
        Camera* cam = nullptr;
        RenderStats* stats = nullptr;
        Matrix4 viewProj{1.0f};
        Vector3 camPos{0}, camFwd{0, 0, 1}, lightDir{0, -1, 0};
        int width = 0, height = 0;
        Color lightColor, ambientSky, ambientGround;
        float time = 0;
        std::size_t transparentBase = 0, lineBase = 0, shadowBase = 0;  // first instance of each list
    } pass;
    void DrawScene(Camera& cam, GLuint targetFbo, int w, int h, RenderStats& stats);
    void BeginPass(Camera& cam, GLuint targetFbo, int w, int h, RenderStats& stats);  // target, clear, pass values
    void Gather();
    float ViewSpan(float radius, float distance) const;
    const Mesh* LevelOfDetail(const Mesh& mesh, float span) const;
    void Sort();
    void Upload();
    void DrawOpaque();
    void CutSky();
    void AddSkyRect(float x0, float y0, float x1, float y1);
    void DrawBlended();
    void UseProgram(int program);
    std::size_t DrawBatch(const std::vector<DrawItem>& items, std::size_t i, std::size_t instanceBase, float stop);
    std::size_t DrawLines(std::size_t k, float stop);
    void CollectLines(Camera& cam, const Vector3& camPos, const Vector3& camForward);
    void CollectParticles(Camera& cam);
    std::unique_ptr<Texture> particleTexture;
    std::vector<std::pair<float, ParticleSystem*>> particleOrder;  // this pass only
    void DrawOverlay(int w, int h, RenderStats& stats);
    void Present(int w, int h);
};

// Needs the context to be current. On failure it returns with whatever it had made so far; the
// destructor then runs Shutdown, which copes with names that are still 0.
bool Renderer::Impl::Init(const RenderConfig& config, std::string& error) {
    for (int k = 0; k < kScenePrograms; ++k) {
        // Compiles one variant per index by undoing the packing of ProgramIndex. The defines go
        // between the GLSL header and the common source, since a version line has to come first
        // and the code after it tests them.
        const std::string header = std::string(gpu::kGlslHeader) + "#define KIND " + std::to_string(k / 4) + "\n#define TEXTURED " + std::to_string(k / 2 % 2) +
                                   "\n#define WIDE " + std::to_string(k % 2) + "\n" + gpu::kSceneCommon;
        scene[k] = Link(header.c_str(), gpu::kSceneVertex, gpu::kSceneFragment, error);
        if (!scene[k]) return false;
        GLuint p = scene[k];
        SceneUniforms& u = su[k];
        u.viewProj = glGetUniformLocation(p, "uViewProj");
        u.tex = glGetUniformLocation(p, "uTex");
        u.lightDir = glGetUniformLocation(p, "uLightDir");
        u.lightColor = glGetUniformLocation(p, "uLightColor");
        u.ambientSky = glGetUniformLocation(p, "uAmbientSky");
        u.ambientGround = glGetUniformLocation(p, "uAmbientGround");
        u.cameraPos = glGetUniformLocation(p, "uCameraPos");
        u.fogColor = glGetUniformLocation(p, "uFogColor");
        u.fog = glGetUniformLocation(p, "uFog");
        u.time = glGetUniformLocation(p, "uTime");
    }
    overlayProgram = Link(gpu::kGlslHeader, gpu::kOverlayVertex, gpu::kOverlayFragment, error);
    skyProgram = Link(gpu::kGlslHeader, gpu::kSkyVertex, gpu::kSkyFragment, error);
    if (!overlayProgram || !skyProgram) return false;
    overlayScreen = glGetUniformLocation(overlayProgram, "uScreen");
    overlayTex = glGetUniformLocation(overlayProgram, "uTex");
    skyTop = glGetUniformLocation(skyProgram, "uTop");
    skyBottom = glGetUniformLocation(skyProgram, "uBottom");

    // This buffer has no vertex array of its own: BindInstanceAttribs attaches it to the array of
    // whatever mesh is about to be drawn.
    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &skyVao);
    glGenBuffers(1, &skyVbo);
    glBindVertexArray(skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), nullptr);

    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineVbo);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    // Describes just the per-vertex attributes. DrawLines adds the per-instance ones before each
    // draw, as their offset changes.
    MeshVertexAttribs();

    glGenVertexArrays(1, &overlayVao);
    glGenBuffers(1, &overlayVbo);
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
    glBindVertexArray(0);

    MakeHelpers();

    // The winding rule of mesh.h seen through our view flip: front faces are clockwise.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // Rows are packed without gaps on the CPU. GL's default alignment of 4 would expect a row of
    // five RGB pixels to take 16 bytes instead of 15 and skew the picture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!MakeScreen(config.width, config.height, config.samples)) {
        error = "the screen target is incomplete";
        return false;
    }
    // Room for an ordinary frame, so the lists seldom allocate while drawing. These are not
    // limits.
    opaque.reserve(1024);
    transparent.reserve(256);
    covers.reserve(64);
    coverPolygons.reserve(256);
    bandSpans.reserve(64);
    lastSpans.reserve(64);
    skyVerts.reserve(4096);
    instances.reserve(1024);
    return true;
}

// The renderer's own textures and mesh. They are objects of the engine's table, so a
// renderer kept for the next engine makes them again when that one takes it, at the point
// of its start-up where a new renderer would.
void Renderer::Impl::MakeHelpers() {
    // Runs on both ways through Create: from Init for a new context, and directly for a kept one
    // whose old helpers were dropped.
    white = Texture::Solid(1, 1, Color::White());
    white->SetName("White (renderer)");
    // Contact shadows: a flat quad facing up and a soft round coverage texture.
    MeshBuilder b;
    b.SetColor(Color::Black());
    b.Quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
    shadowQuad = b.Build("Shadow");
    for (std::size_t i = 0; i < shadowQuad->positions.size(); ++i)
        shadowQuad->uvs[i] = {shadowQuad->positions[i].x + 0.5f, shadowQuad->positions[i].z + 0.5f};
    // The shadow is full to 0.35 of its radius and 0.42 opaque at most, so the ground shows
    // through. The particle disc has a wider core and reaches full opacity.
    shadowTexture = SoftDisc(0.35f, 0.42f);
    particleTexture = SoftDisc(0.55f, 1.0f);
}

void Renderer::Impl::DropHelpers() {
    white.reset();
    shadowQuad.reset();
    shadowTexture.reset();
    particleTexture.reset();
}

bool Renderer::Impl::MakeScreen(int w, int h, int wantSamples) {
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The inner max keeps the clamp's upper limit from falling below its lower one. Asking for 8
    // samples where the driver offers 4 gives 4, and asking for 0 gives 1.
    samples = std::clamp(wantSamples, 1, std::max(1, static_cast<int>(maxSamples)));

    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;

    // Multisampled storage cannot be read back directly, so it is a second target of the same size
    // whose samples Resolve averages into the plain one.
    if (samples > 1) {
        glGenFramebuffers(1, &msFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        glGenRenderbuffers(1, &msColor);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        glGenRenderbuffers(1, &msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    }
    // Clears the target that scenes draw into, so a first camera that clears nothing starts from
    // black and a known depth.
    glBindFramebuffer(GL_FRAMEBUFFER, samples > 1 ? msFbo : fbo);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// Needs its context to be current and must run once, since the fields keep their old names
// afterwards; both callers then destroy the context. GL ignores the name 0 in these calls, so an
// Init that stopped halfway is released by the same code.
void Renderer::Impl::Shutdown() {
    for (GLuint& p : scene) if (p) glDeleteProgram(p);
    if (overlayProgram) glDeleteProgram(overlayProgram);
    if (skyProgram) glDeleteProgram(skyProgram);
    GLuint buffers[] = {instanceVbo, lineVbo, overlayVbo, skyVbo};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {skyVao, lineVao, overlayVao};
    glDeleteVertexArrays(3, vaos);
    GLuint fbos[] = {fbo, msFbo};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[] = {depth, msColor, msDepth};
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(1, &color);
    DropHelpers();
}

void Renderer::Impl::EnsureMesh(const Mesh& m) {
    Mesh::Gpu& g = m.gpu;
    if (g.context != serial) g = {};  // handles of a dead context: start over
    // The usual case: the GPU copy matches the arrays. An edit to the arrays that leaves the
    // revision alone stops here and is not uploaded.
    if (g.vao && g.revision == m.Revision()) return;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        g.context = serial;
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        MeshVertexAttribs();
        // The index buffer binding is stored in the vertex array, unlike the plain array buffer
        // binding. That is why the other branch rebinds just the vertex buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    const std::size_t n = m.positions.size();
    // Positions decide the vertex count. Where another array is shorter, the vertex gets an upward
    // normal, uv (0, 0) or white, so a mesh with positions and indices alone can still be drawn.
    uploadScratch.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        MeshVertex& v = uploadScratch[i];
        const Vector3& p = m.positions[i];
        const Vector3 nn = i < m.normals.size() ? m.normals[i] : Vector3(0, 1, 0);
        const Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2(0);
        const Color c = i < m.colors.size() ? m.colors[i] : Color::White();
        v.pos[0] = p.x; v.pos[1] = p.y; v.pos[2] = p.z;
        v.normal[0] = nn.x; v.normal[1] = nn.y; v.normal[2] = nn.z;
        v.uv[0] = uv.x; v.uv[1] = uv.y;
        v.color[0] = Byte(c.r); v.color[1] = Byte(c.g); v.color[2] = Byte(c.b); v.color[3] = Byte(c.a);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(MeshVertex)), uploadScratch.data(), GL_STATIC_DRAW);
    // Goes into this mesh's index buffer because its vertex array is bound; with another array
    // bound it would overwrite that one's indices.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(), GL_STATIC_DRAW);
    g.revision = m.Revision();
}

// Returns a handle ready to sample, the white texture's when `t` is null. It binds the texture
// just when it uploads, so the caller has to bind the result.
GLuint Renderer::Impl::EnsureTexture(const Texture* t) {
    if (!t) t = white.get();
    Texture::Gpu& g = t->gpu;
    if (g.context != serial) g = {};
    if (g.handle && g.revision == t->Revision()) return g.handle;
    if (!g.handle) {
        glGenTextures(1, &g.handle);
        g.context = serial;
    }
    glBindTexture(GL_TEXTURE_2D, g.handle);
    GLenum internal = GL_RGBA8, format = GL_RGBA;
    if (t->Format() == TextureFormat::RGB24) internal = GL_RGB8, format = GL_RGB;
    // Without pixels GL still allocates the storage, with undefined contents.
    const std::uint8_t* pixels = t->Pixels().empty() ? nullptr : t->Pixels().data();
    if (t->Format() == TextureFormat::Alpha8) {
#ifdef __EMSCRIPTEN__
        // WebGL 2 has no texture swizzles: white with that alpha, four bytes a pixel.
        if (pixels) {
            // Pixel i takes bytes i * 4 to i * 4 + 3, the last one being its coverage.
            expandScratch.resize(t->Pixels().size() * 4);
            for (std::size_t i = 0; i < t->Pixels().size(); ++i) {
                expandScratch[i * 4] = expandScratch[i * 4 + 1] = expandScratch[i * 4 + 2] = 255;
                expandScratch[i * 4 + 3] = pixels[i];
            }
            pixels = expandScratch.data();
        }
#else
        internal = GL_R8, format = GL_RED;
        // Makes the single channel sample as (1, 1, 1, value), so the shaders handle a coverage
        // texture like an RGBA one.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
#endif
    }
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), t->Width(), t->Height(), 0, format, GL_UNSIGNED_BYTE, pixels);
    // Both filters are set because just level 0 exists: GL's default minifying filter expects
    // mipmaps and would leave the texture incomplete.
    const GLint filter = t->filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = t->wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.revision = t->Revision();
    return g.handle;
}

bool Renderer::Impl::EnsureTarget(RenderTexture& rt) {
    RenderTexture::Gpu& g = rt.gpu;
    if (g.context == serial && g.fbo) return true;
    // Names from another context mean nothing in this one, so they are forgotten rather than
    // deleted.
    g = {};
    g.context = serial;
    glGenFramebuffers(1, &g.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glGenTextures(1, &g.color);
    glBindTexture(GL_TEXTURE_2D, g.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.Width(), rt.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.color, 0);
    if (rt.DepthBits() > 0) {
        glGenRenderbuffers(1, &g.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
        // A request for 16 bits gets 16 and a larger one gets 24. This belongs to the plain
        // target, which is drawn into directly when there is no multisampling.
        glRenderbufferStorage(GL_RENDERBUFFER, rt.DepthBits() > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, rt.Width(), rt.Height());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    if (samples <= 1) return true;
    // Drawn multisampled like the screen, so captures are as smooth as frames.
    glGenFramebuffers(1, &g.msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.msFbo);
    glGenRenderbuffers(1, &g.msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, g.msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, rt.Width(), rt.Height());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.msColor);
    glGenRenderbuffers(1, &g.msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, g.msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, rt.Width(), rt.Height());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.msDepth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void Renderer::Impl::Resolve(GLuint from, GLuint to, int w, int h) {
    // A zero source means that the scene was drawn straight into the plain target.
    if (!from) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Copying between equal rectangles averages the samples; GL does not allow scaling in a
    // multisampled blit. Both framebuffer bindings are left changed, so whoever draws next has to
    // bind its own.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

bool Renderer::Impl::DrawToTexture(Camera& cam, RenderTexture& rt, RenderStats& stats) {
    if (!EnsureTarget(rt)) return false;
    // Draws into the multisampled target where there is one. The plain one, whose colour texture
    // can be sampled and read, is filled by the Resolve that follows.
    DrawScene(cam, rt.gpu.msFbo ? rt.gpu.msFbo : rt.gpu.fbo, rt.Width(), rt.Height(), stats);
    Resolve(rt.gpu.msFbo, rt.gpu.fbo, rt.Width(), rt.Height());
    return true;
}

void Renderer::Impl::BindInstanceAttribs(GLuint vao, std::size_t firstInstance) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // The draw calls used here have no base-instance argument, so the start goes into the
    // pointers: a batch beginning at instance 10 reads from byte 1120. The pointers are therefore
    // set again for each batch.
    const std::size_t base = firstInstance * sizeof(InstanceData);
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(4 + i);
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + offsetof(InstanceData, model) + i * 16));
        // A divisor of 1 advances the attribute once per instance instead of once per vertex. A
        // matrix attribute takes four slots, one for each column.
        glVertexAttribDivisor(4 + i, 1);
    }
    const std::size_t tails[3] = {offsetof(InstanceData, color), offsetof(InstanceData, st), offsetof(InstanceData, params)};
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(8 + i);
        glVertexAttribPointer(8 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + tails[i]));
        glVertexAttribDivisor(8 + i, 1);
    }
}

void Renderer::Impl::CollectLines(Camera& cam, const Vector3& camPos, const Vector3& camForward) {
    lines.clear();
    // Also drops the last pass's particles, which live in the same list.
    lineVerts.clear();
    for (LineDrawer* lr : LineDrawer::All()) {
        const int n = lr->positionCount();
        // A line needs two points to have a direction. The mask has one bit per layer, so layer 3
        // is drawn when bit 8 is set.
        if (n < 2 || !(cam.cullingMask & (1 << lr->Owner().Layer()))) continue;
        auto pts = lr->Positions();
        Matrix4 xf = lr->useWorldSpace ? Matrix4(1) : lr->GetTransform().LocalToWorld();
        auto world = [&](int i) { return Vector3(xf * Vector4(pts[static_cast<std::size_t>(i)], 1)); };
        float total = 0;
        // The whole length is needed first, so that width and colour follow distance along the
        // line and not the number of points. Unevenly spaced points then do not bunch the
        // gradient.
        for (int i = 1; i < n; ++i) total += glm::distance(world(i - 1), world(i));
        const GLint first = static_cast<GLint>(lineVerts.size());
        float along = 0;
        for (int i = 0; i < n; ++i) {
            Vector3 p = world(i);
            if (i > 0) along += glm::distance(world(i - 1), p);
            // Runs from the previous point to the next, which turns the ribbon gradually at a
            // bend. At either end the clamped index leaves the one segment there is.
            Vector3 tangent = world(std::min(i + 1, n - 1)) - world(std::max(i - 1, 0));
            Vector3 toCamera = cam.orthographic ? -camForward : camPos - p;
            // Perpendicular to both the line and the view, so the ribbon shows its full width to
            // the camera from wherever it is seen.
            Vector3 side = math::Normalize(glm::cross(tangent, toCamera));
            float t = total > 0 ? along / total : 0;
            float half = math::LerpUnclamped(lr->startWidth, lr->endWidth, t) * 0.5f;
            Color c = lr->colorGradient.Evaluate(t);
            // Two vertices per point, one on each side, in the order a triangle strip needs: n
            // points make 2 * n vertices.
            for (int s = 0; s < 2; ++s) {
                MeshVertex v{};
                Vector3 q = p + side * (s == 0 ? -half : half);
                v.pos[0] = q.x; v.pos[1] = q.y; v.pos[2] = q.z;
                v.normal[0] = toCamera.x; v.normal[1] = toCamera.y; v.normal[2] = toCamera.z;
                v.uv[0] = t; v.uv[1] = static_cast<float>(s);
                v.color[0] = Byte(c.r); v.color[1] = Byte(c.g); v.color[2] = Byte(c.b); v.color[3] = Byte(c.a);
                lineVerts.push_back(v);
            }
        }
        const Material* m = lr->material.Get();
        if (!m) m = Resources::Load<Material>("Sprites-Default").Get();
        LineDraw d{};
        d.mode = GL_TRIANGLE_STRIP;
        // A line sorts by its middle point, point 2 of five, as a single depth has to stand for
        // the whole ribbon.
        d.distance = glm::dot(world(n / 2) - camPos, camForward);
        d.texture = m ? m->GetTexture(Material::kMainTex).Get() : nullptr;
        d.program = ProgramIndex(m ? m->GetShader().kind : ShaderKind::SpritesDefault, d.texture);
        d.first = first;
        d.count = static_cast<GLsizei>(lineVerts.size()) - first;
        WriteInstance(d.inst, Matrix4(1), m);
        lines.push_back(d);
    }
}

void Renderer::Impl::CollectParticles(Camera& cam) {
    ParticleSystems* systems = ParticleSystems::Current();
    if (!systems) return;
    const Transform& ct = cam.GetTransform();
    const Vector3 camPos = ct.Position(), right = ct.Right(), up = ct.Up(), fwd = ct.Forward();
    // Systems far to near, so neighbours in the buffer are neighbours in depth too.
    particleOrder.clear();
    systems->ForEach([&](ParticleSystem& ps) {
        // Leaves out empty systems, those the UI draws itself, and those on layers this camera
        // does not show.
        if (ps.ParticleCount() == 0 || ps.drawnByUi || !(cam.cullingMask & (1 << ps.Owner().Layer()))) return;
        particleOrder.push_back({glm::dot(ps.GetTransform().Position() - camPos, fwd), &ps});
    });
    std::sort(particleOrder.begin(), particleOrder.end(), [](const auto& a, const auto& b) {
        // Equal depths fall back on the object index, so the order does not flicker from frame to
        // frame.
        return a.first != b.first ? a.first > b.first : a.second->Id().index < b.second->Id().index;
    });
    for (const auto& [distance, ps] : particleOrder) {
        const GLint first = static_cast<GLint>(lineVerts.size());
        const float scale = ps->EffectScale();
        for (const Particle& p : ps->Particles()) {
            const Vector3 c = ps->WorldPosition(p);
            const float h = p.size * scale * 0.5f;
            // Squares built on the camera's own right and up axes face it squarely, in the order
            // bottom-left, top-left, top-right, bottom-right.
            const Vector3 corners[4] = {c - right * h - up * h, c - right * h + up * h, c + right * h + up * h, c + right * h - up * h};
            const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            // Separate triangles instead of a strip, six vertices per particle, so that DrawLines
            // can draw systems lying side by side in the buffer with one call.
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int k : order) {
                MeshVertex v{};
                v.pos[0] = corners[k].x; v.pos[1] = corners[k].y; v.pos[2] = corners[k].z;
                v.normal[0] = -fwd.x; v.normal[1] = -fwd.y; v.normal[2] = -fwd.z;
                v.uv[0] = uvs[k][0]; v.uv[1] = uvs[k][1];
                v.color[0] = Byte(p.color.r); v.color[1] = Byte(p.color.g); v.color[2] = Byte(p.color.b); v.color[3] = Byte(p.color.a);
                lineVerts.push_back(v);
            }
        }
        LineDraw d{};
        d.mode = GL_TRIANGLES;
        d.particles = true;
        d.distance = distance;
        d.texture = particleTexture.get();
        d.program = ProgramIndex(ShaderKind::SpritesDefault, d.texture);
        d.first = first;
        d.count = static_cast<GLsizei>(lineVerts.size()) - first;
        // Colour and position are already in the vertices, so the instance is neutral and the same
        // for each system. Merging systems into one draw depends on that.
        WriteInstance(d.inst, Matrix4(1), nullptr);
        lines.push_back(d);
    }
}

// One camera's pass: clear, gather what it sees, sort, upload, the opaque meshes and the
// sky, then everything blended.
void Renderer::Impl::DrawScene(Camera& cam, GLuint targetFbo, int w, int h, RenderStats& stats) {
    BeginPass(cam, targetFbo, w, h, stats);
    Gather();
    Sort();
    Upload();
    DrawOpaque();
    DrawBlended();
    // Leaves no vertex array bound, so a later index-buffer binding cannot change a mesh's array
    // by accident.
    glBindVertexArray(0);
}

void Renderer::Impl::BeginPass(Camera& cam, GLuint targetFbo, int w, int h, RenderStats& stats) {
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glViewport(0, 0, w, h);
    // Every pass starts from the same state, whatever the last one left.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    // glClear leaves depth alone while depth writes are off, and the last pass may have turned
    // them off, so this must come before the clears below.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const Color bg = cam.backgroundColor;
    switch (cam.clearFlags) {
        case CameraClear::SolidColor:
            glClearColor(bg.r, bg.g, bg.b, bg.a);  // a clear background draws pictures with transparency
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        // Colour is not cleared, so old pixels stay wherever neither geometry nor sky is drawn.
        // CutSky must therefore err towards too much sky.
        case CameraClear::Gradient: glClear(GL_DEPTH_BUFFER_BIT); break;  // the sky follows the opaque pass
        case CameraClear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
        case CameraClear::Nothing: break;
    }

    pass.cam = &cam;
    pass.stats = &stats;
    pass.width = w;
    pass.height = h;
    pass.viewProj = cam.ViewProjection();
    const Transform& ct = cam.GetTransform();
    pass.camPos = ct.Position();
    pass.camFwd = ct.Forward();
    const Light* light = Light::Main();
    // The direction in which the light travels. Without a light in the scene, the fixed sun and
    // ambient colours stand in.
    pass.lightDir = light ? light->GetTransform().Forward() : math::Normalize(lighting::kSunDirection);
    const Color lc = light ? light->color : lighting::kSun;
    const float intensity = light ? light->intensity : 1.0f;
    // Intensity is folded into the colour, whose parts may then exceed 1.
    pass.lightColor = {lc.r * intensity, lc.g * intensity, lc.b * intensity, 1};
    pass.ambientSky = light ? light->ambientSky : lighting::kAmbientSky;
    pass.ambientGround = light ? light->ambientGround : lighting::kAmbientGround;
    pass.time = Engine::Current() ? static_cast<float>(Time::Now()) : 0.0f;
    std::fill(std::begin(programSet), std::end(programSet), false);
}

// Meshes (and their blob shadows) the camera sees, lines and particles.
void Renderer::Impl::Gather() {
    Camera& cam = *pass.cam;
    const Frustum frustum(pass.viewProj);
    opaque.clear();
    transparent.clear();
    shadows.clear();
    covers.clear();
    for (MeshDrawer* r : MeshDrawer::All()) {
        if (!(cam.cullingMask & (1 << r->Owner().Layer()))) continue;
        const Mesh* mesh = r->MeshToDraw();
        if (!mesh || mesh->indices.empty()) continue;
        const Material* m = r->sharedMaterial().Get();
        // If the default material cannot be found either, `m` stays null: the Lit shader is used
        // and WriteInstance fills in neutral values.
        if (!m) m = Resources::Load<Material>("Default-Material").Get();
        const Shader& shader = m ? m->GetShader() : *Shader::Find("Lit");
        if (shader.kind == ShaderKind::EnergyField && m && m->GetFloat(Material::kAlpha) <= 0) continue;  // dissolved
        const Matrix4 model = r->GetTransform().LocalToWorld();
        // The shadow is tested by itself, ahead of the mesh, so it still shows when the mesh is
        // out of view. It sits at the object's origin, not at the centre of its bounds.
        if (r->shadowRadius > 0) {
            const Vector3 p(model[3]);
            const float d = r->shadowRadius * 2;
            if (frustum.Sees(p, r->shadowRadius)) {
                DrawItem sh;
                sh.order = static_cast<std::uint32_t>(shadows.size());
                sh.mesh = shadowQuad.get();
                sh.texture = shadowTexture.get();
                sh.program = ProgramIndex(ShaderKind::SpritesDefault, sh.texture);
                sh.twoSided = true;
                sh.distance = 0;
                // The quad is one unit wide, so scaling by twice the radius gives the right size.
                // The small lift along Y keeps it off ground at the height of the origin.
                const Matrix4 flat = glm::scale(glm::translate(Matrix4(1), p + Vector3(0, 0.02f, 0)), Vector3(d, 1, d));
                WriteInstance(sh.inst, flat, nullptr);
                sh.inst.color[0] = sh.inst.color[1] = sh.inst.color[2] = 0;
                shadows.push_back(sh);
            }
        }
        const Bounds& lb = mesh->GetBounds();
        const Vector3 center(model * Vector4(lb.center, 1));
        const glm::mat3 a(model);
        // The largest of the three axis scales keeps the bounding sphere big enough under uneven
        // scaling: a scale of (1, 3, 1) uses 3. A smaller value would cull meshes that still show.
        const float scale = std::max({glm::length(a[0]), glm::length(a[1]), glm::length(a[2])});
        const float radius = glm::length(lb.extents) * scale;
        if (!frustum.Sees(center, radius)) continue;
        const float distance = glm::dot(center - pass.camPos, pass.camFwd);
        const float span = ViewSpan(radius, distance);
        mesh = LevelOfDetail(*mesh, span);
        DrawItem item;
        // Counts both lists, so the number follows the order in which the meshes were met.
        item.order = static_cast<std::uint32_t>(opaque.size() + transparent.size());
        item.mesh = mesh;
        item.texture = m ? m->GetTexture(Material::kMainTex).Get() : nullptr;
        // The larger of the two lighting variants is picked by span. Items of one mesh on either
        // side of kWideSpan get different programs and so fall into separate batches.
        item.program = ProgramIndex(shader.kind, item.texture, span > kWideSpan);
        item.twoSided = shader.twoSided;
        item.distance = distance;
        WriteInstance(item.inst, model, m);
        (shader.transparent ? transparent : opaque).push_back(item);
        // Lit and unlit surfaces never discard: what they cover is covered.
        const bool solid = !shader.transparent && (shader.kind == ShaderKind::Lit || shader.kind == ShaderKind::Unlit);
        if (solid && mesh->CoveredBoundsFaces() && cam.clearFlags == CameraClear::Gradient) covers.push_back({model, mesh});
    }
    CollectLines(cam, pass.camPos, pass.camFwd);
    CollectParticles(cam);
}

// The share of the view's height a sphere of `radius` at view depth `distance` spans.
float Renderer::Impl::ViewSpan(float radius, float distance) const {
    // With a 60 degree field of view, the view at depth 10 is 2 * 10 * tan(30) = 11.5 high, so a
    // sphere of radius 1 spans about 0.17 of it. Depth is held at the near plane or beyond, so
    // something around or behind the camera gets a large span, not a negative one.
    const Camera& cam = *pass.cam;
    const float viewHeight = cam.orthographic ? 2 * cam.orthographicSize
                                              : 2 * std::max(distance, cam.nearClipPlane) * std::tan(math::kDeg2Rad * cam.fieldOfView * 0.5f);
    return 2 * radius / std::max(viewHeight, 1e-6f);
}

// The mesh's stand-in for something spanning `span` of the view's height.
const Mesh* Renderer::Impl::LevelOfDetail(const Mesh& mesh, float span) const {
    const Mesh* m = &mesh;
    for (int depth = 0; depth < 4 && m->lodBelow > 0 && span < m->lodBelow; ++depth) {  // a chain, cut short if it loops
        const Mesh* next = m->lod.Get();
        if (!next || next->indices.empty()) break;
        m = next;
    }
    return m;
}

// Opaque by state then front to back; blended meshes and lines far to near.
void Renderer::Impl::Sort() {
    // Program comes first, then mesh and texture, which puts items that can share an instanced
    // draw side by side. Comparing pointers serves to group them and gives no meaningful order.
    // Nearest first inside a group lets the depth test reject hidden pixels before they are
    // shaded.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& x, const DrawItem& y) {
        if (x.program != y.program) return x.program < y.program;
        if (x.mesh != y.mesh) return x.mesh < y.mesh;
        if (x.texture != y.texture) return x.texture < y.texture;
        return x.distance < y.distance;  // front to back inside a batch
    });
    // Blending depends on order, so here distance rules and batches form just where neighbours
    // happen to match. Equal depths keep gather order, which std::sort would not do by itself.
    std::sort(transparent.begin(), transparent.end(), [](const DrawItem& x, const DrawItem& y) {
        return x.distance != y.distance ? x.distance > y.distance : x.order < y.order;
    });
    // Numbered here because lines and particle systems come from two functions. On equal depth the
    // particle systems keep their order, which is also their order in the buffer, so they can
    // still be merged.
    for (std::size_t k = 0; k < lines.size(); ++k) lines[k].order = static_cast<std::uint32_t>(k);
    std::sort(lines.begin(), lines.end(), [](const LineDraw& x, const LineDraw& y) {
        return x.distance != y.distance ? x.distance > y.distance : x.order < y.order;
    });
}

// One upload of every instance of the pass: opaque, transparent, lines, then shadows.
void Renderer::Impl::Upload() {
    // Has to follow Sort: an item's place in its sorted list is also its place in the buffer,
    // counted from that list's base. With 10 opaque items, 3 transparent ones and 2 lines, the
    // bases are 10, 13 and 15.
    instances.clear();
    for (const auto& d : opaque) instances.push_back(d.inst);
    for (const auto& d : transparent) instances.push_back(d.inst);
    for (const auto& d : lines) instances.push_back(d.inst);
    for (const auto& d : shadows) instances.push_back(d.inst);
    pass.transparentBase = opaque.size();
    pass.lineBase = opaque.size() + transparent.size();
    pass.shadowBase = pass.lineBase + lines.size();
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    StreamArray(instanceCapacity, instances.data(), instances.size() * sizeof(InstanceData));
    if (!lineVerts.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
        StreamArray(lineCapacity, lineVerts.data(), lineVerts.size() * sizeof(MeshVertex));
    }
    // The batches bind their textures without choosing a unit, and the shaders read from unit 0.
    glActiveTexture(GL_TEXTURE0);
}

// Per-pass uniforms, set on a program the first time the pass uses it.
void Renderer::Impl::UseProgram(int p) {
    glUseProgram(scene[p]);
    // Uniform values stay with their program, so coming back to it later in the pass needs no
    // second upload.
    if (programSet[p]) return;
    programSet[p] = true;
    const SceneUniforms& u = su[p];
    const Camera& cam = *pass.cam;
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &pass.viewProj[0][0]);
    glUniform1i(u.tex, 0);
    glUniform3f(u.lightDir, pass.lightDir.x, pass.lightDir.y, pass.lightDir.z);
    glUniform3f(u.lightColor, pass.lightColor.r, pass.lightColor.g, pass.lightColor.b);
    glUniform3f(u.ambientSky, pass.ambientSky.r, pass.ambientSky.g, pass.ambientSky.b);
    glUniform3f(u.ambientGround, pass.ambientGround.r, pass.ambientGround.g, pass.ambientGround.b);
    glUniform3f(u.cameraPos, pass.camPos.x, pass.camPos.y, pass.camPos.z);
    // Fog takes the horizon colour, the same one the sky has at its bottom.
    glUniform3f(u.fogColor, cam.horizonColor.r, cam.horizonColor.g, cam.horizonColor.b);
    // Both values come from the far plane: at 1000 the shader gets 300 and 1000.
    glUniform2f(u.fog, cam.farClipPlane * 0.3f, cam.farClipPlane);
    glUniform1f(u.time, pass.time);
}

// One instanced draw from items[i]: the following items of the same mesh, program and
// texture, as long as they are no nearer than `stop`. Returns the next item.
std::size_t Renderer::Impl::DrawBatch(const std::vector<DrawItem>& items, std::size_t i, std::size_t instanceBase, float stop) {
    // Gathers the run first, then sets state from its first item. `stop` matters to the blended
    // pass, where a batch must not run past a line that lies between two of its meshes.
    const DrawItem& head = items[i];
    std::size_t j = i + 1;
    while (j < items.size() && items[j].program == head.program && items[j].mesh == head.mesh && items[j].texture == head.texture &&
           items[j].distance >= stop)
        ++j;
    // Has to come before the instance attributes, as it makes the vertex array they are attached
    // to. It may also leave another array buffer bound, which BindInstanceAttribs puts right.
    EnsureMesh(*head.mesh);
    UseProgram(head.program);
    glBindTexture(GL_TEXTURE_2D, EnsureTexture(head.texture));
    if (head.twoSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    // The list's base plus the index of the run's first item gives its place in the one instance
    // buffer.
    BindInstanceAttribs(head.mesh->gpu.vao, instanceBase + i);
    const auto count = static_cast<GLsizei>(j - i);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(head.mesh->indices.size()), GL_UNSIGNED_INT, nullptr, count);
    RenderStats& stats = *pass.stats;
    ++stats.drawCalls;
    stats.instances += count;
    stats.triangles += static_cast<int>(head.mesh->TriangleCount()) * count;
    return j;
}

// One line, or a run of particle systems next to each other in depth and in the buffer.
std::size_t Renderer::Impl::DrawLines(std::size_t k, float stop) {
    const LineDraw& d = lines[k];
    std::size_t j = k + 1;
    // Systems merge when the next one starts at the vertex where the last one ended: a system with
    // first 0 and count 60 is followed by one with first 60. A gap would draw vertices that belong
    // to something else. Plain lines are strips and are drawn one at a time.
    while (d.particles && j < lines.size() && lines[j].particles && lines[j].first == lines[j - 1].first + lines[j - 1].count &&
           lines[j].distance >= stop)
        ++j;
    const LineDraw& last = lines[j - 1];
    UseProgram(d.program);
    glBindTexture(GL_TEXTURE_2D, EnsureTexture(d.texture));
    glDisable(GL_CULL_FACE);
    BindInstanceAttribs(lineVao, pass.lineBase + k);
    // From the first vertex of the run to the end of its last system. One instance serves them
    // all, taken from the first.
    glDrawArraysInstanced(d.mode, d.first, last.first + last.count - d.first, 1);
    ++pass.stats->drawCalls;
    return j;
}

// Opaque meshes with depth writes, then the gradient sky behind them.
void Renderer::Impl::DrawOpaque() {
    const Camera& cam = *pass.cam;
    glEnable(GL_DEPTH_TEST);
    // Depth clears to 1, and the sky drawn at the far plane has that same depth, so a strict
    // "less" test would reject it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    for (std::size_t i = 0; i < opaque.size();) i = DrawBatch(opaque, i, 0, kNoStop);
    if (cam.clearFlags == CameraClear::Gradient) {
        // At the far plane with a depth test: only pixels no geometry covered get shaded.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        CutSky();
        // The covers fill the whole target. Returning with depth writes off is fine, as
        // DrawBlended sets its own state and BeginPass resets it.
        if (skyVerts.empty()) return;
        glUseProgram(skyProgram);
        glUniform3f(skyTop, cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b);
        glUniform3f(skyBottom, cam.horizonColor.r, cam.horizonColor.g, cam.horizonColor.b);
        glBindVertexArray(skyVao);
        glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
        StreamArray(skyCapacity, skyVerts.data(), skyVerts.size() * sizeof(Vector2));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(skyVerts.size()));
        ++pass.stats->drawCalls;
    }
}

// From pixels to clip space: on a target 1280 wide, 320 becomes -0.5. The two triangles need no
// particular winding, since culling is off when the sky is drawn.
void Renderer::Impl::AddSkyRect(float x0, float y0, float x1, float y1) {
    const float w = static_cast<float>(pass.width), h = static_cast<float>(pass.height);
    const Vector2 a(x0 / w * 2 - 1, y0 / h * 2 - 1), b(x1 / w * 2 - 1, y1 / h * 2 - 1);
    const Vector2 quad[6] = {a, {b.x, a.y}, b, a, b, {a.x, b.y}};
    skyVerts.insert(skyVerts.end(), std::begin(quad), std::end(quad));
}

// The sky's triangles: the target's bands of rows less what the pass's covers surely
// cover; equal neighbouring bands make one rectangle. Nothing that covers: one triangle.
void Renderer::Impl::CutSky() {
    skyVerts.clear();
    coverPolygons.clear();
    const Camera& cam = *pass.cam;
    for (const Cover& c : covers) {
        const Matrix4 clipFromLocal = pass.viewProj * c.model;
        const unsigned faces = c.mesh->CoveredBoundsFaces();
        for (int f = 0; f < 6; ++f) {
            // Bit f of the mask stands for the face with index f, the numbering BoxFaceCorners
            // takes.
            if (!(faces & (1u << f))) continue;
            Vector3 corners[4];
            MeshBuilder::BoxFaceCorners(c.mesh->GetBounds(), f, corners);
            // Faces turned away are culled, not drawn: only those facing the camera count.
            const Vector3 w0(c.model * Vector4(corners[0], 1)), w1(c.model * Vector4(corners[1], 1)), w2(c.model * Vector4(corners[2], 1));
            const Vector3 facing = glm::cross(w1 - w0, w2 - w0);
            // An orthographic camera looks along one direction everywhere; a perspective one needs
            // the direction from the face to its position. A face seen edge-on gives 0 and is left
            // out too.
            const Vector3 toCamera = cam.orthographic ? -pass.camFwd : pass.camPos - w0;
            if (glm::dot(facing, toCamera) <= 0) continue;
            const ScreenPolygon poly = ProjectFace(clipFromLocal, corners, pass.width, pass.height);
            if (poly.n >= 3) coverPolygons.push_back(poly);
        }
    }
    const float w = static_cast<float>(pass.width);
    if (coverPolygons.empty()) {
        // One oversized triangle contains the whole clip square, and GL cuts off the rest. Unlike
        // two triangles it has no diagonal across the picture.
        const Vector2 whole[3] = {{-1, -1}, {3, -1}, {-1, 3}};
        skyVerts.assign(std::begin(whole), std::end(whole));
        return;
    }
    lastSpans.clear();
    // The bottom of the run of equal bands being gathered. Its rectangles are written when a band
    // differs or the target ends.
    float runStart = 0;
    auto flush = [&](float runEnd) {  // the sky of rows runStart..runEnd: the gaps between lastSpans
        float x = 0;
        for (const auto& [l, r] : lastSpans) {
            // The spans are sorted and do not overlap, so one walk finds the gaps. On a target 100
            // wide, spans 20..40 and 60..70 leave sky at 0..20, 40..60 and 70..100.
            if (l > x) AddSkyRect(x, runStart, l, runEnd);
            x = std::max(x, r);
        }
        if (x < w) AddSkyRect(x, runStart, w, runEnd);
    };
    // The last band is cut short at the top of the target: with 1080 rows there are 67 full bands
    // and one of 8 rows.
    for (int y0 = 0; y0 < pass.height; y0 += kSkyBand) {
        const float top = static_cast<float>(std::min(y0 + kSkyBand, pass.height)), bottom = static_cast<float>(y0);
        // A convex polygon's span over a band is narrowest at one of its ends.
        bandSpans.clear();
        for (const ScreenPolygon& p : coverPolygons) {
            float l0, r0, l1, r1;
            // The rows tested lie a margin outside the band. A polygon that does not reach both is
            // ignored for this band, which merely draws some sky that gets hidden.
            if (!SpanAt(p, bottom - kCoverMargin, l0, r0) || !SpanAt(p, top + kCoverMargin, l1, r1)) continue;
            // Whole pixels only: the sky's rectangles then end on pixel edges.
            const float l = std::ceil(std::max(l0, l1) + kCoverMargin), r = std::floor(std::min(r0, r1) - kCoverMargin);
            // Edges at 10.3 and 50.6 have become 13 and 48. A polygon too narrow to outlast the
            // margins on both sides ends with l >= r and is dropped.
            if (l < r) bandSpans.emplace_back(l, r);
        }
        // Few spans: an insertion sort, then overlapping ones merged.
        for (std::size_t i = 1; i < bandSpans.size(); ++i)
            for (std::size_t j = i; j > 0 && bandSpans[j - 1].first > bandSpans[j].first; --j) std::swap(bandSpans[j - 1], bandSpans[j]);
        // Merges in place: `merged` is at most i, so a write does not overtake the reading. Spans
        // that just touch are joined as well, 10..20 and 20..30 becoming 10..30, so no empty gap
        // is left between them.
        std::size_t merged = 0;
        for (std::size_t i = 0; i < bandSpans.size(); ++i) {
            if (merged && bandSpans[i].first <= bandSpans[merged - 1].second) bandSpans[merged - 1].second = std::max(bandSpans[merged - 1].second, bandSpans[i].second);
            else bandSpans[merged++] = bandSpans[i];
        }
        bandSpans.resize(merged);
        // The first band has no neighbour below to compare with. Exact comparison of floats works
        // here because the ends were rounded to whole pixels.
        if (y0 > 0 && bandSpans != lastSpans) {
            flush(bottom);
            runStart = bottom;
        }
        // Swapping keeps the storage of both vectors; the old spans are cleared when the next band
        // starts.
        std::swap(lastSpans, bandSpans);
    }
    flush(static_cast<float>(pass.height));
}

// Shadows, then blended meshes, lines and particles together, far to near.
void Renderer::Impl::DrawBlended() {
    // Blended passes keep the target's alpha opaque so saved frames are too.
    glEnable(GL_BLEND);
    // Alpha uses a factor of one for the source: a 0.3 opaque pixel over an opaque one gives 0.3 +
    // 1 * 0.7 = 1. The colour's own factors would give 0.09 + 0.7 and leave a hole in the saved
    // picture.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended things still test against the opaque depth, but do not write their own: a near one
    // must not stop a later one from showing through.
    glDepthMask(GL_FALSE);
    // Shadows lie on the ground: pulled towards the camera in depth so they never z-fight it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2, -2);
    for (std::size_t i = 0; i < shadows.size();) i = DrawBatch(shadows, i, pass.shadowBase, kNoStop);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Merges two lists that are already sorted far to near. Batches get the depth of the other
    // list's next item as their stop.
    std::size_t ti = 0, li = 0;
    while (ti < transparent.size() || li < lines.size()) {
        const bool meshNext = li >= lines.size() || (ti < transparent.size() && transparent[ti].distance >= lines[li].distance);
        // With matching meshes at depths 9, 7 and 3 and a line at 5, the first batch takes 9 and
        // 7, then comes the line, then the mesh at 3. On equal depth the mesh goes first.
        if (meshNext) ti = DrawBatch(transparent, ti, pass.transparentBase, li < lines.size() ? lines[li].distance : kNoStop);
        else li = DrawLines(li, ti < transparent.size() ? transparent[ti].distance : kNoStop);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::Impl::DrawOverlay(int w, int h, RenderStats& stats) {
    if (overlay.empty()) return;
    overlayVerts.clear();
    for (const OverlayQuad& q : overlay) {
        // Splits the quad along the diagonal between corners 0 and 2. When the last corner is
        // repeated, the second triangle has no area and draws nothing.
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k : order) {
            OverlayVertex v;
            v.pos[0] = q.pos[k].x; v.pos[1] = q.pos[k].y;
            v.uv[0] = q.uv[k].x; v.uv[1] = q.uv[k].y;
            v.color[0] = q.color[k].r; v.color[1] = q.color[k].g; v.color[2] = q.color[k].b; v.color[3] = q.color[k].a;
            overlayVerts.push_back(v);
        }
    }
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    StreamArray(overlayCapacity, overlayVerts.data(), overlayVerts.size() * sizeof(OverlayVertex));
    glUseProgram(overlayProgram);
    glUniform2f(overlayScreen, static_cast<float>(w), static_cast<float>(h));
    glUniform1i(overlayTex, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // An id that does not lead to a texture gives null, which EnsureTexture turns into white.
    auto textureOf = [](const OverlayQuad& q) -> const Texture* { return dynamic_cast<const Texture*>(ObjectTable::Get(q.texture)); };
    // The clip rectangle counts just when clipping is on. Comparing neighbours alone keeps the
    // order of submission, on which overlapping UI elements depend.
    auto sameState = [](const OverlayQuad& a, const OverlayQuad& b) {
        return a.texture == b.texture && a.clipped == b.clipped && (!a.clipped || a.clip == b.clip);
    };
    std::size_t i = 0;
    while (i < overlay.size()) {
        std::size_t j = i + 1;
        while (j < overlay.size() && sameState(overlay[i], overlay[j])) ++j;
        const OverlayQuad& q = overlay[i];
        if (q.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // Rounded outwards, so a clip from 10.4 to 20.2 keeps the pixel columns 10 to 20.
            // Rounding inwards would shave partly covered edges.
            const int x0 = static_cast<int>(std::floor(q.clip.x)), y0 = static_cast<int>(std::floor(q.clip.y));
            const int x1 = static_cast<int>(std::ceil(q.clip.XMax())), y1 = static_cast<int>(std::ceil(q.clip.YMax()));
            // GL refuses a negative width or height, which an inverted clip rectangle would give;
            // 0 draws nothing.
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, EnsureTexture(textureOf(q)));
        // Quad i begins at vertex 6 * i, as the vertices were written in queue order above.
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), static_cast<GLsizei>((j - i) * 6));
        ++stats.drawCalls;
        i = j;
    }
    // The scissor also cuts clears and blits, so left on it would crop the Resolve that follows.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    // The quads have been drawn, so the next submission starts a fresh queue.
    overlay.clear();
    overlayClosed = false;
}

void Renderer::Impl::Present(int w, int h) {
    if (!context->IsWindow()) return;
    int dw = 0, dh = 0;
    context->DrawableSize(dw, dh);
    // Letterbox: the whole screen, as large as fits, centred.
    const float s = std::min(static_cast<float>(dw) / static_cast<float>(w), static_cast<float>(dh) / static_cast<float>(h));
    // A 1280 x 720 screen in a 1600 x 1200 drawable scales by min(1.25, 1.67) = 1.25 to 1600 x
    // 900, with a bar of 150 pixels above and below.
    const int vw = static_cast<int>(std::lround(static_cast<float>(w) * s)), vh = static_cast<int>(std::lround(static_cast<float>(h) * s));
    const int vx = (dw - vw) / 2, vy = (dh - vh) / 2;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glClearColor(0.05f, 0.05f, 0.07f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // Reads the plain target, so Resolve must have run first. Linear filtering smooths the change
    // of size.
    glBlitFramebuffer(0, 0, w, h, vx, vy, vx + vw, vy + vh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    context->Present();
    // Asked for separately from the drawable size: on a high-density display the two can differ.
    // The same letterbox is worked out again in window units for the input system.
    int ww = 0, wh = 0;
    context->WindowSize(ww, wh);
    const float sl = std::min(static_cast<float>(ww) / static_cast<float>(w), static_cast<float>(wh) / static_cast<float>(h));
    const float lw = static_cast<float>(w) * sl, lh = static_cast<float>(h) * sl;
    Input::SetWindowViewport(static_cast<float>(ww), static_cast<float>(wh),
                             Rect{(static_cast<float>(ww) - lw) * 0.5f, (static_cast<float>(wh) - lh) * 0.5f, lw, lh});
}

// ---- Renderer ----

Renderer::Renderer(const RenderConfig& config) : config_(config), impl_(std::make_unique<Impl>()) {}

namespace {
// A renderer's context, programs and screen between one engine and the next. The process
// closes it at exit from a handler registered after the GL library's own (the first time
// one is kept, a context exists), so it goes while the library is still there.
struct KeptRenderer {
    std::unique_ptr<Renderer::Impl> impl;
    RenderConfig config;
    bool exitHandler = false;
};
KeptRenderer& Kept() {
    // Built before ReleaseKept is registered with atexit, so at exit the handler runs first and
    // this object is destroyed after it.
    static KeptRenderer kept;
    return kept;
}
bool SameScreen(const RenderConfig& a, const RenderConfig& b) {
    // Compares what the GL objects were built for. The window's size, title and vsync play no
    // part, since just offscreen renderers are kept.
    return a.mode == b.mode && a.width == b.width && a.height == b.height && a.samples == b.samples;
}
}  // namespace

void Renderer::ReleaseKept() {
    KeptRenderer& k = Kept();
    if (!k.impl) return;
    // GL deletes names in whichever context is current, so this one has to be made current before
    // Shutdown.
    k.impl->context->MakeCurrent();
    k.impl->Shutdown();
    k.impl.reset();
}

std::unique_ptr<Renderer> Renderer::Create(const RenderConfig& config) {
    if (g_current) {
        Log::Error("Renderer: one is already running");
        return nullptr;
    }
    RenderConfig cfg = config;
    // A size of zero or less becomes 1, since the screen target needs at least one pixel and the
    // letterbox divides by the size.
    cfg.width = std::max(1, config.width);
    cfg.height = std::max(1, config.height);
    std::unique_ptr<Renderer> r(new Renderer(cfg));
    KeptRenderer& kept = Kept();
    if (kept.impl && cfg.mode == RenderConfig::Mode::Offscreen && SameScreen(kept.config, cfg)) {
        // Takes over the finished context, programs and screen. `serial` and `ready` come along
        // with them, so Init is not run again.
        r->impl_ = std::move(kept.impl);
        r->impl_->context->MakeCurrent();
        g_current = r.get();
        r->impl_->MakeHelpers();
    } else {
        ReleaseKept();  // one context at a time
        std::string error;
        std::unique_ptr<gpu::GlContext> ctx =
            cfg.mode == RenderConfig::Mode::Window
                ? gpu::GlContext::CreateWindow(cfg.windowWidth, cfg.windowHeight, cfg.title, cfg.vsync, error)
                : gpu::GlContext::CreateOffscreen(error);
        if (!ctx) {
            Log::Error(std::string(cfg.mode == RenderConfig::Mode::Window ? "Renderer: cannot open the window: " : "Renderer: no offscreen GL context: ") + error);
            return nullptr;
        }
        r->impl_->context = std::move(ctx);
        r->impl_->serial = r->impl_->context->Serial();
        // Set ahead of Init, so that objects released while setting up, or after a failure, find
        // the renderer their handles belong to.
        g_current = r.get();
        if (!r->impl_->Init(r->config_, error)) {
            Log::Error("Renderer: GL set-up failed: " + error);
            return nullptr;  // the destructor releases what was made
        }
        // Lets the destructor keep this renderer for the next one. An Init that failed leaves it
        // false, so its leftovers are destroyed.
        r->impl_->ready = true;
    }
    // The input system now holds a raw pointer to this renderer, which the destructor takes back.
    if (r->impl_->context->IsWindow()) Input::SetEventPump([](void* self) { static_cast<Renderer*>(self)->PumpEvents(); }, r.get());
    if (Screen::Width() != r->config_.width || Screen::Height() != r->config_.height)
        Screen::Set(r->config_.width, r->config_.height, Screen::Dpi(), Rect{0, 0, static_cast<float>(r->config_.width), static_cast<float>(r->config_.height)});
    return r;
}

Renderer::~Renderer() {
    // First of all, because the worker writes into `impl_`, which is about to be moved or
    // destroyed.
    WaitForPngs();
    if (impl_->context && impl_->context->IsWindow()) Input::SetEventPump(nullptr, nullptr);
    if (impl_->context) {
        impl_->context->MakeCurrent();
        // A window is closed with its renderer; an offscreen context whose set-up succeeded can
        // stay for the next one.
        if (config_.keepForNext && impl_->ready && !impl_->context->IsWindow()) {
            // What belongs to this engine goes; the rest waits for the next renderer.
            impl_->DropHelpers();
            impl_->overlay.clear();
            impl_->overlayClosed = false;
            impl_->cameras.clear();
            // Drops the pointers to the last camera and the stats, which do not outlive this
            // engine.
            impl_->pass = {};
            KeptRenderer& kept = Kept();
            // From here `impl_` is null, so nothing further down may use it.
            kept.impl = std::move(impl_);
            kept.config = config_;
            // atexit returns 0 when it accepts the handler. The flag keeps it from being
            // registered twice, and a refusal is tried again the next time a renderer is kept.
            if (!kept.exitHandler) kept.exitHandler = std::atexit(&Renderer::ReleaseKept) == 0;
        } else {
            impl_->Shutdown();
            impl_->context.reset();
        }
    }
    // Cleared last, so that GPU releases during the clean-up above still find a current renderer.
    if (g_current == this) g_current = nullptr;
}

Renderer* Renderer::Current() { return g_current; }

bool Renderer::DisplayAvailable() { return gpu::GlContext::DisplayAvailable(); }
std::uint32_t Renderer::ContextSerial() const { return impl_->serial; }

void Renderer::PumpEvents() { impl_->context->PumpEvents(); }

void Renderer::OnRender() {
    if (config_.renderEveryFrame) RenderFrame();
    // Not drawn now: the frame's quads wait for a RenderFrame() after the tick, and the
    // next frame's first submission replaces them, so they never pile up.
    else impl_->overlayClosed = true;
}

void Renderer::RenderFrame() {
    Impl& m = *impl_;
    stats_ = {};
    const int w = config_.width, h = config_.height;
    const GLuint screen = m.samples > 1 ? m.msFbo : m.fbo;
    // Works on a copy, so sorting by depth leaves the cameras' own list as it was.
    m.cameras.assign(Camera::All().begin(), Camera::All().end());
    // Few cameras: an insertion sort keeps equal depths in activation order, allocation-free.
    for (std::size_t i = 1; i < m.cameras.size(); ++i)
        for (std::size_t j = i; j > 0 && m.cameras[j - 1]->depth > m.cameras[j]->depth; --j) std::swap(m.cameras[j - 1], m.cameras[j]);
    bool drewScreen = false;
    for (Camera* cam : m.cameras) {
        // Cameras with a target texture take their turn in the same depth order, so one of lower
        // depth fills its texture before a later camera samples it.
        if (RenderTexture* rt = cam->targetTexture.Get()) {
            m.DrawToTexture(*cam, *rt, stats_);
            continue;
        }
        m.DrawScene(*cam, screen, w, h, stats_);
        drewScreen = true;
    }
    // With no camera on the screen the last picture is cleared, so the UI is not drawn over old
    // frames.
    if (!drewScreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, screen);
        glViewport(0, 0, w, h);
        glClearColor(0.05f, 0.05f, 0.07f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // A camera drawn into a texture may have left another framebuffer and viewport bound.
    glBindFramebuffer(GL_FRAMEBUFFER, screen);
    glViewport(0, 0, w, h);
    // Before Resolve, so the UI is part of what ReadPixels and Present take from the plain target.
    m.DrawOverlay(w, h, stats_);
    m.Resolve(m.msFbo, m.fbo, w, h);
    m.Present(w, h);
}

bool Renderer::RenderCamera(Camera& cam) {
    Impl& m = *impl_;
    // Counted separately, so a single camera drawn on demand does not disturb the figures of the
    // last full frame.
    RenderStats stats;
    if (RenderTexture* rt = cam.targetTexture.Get()) {
        if (m.DrawToTexture(cam, *rt, stats)) return true;
        Log::Error("Camera.Render: the target texture cannot be drawn into");
        return false;
    }
    const int w = config_.width, h = config_.height;
    m.DrawScene(cam, m.samples > 1 ? m.msFbo : m.fbo, w, h, stats);
    // The result can be read back at once. Neither the UI queue nor the window is touched here.
    m.Resolve(m.samples > 1 ? m.msFbo : 0, m.fbo, w, h);
    return true;
}

// Blocks until the GPU has carried out the commands given so far.
void Renderer::Finish() { glFinish(); }

bool Renderer::ReadPixels(std::vector<std::uint8_t>& rgba) {
    const int w = config_.width, h = config_.height;
    rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // Reads the resolved target, bottom row first as GL delivers it, so it holds what the last
    // RenderFrame or RenderCamera left there.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->fbo);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

namespace {
// Encodes and writes; the error line when that fails, else nothing.
std::string WritePng(const std::vector<std::uint8_t>& rgba, int width, int height, const std::filesystem::path& path) {
    const std::vector<std::uint8_t> png = EncodePng(rgba.data(), width, height, 4);
    std::string error;
    // An empty encoding counts as failure too, and then there is no detail to add. The message is
    // returned and not logged, as this may run on the worker thread.
    if (!png.empty() && fs::WriteAtomic(path, png, &error)) return {};
    return "Renderer: cannot write " + path.string() + (error.empty() ? "" : ": " + error);
}
}  // namespace

bool Renderer::SavePng(const std::filesystem::path& path) {
    std::vector<std::uint8_t> pixels;
    if (!ReadPixels(pixels)) {
        Log::Error("Renderer: cannot read the screen for " + path.string());
        return false;
    }
    const std::string error = WritePng(pixels, config_.width, config_.height, path);
    if (error.empty()) return true;
    Log::Error(error);
    return false;
}

bool Renderer::SavePngAsync(const std::filesystem::path& path) {
    // One file is in hand at a time: the pixel buffer and the path are about to be reused, so the
    // earlier worker must be done with them. Its error, if it had one, is logged here.
    WaitForPngs();
    Impl& m = *impl_;
    // Read on the calling thread, where the GL context is current; the worker touches nothing of
    // GL.
    if (!ReadPixels(m.pngPixels)) {
        Log::Error("Renderer: cannot read the screen for " + path.string());
        return false;
    }
    m.pngPath = path;
#ifdef __EMSCRIPTEN__
    // No threads in the browser: encoded here, the error kept for WaitForPngs as a worker's.
    m.pngError = WritePng(m.pngPixels, config_.width, config_.height, m.pngPath);
#else
    // The worker holds a reference to the implementation, so `m` must outlive it; the destructor
    // waits for that reason. A result of true means that the pixels were read, and whether the
    // file was written is known after WaitForPngs.
    m.pngWorker = std::thread([&m, w = config_.width, h = config_.height] { m.pngError = WritePng(m.pngPixels, w, h, m.pngPath); });
#endif
    return true;
}

bool Renderer::WaitForPngs() {
    Impl& m = *impl_;
    // The join also makes the worker's writes visible here, so `pngError` can be read without a
    // lock. With no worker there is nothing to wait for.
    if (m.pngWorker.joinable()) m.pngWorker.join();
    if (m.pngError.empty()) return true;
    Log::Error(m.pngError);  // on the caller's thread, where log lines belong
    // Reported once: a second call returns true.
    m.pngError.clear();
    return false;
}

void Renderer::SubmitOverlay(const OverlayQuad* quads, std::size_t count) {
    // The queued quads belong to a frame whose render step has passed, so they are replaced rather
    // than added to.
    if (impl_->overlayClosed) {
        impl_->overlay.clear();
        impl_->overlayClosed = false;
    }
    if (quads) impl_->overlay.insert(impl_->overlay.end(), quads, quads + count);
}

std::size_t Renderer::PendingOverlayQuads() const { return impl_->overlay.size(); }

// ---- pixel reads into textures, GPU releases ----

bool Texture::ReadPixels(const Rect& source, int destX, int destY) {
    Renderer* r = Renderer::Current();
    if (!r) {
        Log::Error("Texture.ReadPixels: no renderer (headless)");
        return false;
    }
    const int x = static_cast<int>(source.x), y = static_cast<int>(source.y);
    const int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
    RenderTexture* active = RenderTexture::Active().Get();
    // The source is the active render texture if there is one, else the renderer's screen.
    const int tw = active ? active->Width() : r->Width(), th = active ? active->Height() : r->Height();
    // The whole rectangle has to fit both the source and this texture. Nothing is clipped: a
    // rectangle one pixel too wide is refused and the texture stays as it was.
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > tw || y + h > th || destX < 0 || destY < 0 || destX + w > width_ || destY + h > height_) {
        Log::Error("Texture.ReadPixels: the rect is outside the render target or the texture");
        return false;
    }
    Renderer::Impl& m = r->Internal();
    // The render texture may not have been drawn yet, so its GPU side is made here if needed.
    if (active && !m.EnsureTarget(*active)) {
        Log::Error("Texture.ReadPixels: the active render texture cannot be read");
        return false;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, active ? active->gpu.fbo : m.fbo);
    const int bpp = BytesPerPixel(format_);
    const GLenum format = format_ == TextureFormat::RGBA32 ? GL_RGBA : (format_ == TextureFormat::RGB24 ? GL_RGB : GL_ALPHA);
    // Exactly w * h pixels without row padding, which matches the pack alignment of 1 set in Init.
    m.readScratch.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(bpp));
    if (format_ == TextureFormat::Alpha8) {
        // Core profiles cannot read GL_ALPHA: read RGBA and keep the alpha bytes.
        std::vector<std::uint8_t> all(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
        for (std::size_t i = 0; i < m.readScratch.size(); ++i) m.readScratch[i] = all[i * 4 + 3];
    } else {
        glReadPixels(x, y, w, h, format, GL_UNSIGNED_BYTE, m.readScratch.data());
    }
    if (glGetError() != GL_NO_ERROR) {
        Log::Error("Texture.ReadPixels: the GPU refused the read");
        return false;
    }
    // Passes the pixels to the texture's CPU side; EnsureTexture uploads them when the new
    // revision is next drawn.
    SetPixels(destX, destY, w, h, m.readScratch.data());
    return true;
}

namespace gpu {

void ReleaseTexture(Texture::Gpu& g) {
    Renderer* r = Renderer::Current();
    // Deletes just in the context that made the name. In another one the same number could belong
    // to a different texture. The handles are forgotten in either case.
    if (r && g.handle && g.context == r->ContextSerial()) glDeleteTextures(1, &g.handle);
    g = {};
}

void ReleaseRenderTexture(RenderTexture::Gpu& g) {
    Renderer* r = Renderer::Current();
    if (r && g.fbo && g.context == r->ContextSerial()) {
        // Parts that were not made, such as the multisampled ones, are 0, and GL skips those.
        const GLuint fbos[2] = {g.fbo, g.msFbo};
        glDeleteFramebuffers(2, fbos);
        glDeleteTextures(1, &g.color);
        const GLuint rbs[3] = {g.depth, g.msColor, g.msDepth};
        glDeleteRenderbuffers(3, rbs);
    }
    g = {};
}

void ReleaseMesh(Mesh::Gpu& g) {
    Renderer* r = Renderer::Current();
    // The vertex array stands for the whole set, as EnsureMesh makes it together with the two
    // buffers.
    if (r && g.vao && g.context == r->ContextSerial()) {
        glDeleteVertexArrays(1, &g.vao);
        GLuint b[2] = {g.vbo, g.ebo};
        glDeleteBuffers(2, b);
    }
    g = {};
}

}  // namespace gpu

}  // namespace eng
