// Particles and masks at 1080p, one thread: the soft mask blend against
// FFmpeg's maskedmerge, sprite drawing against a plain cairo loop, and Fire
// one hour into a clip against Fire at 1 s.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "FilterChain.h"
#include "effects/masks/GradientMask.h"
#include "effects/particles/ParticleEffects.h"
#include "effects/particles/ParticleKinds.h"
#include "effects/particles/ParticleSprites.h"
#include "frame/FrameSource.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// Times mask blending, sprite drawing and the Fire effect on 1920 x 1080 BGRA frames, with FFmpeg
// and cairo doing similar work for comparison. Noise allocates each picture and fills it from a
// fixed seed, so every run sees the same pixels. Images, filter graphs, sprites and particles are
// prepared before the loops, leaving blending, drawing and, for Fire, simulation to be measured.
// The two sprite cases share kSprites and the same placement formulas, which must be changed
// together.
constexpr int32_t kW = 1920, kH = 1080;

void Noise(LImageBuffer& image, int32_t w, int32_t h, uint32_t seed) {
  image.Allocate(LImageFormat(kPixelBgra32, w, h));
  uint8_t* bits = image.GetBits();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w * 4; ++x) {
      // The sequence relies on 32-bit unsigned wraparound. The top byte is used because the low
      // bits of such a generator repeat after short periods.
      seed = seed * 1664525u + 1013904223u;
      // Rows are addressed through the stride, so padding after the w * 4 visible bytes isn't
      // written.
      bits[y * image.stride0 + x] = static_cast<uint8_t>(seed >> 24);
    }
}

void BM_MaskSoftBlend(benchmark::State& state) {
  LGradientMaskEffect gradient;
  LFrameSourcePtr holder(gradient.CreateMaskNode(LFrameSourcePtr()));
  // The cast is unchecked and relies on the gradient effect creating an LMaskFilter. The holder
  // keeps the node alive for as long as the raw pointer is used.
  auto* node = static_cast<LMaskFilter*>(holder.get());
  LImageBuffer processed, input;
  // The node's own mask is filled with noise, so the blend meets many different weights, not just
  // empty or full ones.
  Noise(node->CurrentMask(), kW, kH, 1);
  Noise(processed, kW, kH, 2);
  Noise(input, kW, kH, 3);
  for (auto _ : state) {
    node->BlendMasked(processed, input);
    benchmark::DoNotOptimize(processed.GetBits());
  }
}
BENCHMARK(BM_MaskSoftBlend)->Unit(benchmark::kMillisecond);

// maskedmerge of three planar GBRA pictures of the same size.
void BM_FfmpegMaskedMerge(benchmark::State& state) {
  AVFilterGraph* graph = avfilter_graph_alloc();
  // The thread limit is set before filters are added, so it is in force when they are created.
  graph->nb_threads = 1;
  // These values must match the size and format of the frames sent below.
  const std::string args = "video_size=1920x1080:pix_fmt=gbrap:time_base=1/25:pixel_aspect=1/1";
  AVFilterContext* sources[3] = {};
  AVFilterContext *merge = nullptr, *sink = nullptr;
  bool ok = true;
  for (int i = 0; i < 3; ++i)
    ok = ok && avfilter_graph_create_filter(&sources[i], avfilter_get_by_name("buffer"),
                                            ("in" + std::to_string(i)).c_str(), args.c_str(), nullptr, graph) >= 0;
  ok = ok && avfilter_graph_create_filter(&merge, avfilter_get_by_name("maskedmerge"), "merge", nullptr, nullptr,
                                          graph) >= 0 &&
       avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0;
  // maskedmerge takes the base on input 0, the overlay on input 1 and the mask on input 2.
  for (int i = 0; ok && i < 3; ++i) ok = avfilter_link(sources[i], 0, merge, i) >= 0;
  ok = ok && avfilter_link(merge, 0, sink, 0) >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
  if (!ok) {
    avfilter_graph_free(&graph);
    state.SkipWithError("maskedmerge could not be built");
    return;
  }
  AVFrame* frames[3];
  for (int i = 0; i < 3; ++i) {
    frames[i] = av_frame_alloc();
    frames[i]->format = AV_PIX_FMT_GBRAP;
    frames[i]->width = kW;
    frames[i]->height = kH;
    av_frame_get_buffer(frames[i], 32);
    for (int p = 0; p < 4; ++p)
      std::memset(frames[i]->data[p], 40 * (i + p), static_cast<size_t>(frames[i]->linesize[p]) * kH);
  }
  AVFrame* out = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      // The three inputs share a timestamp so that the filter pairs them, and the timestamp rises
      // by one for each pass.
      frames[i]->pts = pts;
      // KEEP_REF leaves our reference in place. Without it the source would take the frame over
      // and the next pass would have nothing to send.
      av_buffersrc_add_frame_flags(sources[i], frames[i], AV_BUFFERSRC_FLAG_KEEP_REF);
    }
    ++pts;
    if (av_buffersink_get_frame(sink, out) >= 0) av_frame_unref(out);
  }
  av_frame_free(&out);
  for (AVFrame*& f : frames) av_frame_free(&f);
  avfilter_graph_free(&graph);
}
BENCHMARK(BM_FfmpegMaskedMerge)->Unit(benchmark::kMillisecond);

// 200 faded, turned and scaled particles of a 256-pixel sprite.
constexpr int kSprites = 200;

class LBenchParticle final : public LParticle {};

class LBenchSystem final : public LParticleSystem {
 public:
  LBenchSystem(const LParticleEffect& e) : LParticleSystem(e, LImageFormat(kPixelBgra32, kW, kH), 1000, 1) {}
  // Nothing moves or expires here, so the particles placed by hand stay put and only drawing is
  // timed.
  bool Simulate(int64_t) override { return true; }
};

void BM_ParticleSprites(benchmark::State& state) {
  LPetalsEffect effect;
  LBenchSystem system(effect);
  Noise(system.Sprite(0), 256, 256, 7);
  for (int i = 0; i < kSprites; ++i) {
    auto p = std::make_unique<LBenchParticle>();
    p->spriteWidth = p->spriteHeight = 256;
    // Particle 20 lands at x = 1940 % 1920 = 20 and y = 1220 % 1080 = 140, turned by 140 degrees.
    p->x0 = (i * 97) % kW, p->y0 = (i * 61) % kH, p->life = 1000;
    p->angle = static_cast<float>(i * 7 % 360), p->scale = 0.5f, p->opacity = 0.5f;
    system.particles.push_back(std::move(p));
  }
  LImageBuffer frame;
  Noise(frame, kW, kH, 9);
  for (auto _ : state) DrawParticleSprites(frame, system, 0);
}
BENCHMARK(BM_ParticleSprites)->Unit(benchmark::kMillisecond);

void BM_CairoSprites(benchmark::State& state) {
  LImageBuffer frame, sprite;
  Noise(frame, kW, kH, 9);
  Noise(sprite, 256, 256, 7);
  // Cairo draws straight into the image's memory without copying it, so both buffers must outlive
  // their surfaces.
  cairo_surface_t* target = cairo_image_surface_create_for_data(frame.GetBits(), CAIRO_FORMAT_ARGB32, kW, kH,
                                                                static_cast<int>(frame.stride0));
  cairo_surface_t* src = cairo_image_surface_create_for_data(sprite.GetBits(), CAIRO_FORMAT_ARGB32, 256, 256,
                                                             static_cast<int>(sprite.stride0));
  for (auto _ : state) {
    cairo_t* cr = cairo_create(target);
    for (int i = 0; i < kSprites; ++i) {
      const double x = (i * 97) % kW, y = (i * 61) % kH;
      cairo_save(cr);
      // Cairo applies the last transform first: the point (x, y) moves to the origin, the sprite
      // is halved and turned there, then moved back. With the source offset by half of 256, the
      // sprite turns about its centre and covers 128 x 128 pixels.
      cairo_translate(cr, x, y);
      cairo_rotate(cr, (i * 7 % 360) * M_PI / 180.0);
      cairo_scale(cr, 0.5, 0.5);
      cairo_translate(cr, -x, -y);
      cairo_set_source_surface(cr, src, x - 128, y - 128);
      cairo_paint_with_alpha(cr, 0.5);
      // Restoring drops this sprite's transforms, which would otherwise pile up on the next one.
      cairo_restore(cr);
    }
    cairo_destroy(cr);
  }
  cairo_surface_destroy(src);
  cairo_surface_destroy(target);
}
BENCHMARK(BM_CairoSprites)->Unit(benchmark::kMillisecond);

// Fire's default settings: simulate and draw one frame at the time.
void BM_FireAt(benchmark::State& state) {
  LFireEffect fire;
  auto system = MakeFireSystem(fire, LImageFormat(kPixelBgra32, kW, kH), 4000000);
  LImageBuffer frame;
  Noise(frame, kW, kH, 5);
  // The argument is in milliseconds: 1000 is 1 s and 3600000 is one hour.
  const int64_t time = state.range(0);
  for (auto _ : state) {
    system->Simulate(time);
    DrawParticles(frame, *system, time);
  }
}
BENCHMARK(BM_FireAt)->Arg(1000)->Arg(3600000)->Unit(benchmark::kMillisecond);

}  // namespace
