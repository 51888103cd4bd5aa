#include "engine/gl_renderer.hpp"

#ifdef __EMSCRIPTEN__
// WebGL 2 is OpenGL ES 3.0; emscripten's headers stand in for the loader.
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/log.hpp"

namespace engine {

namespace {

const char* const kMeshVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vPosition;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vPosition = aPosition;
  vNormal = aNormal;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// One key light from the upper left, ambient, a little shine and a soft rim,
// so gears read as solid on a dark board.
const char* const kMeshFragment = R"(
in vec3 vPosition;
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uEye;
uniform vec3 uViewForward;
uniform float uOrthographic;
uniform vec3 uToLight;
uniform float uMarkMesh;
out vec4 outColor;
void main() {
  vec3 n = normalize(vNormal);
  vec3 toEye = mix(normalize(uEye - vPosition), -uViewForward, uOrthographic);
  if (dot(n, toEye) < 0.0) n = -n;
  float diffuse = max(dot(n, uToLight), 0.0);
  float shine = pow(max(dot(n, normalize(uToLight + toEye)), 0.0), 40.0) * 0.22;
  float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * 0.45;
  vec3 lit = vColor.rgb * (0.32 + 0.78 * diffuse) + vec3(shine) + rim * mix(vColor.rgb, vec3(1.0), 0.6);
  outColor = vec4(min(lit, vec3(1.0)), uMarkMesh > 0.5 ? 0.0 : vColor.a);
}
)";

// A picture's tint, flash and page are the same at all its corners: taken
// flat, a CPU rasteriser does not interpolate them for every pixel.
const char* const kQuadVertex = R"(
in vec3 aPosition;
in vec2 aUv;
in vec4 aColor;
in float aPage;
in float aFlash;
in vec2 aEdge;
uniform mat4 uProjection;
out vec2 vUv;
flat out vec4 vColor;
flat out float vPage;
flat out float vFlash;
out vec2 vEdge;
void main() {
  vUv = aUv;
  vColor = aColor;
  vPage = floor(aPage + 0.5);
  vFlash = aFlash;
  vEdge = aEdge;
  gl_Position = uProjection * vec4(aPosition, 1.0);
}
)";

// The atlas's v counts page widths down the page; uAtlasRowScale turns that
// into the texture's height, which grows as the pages fill. One page is a
// plain 2D texture (ATLAS_PAGES undefined), several an array.
// The hit flash is the material's blend toward white, alpha kept, so a
// flashing sprite behind another stays behind it.
// Without multisampling a quad's edge pixels take the share of the pixel the
// quad covers (SMOOTH_EDGES), from the pixel's distance to each side (its
// position across the quad over how fast that changes per pixel); corners
// without positions (all zero) have no edges. OPAQUE: alpha 1, for the
// depth-written pass, whose quads lie inside the pixels their pictures cover
// whole, so it needs no coverage. A CPU rasteriser runs every line of a shader
// for every pixel, branches or not, so each of these is a program of its own.
const char* const kQuadFragment = R"(
in vec2 vUv;
flat in vec4 vColor;
flat in float vPage;
flat in float vFlash;
#ifdef SMOOTH_EDGES
in vec2 vEdge;
#endif
#ifdef ATLAS_PAGES
uniform sampler2DArray uAtlas;
#else
uniform sampler2D uAtlas;
#endif
uniform float uAtlasRowScale;
out vec4 outColor;
void main() {
#ifdef ATLAS_PAGES
  vec4 c = texture(uAtlas, vec3(vUv.x, vUv.y * uAtlasRowScale, vPage)) * vColor;
#else
  vec4 c = texture(uAtlas, vec2(vUv.x, vUv.y * uAtlasRowScale)) * vColor;
#endif
  c.rgb = mix(c.rgb, vec3(1.0), vFlash);
#ifdef SMOOTH_EDGES
  // Both sides at once, chosen rather than branched on: a CPU rasteriser
  // takes every branch anyway.
  vec2 dx = dFdx(vEdge), dy = dFdy(vEdge);
  vec2 perPixel = sqrt(dx * dx + dy * dy);
  vec2 inside = clamp(min(vEdge, 1.0 - vEdge) / perPixel + 0.5, 0.0, 1.0);
  inside = mix(vec2(1.0), inside, greaterThan(perPixel, vec2(0.0)));
  c.a *= inside.x * inside.y;
#endif
#ifdef OPAQUE
  c.a = 1.0;
#endif
  outColor = c;
}
)";

// A whole-screen triangle for the edge filter.
const char* const kFilterVertex = R"(
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Smooths the stairs of mesh outlines where nothing was multisampled, over
// the meshes' part of the screen only. Meshes leave alpha 0 in the frame and
// pictures drawn over them give it back, so only pixels at or beside a mesh are
// touched; pictures and text (whose edges are smoothed as they are drawn) pass
// through. It reads a copy of that part of the frame and writes the frame
// itself, whose alpha it makes whole again. Where the light changes sharply the pixel is blended with its two
// neighbours across the edge, by how sharp the change is: five unfiltered
// reads a pixel, which a CPU rasteriser can afford at 1080 x 1920.
const char* const kFilterFragment = R"(
uniform sampler2D uFrame;
out vec4 outColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(uFrame, 0) - 1;
  vec4 m = texelFetch(uFrame, p, 0);
  vec4 n = texelFetch(uFrame, min(p + ivec2(0, 1), last), 0);
  vec4 s = texelFetch(uFrame, max(p - ivec2(0, 1), ivec2(0)), 0);
  vec4 e = texelFetch(uFrame, min(p + ivec2(1, 0), last), 0);
  vec4 w = texelFetch(uFrame, max(p - ivec2(1, 0), ivec2(0)), 0);
  float mesh = 1.0 - min(m.a, min(min(n.a, s.a), min(e.a, w.a)));
  float lm = Luma(m.rgb), ln = Luma(n.rgb), ls = Luma(s.rgb), le = Luma(e.rgb), lw = Luma(w.rgb);
  float lo = min(lm, min(min(ln, ls), min(le, lw)));
  float hi = max(lm, max(max(ln, ls), max(le, lw)));
  float range = hi - lo;
  if (mesh < 0.5 || range < max(0.05, hi * 0.15)) {
    outColor = vec4(m.rgb, 1.0);
    return;
  }
  // Across the edge: the axis along which the light bends most.
  float vertical = abs(ln + ls - 2.0 * lm), horizontal = abs(le + lw - 2.0 * lm);
  vec3 across = vertical >= horizontal ? 0.5 * (n.rgb + s.rgb) : 0.5 * (e.rgb + w.rgb);
  float amount = 0.5 * clamp(max(vertical, horizontal) / range, 0.0, 1.0);
  outColor = vec4(mix(m.rgb, across, amount), 1.0);
}
)";

// Picture program variants: smoothed edges (blended pictures without
// multisampling), the opaque pass, an atlas of several pages.
constexpr unsigned kQuadSmoothEdges = 1, kQuadOpaque = 2, kQuadAtlasPages = 4;

GLuint Compile(GLenum type, const std::string& source, std::string* why) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (why) *why = std::string("shader: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const std::string& header, const char* vertex, const char* fragment,
            std::initializer_list<const char*> attributes, std::string* why) {
  GLuint vs = Compile(GL_VERTEX_SHADER, header + vertex, why);
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, header + fragment, why) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  GLuint location = 0;
  for (const char* name : attributes) glBindAttribLocation(program, location++, name);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    if (why) *why = std::string("shader program: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace

struct GlRenderer::State {
  bool ready = false;
  std::string version;
  GLuint meshProgram = 0, filterProgram = 0;
  // Picture programs by variant (the kQuad* bits), each built when a frame
  // first needs it; a failed build is reported once.
  struct QuadProgram {
    GLuint program = 0;
    bool tried = false;
    GLint projection = -1, atlas = -1, atlasRowScale = -1;
  };
  QuadProgram quadPrograms[8];
  // The mesh and edge-filter programs are built when a frame first needs them
  // (the first frames, a loading screen, have no meshes): each program a CPU
  // driver compiles is start-up time. A failed build is reported once.
  std::string shaderHeader;
  bool meshTried = false, filterTried = false;
  GLint meshViewProjection = -1, meshEye = -1, meshForward = -1, meshOrthographic = -1, meshToLight = -1,
        meshMark = -1;
  GLint filterFrame = -1;
  GLuint meshVao = 0, meshVbo = 0, quadVao = 0, quadVbo = 0, filterVao = 0;
  size_t meshCapacity = 0, quadCapacity = 0;
  GLuint atlasTexture = 0;
  // Pictures with textures of their own (plain 2D), by page from TextureAtlas::kFirstOwnPage.
  std::vector<GLuint> ownTextures = std::vector<GLuint>(TextureAtlas::kOwnPages, 0);
  uint64_t atlasGeneration = 0;
  int atlasLayers = 0, atlasRows = 0;
  int maxTextureSize = TextureAtlas::kMinPageRows;
  int maxViewport[2] = {0, 0};
  int trimFrames = 0;  // frames until the heap is trimmed after a texture was made again
  GLuint copyFbos[2] = {0, 0};  // for copying pages when the atlas array grows
  // Multisampled: drawn into ms*, resolved into resolve*. Otherwise drawn into
  // scene* and filtered there, from a copy of the meshes' part in filterSource*.
  GLuint msFbo = 0, msColor = 0, msDepth = 0, resolveFbo = 0, resolveColor = 0;
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0, filterSourceFbo = 0, filterSourceColor = 0;
  int width = 0, height = 0;
  // The whole window, bars included, for reading back a frame that has bars.
  GLuint windowFbo = 0, windowColor = 0;
  int windowWidth = 0, windowHeight = 0;
  bool readWindow = false;
  bool drawn = false;
  std::vector<uint32_t> readBuffer;
};

GlRenderer::GlRenderer() : state_(std::make_unique<State>()) {}

GlRenderer::~GlRenderer() {
  State& s = *state_;
  if (!s.ready) return;
  glDeleteProgram(s.meshProgram);
  for (const State::QuadProgram& q : s.quadPrograms)
    if (q.program) glDeleteProgram(q.program);
  glDeleteProgram(s.filterProgram);
  glDeleteVertexArrays(1, &s.meshVao);
  glDeleteVertexArrays(1, &s.quadVao);
  glDeleteVertexArrays(1, &s.filterVao);
  glDeleteFramebuffers(2, s.copyFbos);
  if (s.sceneFbo) glDeleteFramebuffers(1, &s.sceneFbo);
  if (s.sceneColor) glDeleteTextures(1, &s.sceneColor);
  if (s.sceneDepth) glDeleteRenderbuffers(1, &s.sceneDepth);
  if (s.filterSourceFbo) glDeleteFramebuffers(1, &s.filterSourceFbo);
  if (s.filterSourceColor) glDeleteTextures(1, &s.filterSourceColor);
  glDeleteBuffers(1, &s.meshVbo);
  glDeleteBuffers(1, &s.quadVbo);
  if (s.atlasTexture) glDeleteTextures(1, &s.atlasTexture);
  for (GLuint t : s.ownTextures)
    if (t) glDeleteTextures(1, &t);
  if (s.msFbo) glDeleteFramebuffers(1, &s.msFbo);
  if (s.resolveFbo) glDeleteFramebuffers(1, &s.resolveFbo);
  if (s.msColor) glDeleteRenderbuffers(1, &s.msColor);
  if (s.msDepth) glDeleteRenderbuffers(1, &s.msDepth);
  if (s.resolveColor) glDeleteRenderbuffers(1, &s.resolveColor);
  if (s.windowFbo) glDeleteFramebuffers(1, &s.windowFbo);
  if (s.windowColor) glDeleteRenderbuffers(1, &s.windowColor);
}

std::string GlRenderer::Description() const { return state_->version; }

bool GlRenderer::IsCpuRasteriser(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer", "lavapipe"})
    if (lower.find(name) != std::string::npos) return true;
  return false;
}

bool GlRenderer::Init(std::string* why, Multisampling multisampling) {
  State& s = *state_;
#ifdef __EMSCRIPTEN__
  const bool desktop = false;
  const int version = 30;
#else
  const bool desktop = epoxy_is_desktop_gl();
  const int version = epoxy_gl_version();
#endif
  if ((desktop && version < 33) || (!desktop && version < 30)) {
    if (why) *why = "OpenGL ES 3 or OpenGL 3.3 is needed";
    return false;
  }
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  s.version = std::string(v ? v : "?") + " (" + (r ? r : "?") + ")";
  const std::string header = desktop ? "#version 330 core\n"
                                     : "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\nprecision mediump sampler2DArray;\n";
  s.shaderHeader = header;
  glGenVertexArrays(1, &s.filterVao);
  glGenFramebuffers(2, s.copyFbos);
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  s.maxTextureSize = std::max(static_cast<int>(maxTexture), TextureAtlas::kMinPageRows);
  GLint maxViewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
  s.maxViewport[0] = maxViewport[0];
  s.maxViewport[1] = maxViewport[1];

  glGenVertexArrays(1, &s.meshVao);
  glGenBuffers(1, &s.meshVbo);
  glBindVertexArray(s.meshVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.meshVbo);
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));

  glGenVertexArrays(1, &s.quadVao);
  glGenBuffers(1, &s.quadVbo);
  glBindVertexArray(s.quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.quadVbo);
  const auto qstride = static_cast<GLsizei>(sizeof(QuadVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, qstride, reinterpret_cast<void*>(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, qstride, reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, qstride, reinterpret_cast<void*>(offsetof(QuadVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_FALSE, qstride, reinterpret_cast<void*>(offsetof(QuadVertex, page)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_UNSIGNED_BYTE, GL_TRUE, qstride, reinterpret_cast<void*>(offsetof(QuadVertex, flash)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 2, GL_UNSIGNED_BYTE, GL_TRUE, qstride, reinterpret_cast<void*>(offsetof(QuadVertex, edge)));
  glBindVertexArray(0);

  // A CPU rasteriser shades every sample: 4x samples cost it more than the
  // rest of the frame, and four times the memory. Edges are smoothed in the
  // shaders there instead.
  cpuRasteriser_ = IsCpuRasteriser(r ? r : "");
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  const bool multisampled = multisampling == Multisampling::On ||
                            (multisampling == Multisampling::Automatic && !cpuRasteriser_);
  samples_ = multisampled ? std::clamp(maxSamples, 0, 4) : 0;
  if (samples_ == 1) samples_ = 0;
  // Every frame draws pictures, from one atlas page at first: this program is
  // built now, and proves the driver takes our shaders.
  if (!QuadProgramReady(samples_ > 0 ? 0u : kQuadSmoothEdges, why)) return false;
  s.ready = true;
  return true;
}

void GlRenderer::LimitTextureSize(int pixels) {
  if (pixels > 0)
    state_->maxTextureSize = std::max(std::min(state_->maxTextureSize, pixels), TextureAtlas::kMinPageRows);
}

void GlRenderer::LimitViewportSize(int pixels) {
  if (pixels <= 0) return;
  for (int& most : state_->maxViewport) most = std::min(most, pixels);
}

bool GlRenderer::QuadProgramReady(unsigned variant, std::string* why) {
  State::QuadProgram& q = state_->quadPrograms[variant & 7u];
  if (q.tried) return q.program != 0;
  q.tried = true;
  std::string defines;
  if (variant & kQuadSmoothEdges) defines += "#define SMOOTH_EDGES\n";
  if (variant & kQuadOpaque) defines += "#define OPAQUE\n";
  if (variant & kQuadAtlasPages) defines += "#define ATLAS_PAGES\n";
  std::string failure;
  q.program = Link(state_->shaderHeader + defines, kQuadVertex, kQuadFragment,
                   {"aPosition", "aUv", "aColor", "aPage", "aFlash", "aEdge"}, &failure);
  if (!q.program) {
    if (why) *why = failure;
    else Log::Error("Cannot draw pictures: " + failure);
    return false;
  }
  q.projection = glGetUniformLocation(q.program, "uProjection");
  q.atlas = glGetUniformLocation(q.program, "uAtlas");
  q.atlasRowScale = glGetUniformLocation(q.program, "uAtlasRowScale");
  return true;
}

bool GlRenderer::MeshProgramReady() {
  State& s = *state_;
  if (s.meshTried) return s.meshProgram != 0;
  s.meshTried = true;
  std::string why;
  s.meshProgram = Link(s.shaderHeader, kMeshVertex, kMeshFragment, {"aPosition", "aNormal", "aColor"}, &why);
  if (!s.meshProgram) {
    Log::Error("Cannot draw meshes: " + why);
    return false;
  }
  s.meshViewProjection = glGetUniformLocation(s.meshProgram, "uViewProjection");
  s.meshEye = glGetUniformLocation(s.meshProgram, "uEye");
  s.meshForward = glGetUniformLocation(s.meshProgram, "uViewForward");
  s.meshOrthographic = glGetUniformLocation(s.meshProgram, "uOrthographic");
  s.meshToLight = glGetUniformLocation(s.meshProgram, "uToLight");
  s.meshMark = glGetUniformLocation(s.meshProgram, "uMarkMesh");
  return true;
}

bool GlRenderer::FilterProgramReady() {
  State& s = *state_;
  if (s.filterTried) return s.filterProgram != 0;
  s.filterTried = true;
  std::string why;
  s.filterProgram = Link(s.shaderHeader, kFilterVertex, kFilterFragment, {}, &why);
  if (!s.filterProgram) {
    Log::Error("Cannot smooth mesh edges: " + why);
    return false;
  }
  s.filterFrame = glGetUniformLocation(s.filterProgram, "uFrame");
  return true;
}

namespace {
void Resize(GLuint& fbo, GLuint& color, GLuint* depth, int samples, int width, int height) {
  if (!fbo) glGenFramebuffers(1, &fbo);
  if (!color) glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  else glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  if (depth) {
    if (!*depth) glGenRenderbuffers(1, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, *depth);
    if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, *depth);
  }
}

// A single-sampled frame whose colour is a texture, for the edge filter to
// read; with a depth buffer when it is drawn into.
void ResizeTextureTarget(GLuint& fbo, GLuint& color, GLuint* depth, int width, int height) {
  if (!fbo) glGenFramebuffers(1, &fbo);
  if (color) glDeleteTextures(1, &color);  // storage set once per texture
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  if (!depth) return;
  if (!*depth) glGenRenderbuffers(1, depth);
  glBindRenderbuffer(GL_RENDERBUFFER, *depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
}

void Upload(GLuint vbo, const void* data, size_t bytes, size_t& capacity) {
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  if (bytes > capacity) {
    capacity = std::max(bytes, capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  }
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}
}  // namespace

namespace {
// How many times wider and taller than the frame its viewport is drawn, the
// frame in the middle: 1, or the largest power of two up to 8 the driver's
// viewports allow. A CPU rasteriser's geometry stage clips every triangle
// that leaves the viewport and, for a draw call holding even one such
// triangle, sends the whole call down a path many times slower than the
// usual one; the scenery reaches well past the screen's sides in every
// frame. Inside a viewport this size nothing is clipped, and the rasteriser
// keeps to the frame's own pixels anyway. The projections are divided by the
// same power of two across and up, so every window position comes out
// bit for bit as with the frame's own viewport. A GPU has a guard band of its
// own, and a frame of odd width or height cannot be centred: 1 there.
int ViewportWidening(bool cpuRasteriser, int width, int height, const int maxViewport[2]) {
  if (!cpuRasteriser || width % 2 != 0 || height % 2 != 0) return 1;
  int widening = 8;
  while (widening > 1 && (widening * width > maxViewport[0] || widening * height > maxViewport[1])) widening /= 2;
  return widening;
}

// The projection for a viewport `widening` times the frame's size.
Matrix4 Widened(Matrix4 projection, int widening) {
  if (widening == 1) return projection;
  const float shrink = 1.0f / static_cast<float>(widening);
  for (int column = 0; column < 4; ++column) {
    projection[column][0] *= shrink;
    projection[column][1] *= shrink;
  }
  return projection;
}
}  // namespace

void GlRenderer::Render(const RenderFrame& frame, TextureAtlas& atlas, const WindowPlacement& placement) {
  Draw(frame, atlas, true, 0, placement);
}

void GlRenderer::RenderOnto(unsigned framebuffer, const RenderFrame& frame, TextureAtlas& atlas,
                            const WindowPlacement& placement) {
  Draw(frame, atlas, false, framebuffer, placement);
}

namespace {
// Pictures taller than this get textures of their own (see TextureAtlas):
// interface panels and card faces, not the pictures of the board or the battle.
constexpr int kOwnTextureRows = 384;

// After a burst of new pictures (a level's art: decoded, staged, then let go)
// or an atlas texture made again, much of the heap is free but held in its
// middle, and glibc gives such pages back only when asked. Rare: level starts.
void TrimHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
}  // namespace

void GlRenderer::UploadAtlas(TextureAtlas& atlas) {
  State& s = *state_;
  // Pages as tall as this driver takes textures, so that one page (one layer)
  // usually holds everything.
  atlas.SetPageRowLimit(s.maxTextureSize);
  atlas.SetOwnTextureRows(kOwnTextureRows);
  const int width = TextureAtlas::kPageWidth;
  // The array is as tall as the rows in use, in steps, not a whole page: a
  // driver keeping textures in main memory clears (and so keeps resident) all
  // of a texture's storage when it is made.
  constexpr int kRowStep = 256;
  const int rows = std::min((std::max(atlas.TallestPageRows(), 1) + kRowStep - 1) / kRowStep * kRowStep,
                            s.maxTextureSize);
  glActiveTexture(GL_TEXTURE0);
  // One page is a plain 2D texture, which a CPU rasteriser samples faster
  // than an array; several pages are the layers of an array.
  const auto targetFor = [](int layers) -> GLenum { return layers == 1 ? GL_TEXTURE_2D : GL_TEXTURE_2D_ARRAY; };
  const auto makeTexture = [&](int layers, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    const GLenum target = targetFor(layers);
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (layers == 1) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, width, height, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return texture;
  };
  // Copies between the present texture (read through copyFbos[0]) and a new
  // one of `layers` pages, bound.
  const auto readPage = [&](int page) {
    if (s.atlasLayers == 1)
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.atlasTexture, 0);
    else
      glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s.atlasTexture, 0, page);
  };
  const auto copyInto = [&](int layers, int toX, int toY, int toPage, int fromX, int fromY, int w, int h) {
    if (layers == 1) glCopyTexSubImage2D(GL_TEXTURE_2D, 0, toX, toY, fromX, fromY, w, h);
    else glCopyTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, toX, toY, toPage, fromX, fromY, w, h);
  };
  const auto stopReading = [&] {
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  };
  const int pages = std::max(atlas.PageCount(), 1);
  bool remade = true;
  if (!s.atlasTexture || s.atlasGeneration != atlas.Generation()) {
    // Cleared: everything in it is to be uploaded again, into a fresh texture.
    if (s.atlasTexture) glDeleteTextures(1, &s.atlasTexture);
    for (GLuint& t : s.ownTextures)
      if (t) {
        glDeleteTextures(1, &t);
        t = 0;
      }
    s.atlasTexture = makeTexture(pages, rows);
    s.atlasLayers = pages;
    s.atlasRows = rows;
    s.atlasGeneration = atlas.Generation();
  } else if (!atlas.PendingMoves().empty()) {
    // Packed again with what is still drawn: a texture of the new size, the
    // pictures copied across to their new places on the GPU.
    const GLuint packed = makeTexture(pages, rows);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.copyFbos[0]);
    int attached = -1;
    for (const TextureAtlas::Move& m : atlas.PendingMoves()) {
      if (m.fromPage >= s.atlasLayers || m.toPage >= pages) continue;
      if (m.fromPage != attached) {
        readPage(m.fromPage);
        attached = m.fromPage;
      }
      copyInto(pages, m.toX, m.toY, m.toPage, m.fromX, m.fromY, m.width, m.height);
    }
    stopReading();
    glDeleteTextures(1, &s.atlasTexture);
    s.atlasTexture = packed;
    s.atlasLayers = pages;
    s.atlasRows = rows;
  } else if (pages > s.atlasLayers || rows > s.atlasRows) {
    // A page was opened or one grew taller: a larger texture, the rows already
    // uploaded copied across on the GPU.
    const GLuint grown = makeTexture(pages, rows);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.copyFbos[0]);
    for (int page = 0; page < s.atlasLayers; ++page) {
      const int copied = std::min(atlas.PageRows(page), s.atlasRows);
      if (copied <= 0) continue;
      readPage(page);
      copyInto(pages, 0, 0, page, 0, 0, width, copied);
    }
    stopReading();
    glDeleteTextures(1, &s.atlasTexture);
    s.atlasTexture = grown;
    s.atlasLayers = pages;
    s.atlasRows = rows;
  } else {
    remade = false;
  }
  atlas.MovesDone();
  // Own textures of pictures let go, before the uploads that may take their pages again.
  for (int page : atlas.ReleasedOwnPages()) {
    GLuint& t = s.ownTextures[static_cast<size_t>(page - TextureAtlas::kFirstOwnPage)];
    if (t) glDeleteTextures(1, &t);
    t = 0;
    remade = true;  // memory to give back once the driver has let it go
  }
  atlas.OwnPagesReleased();
  glBindTexture(targetFor(s.atlasLayers), s.atlasTexture);
  // The driver lets an old texture go once the frames using it are drawn: its
  // memory is given back a frame later.
  if (remade) s.trimFrames = 2;
  else if (s.trimFrames > 0 && --s.trimFrames == 0) TrimHeap();
  if (atlas.PendingUploads().empty()) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  size_t uploaded = 0;
  for (const TextureAtlas::Upload& u : atlas.PendingUploads()) {
    if (TextureAtlas::IsOwnPage(u.page)) {
      // Made at the picture's size, with its pixels.
      GLuint& t = s.ownTextures[static_cast<size_t>(u.page - TextureAtlas::kFirstOwnPage)];
      if (t) glDeleteTextures(1, &t);
      glGenTextures(1, &t);
      glBindTexture(GL_TEXTURE_2D, t);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, u.width, u.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.Pixels(u));
      glBindTexture(targetFor(s.atlasLayers), s.atlasTexture);
    } else if (s.atlasLayers == 1)
      glTexSubImage2D(GL_TEXTURE_2D, 0, u.x, u.y, u.width, u.height, GL_RGBA, GL_UNSIGNED_BYTE, atlas.Pixels(u));
    else
      glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, u.x, u.y, u.page, u.width, u.height, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      atlas.Pixels(u));
    uploaded += static_cast<size_t>(u.width) * static_cast<size_t>(u.height) * sizeof(uint32_t);
  }
  atlas.UploadsDone();
  if (uploaded >= (size_t{1} << 20)) TrimHeap();
}

void GlRenderer::DrawArrays(unsigned first, unsigned count) {
  glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
  ++drawCalls_;
}

bool GlRenderer::UseQuadProgram(unsigned variant, const Matrix4& projection, int ownPage) {
  State& s = *state_;
  const bool own = ownPage >= 0;
  // An own texture is a plain 2D one, whatever the atlas is.
  if (own) variant &= ~kQuadAtlasPages;
  if (!QuadProgramReady(variant)) return false;
  const State::QuadProgram& q = s.quadPrograms[variant];
  glUseProgram(q.program);
  glUniformMatrix4fv(q.projection, 1, GL_FALSE, &projection[0][0]);
  glUniform1i(q.atlas, 0);
  // An own texture's regions are in its own units already.
  glUniform1f(q.atlasRowScale, own ? 1.0f
                                   : static_cast<float>(TextureAtlas::kPageWidth) /
                                         static_cast<float>(std::max(s.atlasRows, 1)));
  if (own) glBindTexture(GL_TEXTURE_2D, s.ownTextures[static_cast<size_t>(ownPage - TextureAtlas::kFirstOwnPage)]);
  else glBindTexture(s.atlasLayers > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D, s.atlasTexture);
  return true;
}

void GlRenderer::DrawQuads(const RenderFrame& frame, const TextureAtlas& atlas, unsigned variant,
                           const Matrix4& projection, unsigned first, unsigned count) {
  if (atlas.OwnTextureCount() == 0 || count == 0) {
    if (UseQuadProgram(variant, projection, -1)) DrawArrays(first, count);
    return;
  }
  // Split where the quads change between the atlas and a picture's own
  // texture, in their order; a triangle's corners share their page.
  const auto textureOf = [&](unsigned vertex) {
    const int page = frame.quadVertices[vertex].page;
    return TextureAtlas::IsOwnPage(page) ? page : -1;
  };
  unsigned start = first;
  int texture = textureOf(first);
  for (unsigned v = first + 3; v <= first + count; v += 3) {
    const int next = v < first + count ? textureOf(v) : -2;
    if (next == texture) continue;
    if (UseQuadProgram(variant, projection, texture)) DrawArrays(start, v - start);
    start = v;
    texture = next;
  }
  // The atlas bound again, for what follows.
  UseQuadProgram(variant, projection, -1);
}

void GlRenderer::Draw(const RenderFrame& frame, TextureAtlas& atlas, bool own, unsigned framebuffer,
                      const WindowPlacement& placement) {
  State& s = *state_;
  drawCalls_ = 0;
  if (!s.ready || frame.width <= 0 || frame.height <= 0) return;
  const bool multisampled = samples_ > 0;
  if (frame.width != s.width || frame.height != s.height) {
    s.width = frame.width;
    s.height = frame.height;
    if (multisampled) {
      Resize(s.msFbo, s.msColor, &s.msDepth, samples_, s.width, s.height);
      Resize(s.resolveFbo, s.resolveColor, nullptr, 0, s.width, s.height);
    } else {
      ResizeTextureTarget(s.sceneFbo, s.sceneColor, &s.sceneDepth, s.width, s.height);
      ResizeTextureTarget(s.filterSourceFbo, s.filterSourceColor, nullptr, s.width, s.height);
    }
  }

  UploadAtlas(atlas);
  Upload(s.meshVbo, frame.meshVertices.data(), frame.meshVertices.size() * sizeof(MeshVertex), s.meshCapacity);
  Upload(s.quadVbo, frame.quadVertices.data(), frame.quadVertices.size() * sizeof(QuadVertex), s.quadCapacity);

  glBindFramebuffer(GL_FRAMEBUFFER, multisampled ? s.msFbo : s.sceneFbo);
  const int widening = ViewportWidening(cpuRasteriser_, s.width, s.height, s.maxViewport);
  glViewport(-(widening - 1) * s.width / 2, -(widening - 1) * s.height / 2, widening * s.width,
             widening * s.height);
  const Matrix4 viewProjection = Widened(frame.camera.viewProjection, widening);
  const Matrix4 screenProjection = Widened(frame.screenProjection, widening);
  const Color bg = frame.camera.background;
  // Single-sampled, alpha is 0 where a mesh shows and 1 elsewhere, so that the
  // edge filter finds meshes and the rest of the frame is opaque as drawn.
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glDepthMask(GL_TRUE);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Counter-clockwise from outside in the world's left-handed axes shows clockwise on the screen.
  glFrontFace(GL_CW);
  glDepthFunc(GL_LEQUAL);

  // The key light comes from the upper left, in front.
  const float toLight[3] = {-0.3f, 0.55f, -0.78f};
  const CameraView& camera = frame.camera;
  using Kind = DrawCommand::Kind;
  const auto quadVariant = [&](Kind kind) {
    return (kind == Kind::OpaqueQuads ? kQuadOpaque : multisampled ? 0u : kQuadSmoothEdges) |
           (s.atlasLayers > 1 ? kQuadAtlasPages : 0u);
  };
  for (const DrawCommand& command : frame.commands) {
    const bool mesh = command.kind == Kind::OpaqueClosedMeshes || command.kind == Kind::OpaqueMeshes ||
                      command.kind == Kind::TransparentMeshes;
    if (mesh) {
      if (!MeshProgramReady()) continue;
      glUseProgram(s.meshProgram);
      glUniformMatrix4fv(s.meshViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
      glUniform3f(s.meshEye, camera.eye.x, camera.eye.y, camera.eye.z);
      glUniform3f(s.meshForward, camera.forward.x, camera.forward.y, camera.forward.z);
      glUniform1f(s.meshOrthographic, camera.orthographic ? 1.0f : 0.0f);
      glUniform3fv(s.meshToLight, 1, toLight);
      glUniform1f(s.meshMark, !multisampled && command.kind != Kind::TransparentMeshes ? 1.0f : 0.0f);
      glBindVertexArray(s.meshVao);
    } else {
      if (!QuadProgramReady(quadVariant(command.kind))) continue;
      glBindVertexArray(s.quadVao);
    }
    if (command.kind == Kind::OpaqueClosedMeshes) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
    // Colour blends as usual; alpha keeps the mark of meshes (0) as far as
    // pictures leave them uncovered, for the edge filter.
    const GLenum alphaSource = command.kind == Kind::TransparentMeshes && !multisampled ? GL_ZERO : GL_ONE;
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, alphaSource, GL_ONE_MINUS_SRC_ALPHA);
    switch (command.kind) {
      case Kind::OpaqueClosedMeshes:
      case Kind::OpaqueMeshes:
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        break;
      case Kind::OpaqueQuads:
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        break;
      case Kind::TransparentMeshes:
      case Kind::WorldQuads:
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        break;
      case Kind::ScreenQuads:
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        break;
    }
    if (mesh) DrawArrays(command.first, command.count);
    else
      DrawQuads(frame, atlas, quadVariant(command.kind),
                command.kind == Kind::ScreenQuads ? screenProjection : viewProjection, command.first, command.count);
  }
  glBindVertexArray(0);
  glViewport(0, 0, s.width, s.height);

  if (multisampled) {
    // Resolve the samples into the single-sampled frame. A multisampled blit
    // needs the same format on both sides, which a window's framebuffer (often
    // without alpha) does not have, and OpenGL ES then draws nothing; so the
    // samples always go into our own RGBA8 frame first.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolveFbo);
    glBlitFramebuffer(0, 0, s.width, s.height, 0, 0, s.width, s.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  } else {
    // The edge filter over the meshes' rectangle (a pixel wider, for the
    // outline's outer side), in the frame itself, from a copy of that
    // rectangle and the pixels around it; the rest of the frame is final as
    // drawn. GL counts rows from the bottom.
    const int x0 = std::max(frame.meshPixels.x0 - 1, 0), x1 = std::min(frame.meshPixels.x1 + 1, s.width);
    const int y0 = std::max(frame.meshPixels.y0 - 1, 0), y1 = std::min(frame.meshPixels.y1 + 1, s.height);
    if (x1 > x0 && y1 > y0 && !FilterProgramReady()) {
      // No filter: the mesh mark still goes, so that the frame is opaque.
      glBindFramebuffer(GL_FRAMEBUFFER, s.sceneFbo);
      glEnable(GL_SCISSOR_TEST);
      glScissor(x0, s.height - y1, x1 - x0, y1 - y0);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDisable(GL_SCISSOR_TEST);
    } else if (x1 > x0 && y1 > y0) {
      const int cx0 = std::max(x0 - 1, 0), cx1 = std::min(x1 + 1, s.width);
      const int cy0 = std::max(s.height - y1 - 1, 0), cy1 = std::min(s.height - y0 + 1, s.height);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, s.sceneFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.filterSourceFbo);
      glBlitFramebuffer(cx0, cy0, cx1, cy1, cx0, cy0, cx1, cy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, s.sceneFbo);
      glEnable(GL_SCISSOR_TEST);
      glScissor(x0, s.height - y1, x1 - x0, y1 - y0);
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glDisable(GL_BLEND);
      glDisable(GL_CULL_FACE);
      glUseProgram(s.filterProgram);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, s.filterSourceColor);
      glUniform1i(s.filterFrame, 1);
      glBindVertexArray(s.filterVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++drawCalls_;
      glBindVertexArray(0);
      glActiveTexture(GL_TEXTURE0);
      glDisable(GL_SCISSOR_TEST);
    }
  }
  s.drawn = true;
  const bool bars = placement.width > 0 && placement.height > 0 &&
                    (placement.width != s.width || placement.height != s.height || placement.x != 0 ||
                     placement.y != 0);
  s.readWindow = own && bars;
  if (own && !bars) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  GLuint target = framebuffer;
  if (own) {
    if (placement.width != s.windowWidth || placement.height != s.windowHeight) {
      s.windowWidth = placement.width;
      s.windowHeight = placement.height;
      Resize(s.windowFbo, s.windowColor, nullptr, 0, s.windowWidth, s.windowHeight);
    }
    target = s.windowFbo;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  if (bars) {
    // The bars beside the game take the game's background, not black.
    glViewport(0, 0, placement.width, placement.height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // A single-sampled copy converts between formats where it must. GL counts
  // rows from the bottom.
  const int x = bars ? placement.x : 0;
  const int y = bars ? placement.height - placement.y - s.height : 0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled ? s.resolveFbo : s.sceneFbo);
  glBlitFramebuffer(0, 0, s.width, s.height, x, y, x + s.width, y + s.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::string GlRenderer::TakeError() {
  if (!state_->ready) return {};
  std::string errors;
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(e));
    if (!errors.empty()) errors += ", ";
    switch (e) {
      case GL_INVALID_ENUM: errors += "GL_INVALID_ENUM"; break;
      case GL_INVALID_VALUE: errors += "GL_INVALID_VALUE"; break;
      case GL_INVALID_OPERATION: errors += "GL_INVALID_OPERATION"; break;
      case GL_INVALID_FRAMEBUFFER_OPERATION: errors += "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
      case GL_OUT_OF_MEMORY: errors += "GL_OUT_OF_MEMORY"; break;
      default: errors += code; break;
    }
    if (errors.size() > 200) break;  // a context that lost itself repeats forever
  }
  return errors;
}

void GlRenderer::Finish() {
  if (state_->ready) glFinish();
}

bool GlRenderer::ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
  State& s = *state_;
  if (!s.drawn) return false;
  width = s.readWindow ? s.windowWidth : s.width;
  height = s.readWindow ? s.windowHeight : s.height;
  const size_t row = static_cast<size_t>(width);
  s.readBuffer.resize(row * static_cast<size_t>(height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.readWindow ? s.windowFbo : samples_ > 0 ? s.resolveFbo : s.sceneFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, s.readBuffer.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL counts rows from the bottom.
  pixels.resize(s.readBuffer.size());
  for (int y = 0; y < height; ++y)
    std::memcpy(&pixels[static_cast<size_t>(y) * row], &s.readBuffer[static_cast<size_t>(height - 1 - y) * row],
                row * sizeof(uint32_t));
  return glGetError() == GL_NO_ERROR;
}

}  // namespace engine
