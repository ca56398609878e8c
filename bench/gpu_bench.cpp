// The scene renderer on one thread: a full-screen 1080p quad on the
// rectangle fast path against libyuv's bilinear ARGBScale (720p to 1080p),
// 10,000 shards of the shatter drawing, and general perspective triangles
// with depth test against Mesa's llvmpipe on one thread.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdlib>
#include <vector>

#include "gpu/GpuDrawing.h"
#include "gpu/SceneRasterizer.h"

namespace {

// Times the scene rasteriser on a full-screen quad, a set of shards and a perspective triangle
// scene, with libyuv and llvmpipe as references for the first and last. Textures and geometry come
// from fixed-seed generators, so each run works on identical data. TriangleScene is built the same
// way for both triangle benchmarks, which clear and redraw it in each pass. Targets, textures and
// GL state are set up before the loops and stay out of the timing.
std::vector<uint8_t> Pixels(int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  uint32_t x = 12345;
  // The multiply wraps modulo 2^32. The top byte is taken because the low bits of such a generator
  // repeat after short periods.
  for (auto& b : p) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return p;
}

void SceneFullScreenQuad(benchmark::State& state) {
  std::vector<uint8_t> source = Pixels(1280, 720);
  LSceneTexture texture{source.data(), 1280, 720, 1280 * 4};
  LSceneRasterizer scene;
  scene.SetTarget(1920, 1080, false);
  for (auto _ : state) benchmark::DoNotOptimize(scene.DrawRect(-1, 1, 1, -1, 0, texture));
}

void LibyuvBilinearScale(benchmark::State& state) {
  std::vector<uint8_t> source = Pixels(1280, 720), target(1920 * 1080 * 4);
  for (auto _ : state)
    benchmark::DoNotOptimize(libyuv::ARGBScale(source.data(), 1280 * 4, 1280, 720, target.data(), 1920 * 4, 1920,
                                               1080, libyuv::kFilterBilinear));
}

void Shatter10000(benchmark::State& state) {
  std::vector<uint8_t> source = Pixels(1920, 1080);
  LSceneTexture texture{source.data(), 1920, 1080, 1920 * 4};
  std::vector<float> depths(10000), angles(10000);
  for (int i = 0; i < 10000; ++i) {
    // Depths cycle through 37 values (0 to 3.6) and angles through 11 (0 to 3.0). As 37 and 11
    // share no factor, a pair recurs only after 407 shards.
    depths[i] = (i % 37) * 0.1f;
    angles[i] = (i % 11) * 0.3f;
  }
  LSceneRasterizer scene;
  scene.SetTarget(1920, 1080, false);
  for (auto _ : state) benchmark::DoNotOptimize(RenderShards(scene, texture, depths.data(), angles.data()));
}

// 2,000 overlapping triangles at depths 2 to 8 under a perspective
// projection (row vectors; the same memory is OpenGL's column-major matrix).
struct TriangleScene {
  std::vector<LSceneVertex> vertices;
  std::vector<uint8_t> texels = Pixels(512, 512);
  // Gives w = -z and clip z = -1.2z - 2.2, so the near plane is at z = -1 and the far plane at z =
  // -11. A point at z = -2 lands at 0.2 / 2 = 0.1 and one at z = -8 at 7.4 / 8 = 0.925.
  float projection[16] = {1.5f, 0, 0, 0, 0, 2.6f, 0, 0, 0, 0, -1.2f, -1, 0, 0, -2.2f, 0};
  TriangleScene() {
    uint32_t x = 777;
    // Keeps 24 bits and divides by 2^24. A float holds 24 bits exactly, so the result stays below
    // 1.
    auto next = [&x] { return ((x = x * 1664525u + 1013904223u) >> 8) / 16777216.0f; };
    for (int t = 0; t < 2000; ++t) {
      float cx = next() * 2 - 1, cy = next() * 2 - 1, z = -2 - next() * 6, r = 0.35f;
      for (int k = 0; k < 3; ++k) {
        float ex = (next() - 0.5f) * r, ey = (next() - 0.5f) * r, ez = (next() - 0.5f) * 0.5f;
        // Scaling by -z cancels the perspective divide, so triangles cover a similar screen area
        // at any depth: cx + ex = 0.5 at z = -4 gives x = 2, clip x = 3, and 3 / 4 = 0.75. Braces
        // evaluate left to right, which fixes the order of the two next() calls.
        vertices.push_back({(cx + ex) * -z, (cy + ey) * -z, z + ez, next(), next()});
      }
    }
  }
};

void TrianglesOurs(benchmark::State& state) {
  TriangleScene s;
  LSceneTexture texture{s.texels.data(), 512, 512, 512 * 4};
  LSceneRasterizer scene;
  scene.SetTarget(1920, 1080, false);
  scene.EnableDepthTest(true);
  scene.SetTransform(s.projection);
  for (auto _ : state) {
    // Without the clear, depths left by the previous pass would take part in this pass's depth
    // test.
    scene.Clear();
    benchmark::DoNotOptimize(scene.DrawTriangles(s.vertices.data(), 2000, texture));
  }
}

// The same scene drawn by llvmpipe with one rasteriser thread into a
// framebuffer object, finished each time.
void TrianglesLlvmpipe(benchmark::State& state) {
  // Mesa reads these variables while it loads and starts the driver, so they must be set before
  // the first EGL call.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("LP_NUM_THREADS", "1", 1);
  auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // The surfaceless platform needs no window system. A missing entry point leaves display null,
  // which ends in the skip below.
  EGLDisplay display = getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : nullptr;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config;
  EGLint n = 0;
  // eglChooseConfig can succeed with zero matches, hence the test of n. The OpenGL API must be
  // bound before eglCreateContext, since EGL defaults to OpenGL ES.
  if (!display || !eglInitialize(display, nullptr, nullptr) || !eglChooseConfig(display, attributes, &config, 1, &n) ||
      n < 1 || !eglBindAPI(EGL_OPENGL_API)) {
    state.SkipWithError("no llvmpipe context");
    return;
  }
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  // No surface is attached, so the framebuffer object below is the only drawing target.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
  GLuint framebuffer, renderbuffers[2], name;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenRenderbuffers(2, renderbuffers);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1920, 1080);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 1920, 1080);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
  TriangleScene s;
  glViewport(0, 0, 1920, 1080);
  glClearColor(0, 0, 0, 0);
  // Depth runs reversed: the range maps near to 1 and far to 0, the clear value is the farthest
  // depth, and GL_GEQUAL keeps the nearer fragment. With this projection z = -2 is stored as 0.45
  // and z = -8 as 0.0375.
  glClearDepth(0.0);
  glDepthRange(1.0, 0.0);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(s.projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GEQUAL);
  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The default minifying filter expects mipmaps; with only level 0 uploaded the texture would be
  // incomplete and not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 512, 512, 0, GL_BGRA, GL_UNSIGNED_BYTE, s.texels.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // GL keeps these client pointers and reads them at each draw, so s must stay alive and its
  // vertices must not be reallocated.
  glVertexPointer(3, GL_FLOAT, sizeof(LSceneVertex), &s.vertices[0].x);
  glTexCoordPointer(2, GL_FLOAT, sizeof(LSceneVertex), &s.vertices[0].u);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 6000);
    // Waits for the rasteriser; otherwise the loop could time little more than queueing the
    // commands.
    glFinish();
  }
  // The context stays: Mesa's teardown is not what is measured.
}

BENCHMARK(SceneFullScreenQuad)->Unit(benchmark::kMillisecond);
BENCHMARK(LibyuvBilinearScale)->Unit(benchmark::kMillisecond);
BENCHMARK(Shatter10000)->Unit(benchmark::kMillisecond);
// Wall time here too, so that both triangle figures use the same clock.
BENCHMARK(TrianglesOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
// llvmpipe rasterises on its own thread: wall time is what compares.
BENCHMARK(TrianglesLlvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
