// Mesa's llvmpipe through EGL as the judge of the scene renderer: a
// surfaceless context drawing fixed-function triangles in our conventions
// into a kMesaW x kMesaH framebuffer, in a child process.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "SceneTestSupport.h"
#include "gpu/SceneRasterizer.h"

namespace mesa_judge {

constexpr int32_t kW = 96, kH = 64;

// Triangles with their texture, modulation, blending, depth test and the
// 4 x 4 row-vector matrix they are drawn through (identity by default).
struct DrawCall {
  std::vector<LSceneVertex> vertices;
  const SolidTexture* texture;
  uint8_t factor[4];
  bool blend;
  bool depthTest = true;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// A surfaceless llvmpipe context rendering into a framebuffer object.
class MesaContext {
 public:
  int step = 0;
  bool Open() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    step = 1;
    if (!getDisplay) return false;
    display_ = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    step = 2;
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return false;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint n = 0;
    step = 3;
    if (!eglChooseConfig(display_, attributes, &config, 1, &n) || n < 1) return false;
    step = 4;
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    step = 5;
    if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return false;
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(2, renderbuffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kW, kH);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
    step = 9;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~MesaContext() {
    if (display_ == EGL_NO_DISPLAY) return;
    if (context_ != EGL_NO_CONTEXT) {
      glDeleteFramebuffers(1, &framebuffer_);
      glDeleteRenderbuffers(2, renderbuffers_);
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
    }
    eglTerminate(display_);
  }

  // Our conventions in GL terms: depth 0.5 - 0.5 z (depth range reversed),
  // cleared to 0, GEQUAL; texture modulated by the factor as the colour.
  std::vector<uint8_t> Draw(const std::vector<DrawCall>& calls) {
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 0);
    glClearDepth(0.0);
    glDepthRange(1.0, 0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GEQUAL);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const DrawCall& call : calls) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, call.texture->width, call.texture->height, 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, call.texture->pixels.data());
      if (call.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      } else {
        glDisable(GL_BLEND);
      }
      if (call.depthTest) {
        glEnable(GL_DEPTH_TEST);
      } else {
        glDisable(GL_DEPTH_TEST);
      }
      // A row-vector matrix is the column-major form GL loads.
      glMatrixMode(GL_PROJECTION);
      glLoadMatrixf(call.matrix);
      glColor4ub(call.factor[2], call.factor[1], call.factor[0], call.factor[3]);
      glBegin(GL_TRIANGLES);
      for (const LSceneVertex& v : call.vertices) {
        glTexCoord2f(v.u, v.v);
        glVertex3f(v.x, v.y, v.z);
      }
      glEnd();
    }
    glFinish();
    std::vector<uint8_t> rows(kW * kH * 4), flipped(kW * kH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    glDeleteTextures(1, &name);
    for (int32_t y = 0; y < kH; ++y)  // GL rows run bottom up
      std::copy_n(&rows[(kH - 1 - y) * kW * 4], kW * 4, &flipped[y * kW * 4]);
    return flipped;
  }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint framebuffer_ = 0, renderbuffers_[2] = {};
};

// Mesa's driver keeps allocations past its unloading, which the leak checker
// would report: the reference draws in a child process that leaves with
// _exit and sends its pixels back through a pipe. Empty when no context.
inline std::vector<uint8_t> DrawWithMesa(const std::vector<DrawCall>& calls, int* step) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    MesaContext mesa;
    bool open = mesa.Open();
    int32_t header[2] = {open ? 1 : 0, mesa.step};
    bool sent = write(fds[1], header, sizeof header) == sizeof header;
    if (open && sent) {
      std::vector<uint8_t> pixels = mesa.Draw(calls);
      for (size_t at = 0; at < pixels.size();) {
        ssize_t n = write(fds[1], pixels.data() + at, pixels.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
    }
    _exit(0);
  }
  close(fds[1]);
  std::vector<uint8_t> pixels;
  int32_t header[2] = {0, 0};
  if (child > 0 && read(fds[0], header, sizeof header) == sizeof header && header[0] == 1) {
    pixels.resize(kW * kH * 4);
    size_t at = 0;
    while (at < pixels.size()) {
      ssize_t n = read(fds[0], pixels.data() + at, pixels.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    if (at != pixels.size()) pixels.clear();
  }
  *step = header[1];
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return pixels;
}

// A pixel whose neighbourhood changes sharply in either image is an edge.
inline bool IsEdge(const std::vector<uint8_t>& image, int32_t x, int32_t y) {
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx) {
      int32_t nx = std::clamp(x + dx, 0, kW - 1), ny = std::clamp(y + dy, 0, kH - 1);
      for (int c = 0; c < 4; ++c)
        if (std::abs(image[(ny * kW + nx) * 4 + c] - image[(y * kW + x) * 4 + c]) > 24) return true;
    }
  return false;
}

}  // namespace mesa_judge
