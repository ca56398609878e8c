/*
 * Runs one filter plug-in on the frames of an upstream source. Create settles the picture size the
 * filter will see; Open loads the module copy, sets up the instance and checks what the filter
 * reports, and a failure there leaves a null source. ReadFrame widens the picture if needed, runs
 * the filter into output_ and brings the result back to the upstream's size. The start, run and
 * end calls and the loading and unloading of modules happen under the host lock, which all nodes
 * share.
 */
#include "effects/vdfilter/VdFilterNode.h"

#include <cstring>
#include <mutex>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectTypes.h"
#include "effects/FormatConvertFilter.h"
#include "effects/VirtualDubFilterEffect.h"
#include "effects/vdfilter/VdFilterHost.h"
#include "effects/vdfilter/VdFilterInstance.h"
#include "frame/CaptureFlipFilter.h"

namespace {

constexpr int32_t kLeastWidth = 32;
constexpr int32_t kLeastHeight = 18;
constexpr int32_t kMostSide = 16384;

// Describes a block of 4-byte pixels without gaps between rows: 1920 x 1080 gives a pitch of 7680
// and a size of 8294400. A size beyond 32 bits is reported as 0. The data pointers are set
// elsewhere.
void SetBitmap(VdFilterBitmap* b, VdPixmap* p, int32_t w, int32_t h, int32_t format) {
  const ptrdiff_t pitch = static_cast<ptrdiff_t>(w) * 4;
  b->depth = 32;
  b->w = w;
  b->h = h;
  b->pitch = pitch;
  const uint64_t size = static_cast<uint64_t>(pitch) * static_cast<uint64_t>(h);
  b->size = size > 4294967295ull ? 0 : static_cast<ptrdiff_t>(size);
  p->w = w;
  p->h = h;
  p->pitch = pitch;
  p->format = format;
}

// Copies rows of 4-byte pixels, width columns, setting alpha to 255.
void CopyOpaque(const uint8_t* from, uint64_t fromStride, uint8_t* to, uint64_t toStride, int32_t width,
                int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = from + fromStride * static_cast<uint64_t>(y);
    uint8_t* d = to + toStride * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      // The filter works on XRGB pixels, whose fourth byte carries no alpha, so it is not copied.
      d[3] = 255;
    }
  }
}

// fromStride may be negative (rows read bottom-up).
void CopyRows(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, uint64_t toStride, uint64_t rowBytes,
              int32_t height) {
  for (int32_t y = 0; y < height; ++y, from += fromStride)
    std::memcpy(to + toStride * static_cast<uint64_t>(y), from, rowBytes);
}

}  // namespace

LVdFilterNode::LVdFilterNode(const LFrameSourcePtr& upstream) : LFrameFilter(upstream) {}

// The order matters: endProc, deinitProc and the release of the instance come before the unload,
// because the procedures' code lives in the module.
LVdFilterNode::~LVdFilterNode() {
  if (!instance_ && !module_) return;
  LVdFilterHost& host = LVdFilterHost::Instance();
  std::lock_guard<std::recursive_mutex> hold(host.Lock());
  if (instance_) {
    const VdFilterDefinition* d = instance_->Definition();
    if (started && d->endProc) d->endProc(&instance_->activation, VdHostCallbacks());
    instance_->Deinit();
  }
  instance_.reset();
  host.UnloadModule(module_);
}

void LVdFilterNode::BecomeNullNode() { BecomeNull(kFrameNullUnusable); }

LFrameSourcePtr LVdFilterNode::Create(const LFrameSourcePtr& upstream, const char* description) {
  LParamMap map;
  map.Parse(description ? description : "");
  return Create(upstream, map);
}

LFrameSourcePtr LVdFilterNode::Create(const LFrameSourcePtr& upstream, const LParamMap& map, bool* moduleMissing) {
  if (moduleMissing) *moduleMissing = false;
  LVdFilterNode* node = CheckedNew<LVdFilterNode>(upstream);
  // Takes ownership at once, so the early returns below need no clean-up.
  LFrameSourcePtr holder(node);
  if (!node) return holder;
  if (upstream->format.image.format != kPixelBgra32) {
    node->upstream = MakeBgraConverter(upstream);
    node->format = node->upstream->format;
  }
  // From here format is what the node announces downstream and input is what the filter sees; they
  // differ when the picture is padded or upscaled.
  node->input = node->format;
  LImageFormat& in = node->input.image;
  if (in.width <= 0 || in.height <= 0 || in.width > kMostSide || in.height > kMostSide) {
    node->BecomeNullNode();
    return holder;
  }
  int32_t w = in.width, h = in.height;
  if (w < kLeastWidth || h < kLeastHeight) {
    // Both sides double together, which keeps the proportions: 20 x 10 becomes 40 x 20. At least
    // one doubling also makes the width even, so no padding is needed.
    while (w < kLeastWidth || h < kLeastHeight) {
      w *= 2;
      h *= 2;
    }
    node->upscale = true;
  } else if (w % 2) {
    // One extra column makes the width even, for example 641 becomes 642.
    ++w;
    node->pad = true;
  }
  in.Set(kPixelBgra32, w, h);
  in.aspectNum = in.aspectDen = 1;
  if (!node->Open(map)) {
    // Only a module that did not load counts as missing. A loaded module whose filter is not found
    // or fails its set-up gives a null source with the flag left false.
    if (moduleMissing) *moduleMissing = !node->ModuleLoaded();
    node->BecomeNullNode();
    return holder;
  }
  if (node->flipInput) return MakeCaptureFlipFilter(holder, false, true);
  return holder;
}

// The steps depend on each other: the module gives the filter, the filter the instance, and the
// settings and bitmaps must be in place before paramProc is asked. On failure module_ may stay
// set; the destructor unloads it.
bool LVdFilterNode::Open(const LParamMap& map) {
  char path[260];
  map.GetTextA("path", "", path);
  if (!path[0]) return false;
  LVdFilterHost& host = LVdFilterHost::Instance();
  {
    std::lock_guard<std::recursive_mutex> hold(host.Lock());
    module_ = host.LoadTemporaryCopy(path);
    if (!module_) return false;
    char name[260], desc[260], maker[260];
    map.GetTextA("name", "", name);
    map.GetTextA("desc", "", desc);
    map.GetTextA("maker", "", maker);
    LVdFilterDef* filter = host.FindFilterInModule(module_, name, desc, maker);
    if (!filter) return false;
    instance_.reset(new (std::nothrow) LVdFilterInstance(*filter));
  }
  if (!instance_) {
    ReportAllocationFailure();
    return false;
  }
  if (!instance_->Init()) {
    instance_.reset();
    return false;
  }
  const char* data = map.Get("data", "");
  // Applied after initProc, which may fill in defaults, and before paramProc, whose answer may
  // depend on the settings.
  if (data && data[0]) instance_->SetConfigText(data);

  const int32_t w = input.image.width, h = input.image.height;
  instance_->layout.format = kVdPixmapXrgb8888;
  SetBitmap(&instance_->src, &instance_->srcPixmap, w, h, kVdPixmapXrgb8888);
  SetBitmap(&instance_->dst, &instance_->dstPixmap, w, h, kVdPixmapXrgb8888);
  const VdFilterDefinition* d = instance_->Definition();
  // A filter without paramProc is treated as one with separate source and destination blocks.
  long result = d->paramProc ? d->paramProc(&instance_->activation, VdHostCallbacks()) : kVdFilterParamSwapBuffers;
  if (result == kVdFilterParamNotSupported) return false;
  const VdFilterBitmap& dst = instance_->dst;
  const VdFilterBitmap& src = instance_->src;
  // The sizes and pitches the filter reports decide how much memory it
  // reads and writes: they must describe the blocks we hand it.
  if (src.w != w || src.h != h || src.pitch != static_cast<ptrdiff_t>(w) * 4) return false;
  // The Deshaker alone may report another output size, within the side limit and with gapless
  // rows; other filters must keep the size they were given.
  if (IsDeshakerFilter(*d)) {
    if (dst.w <= 0 || dst.h <= 0 || dst.w > kMostSide || dst.h > kMostSide || dst.pitch != static_cast<ptrdiff_t>(dst.w) * 4)
      return false;
  } else if (dst.w != w || dst.h != h || dst.pitch != static_cast<ptrdiff_t>(w) * 4) {
    return false;
  }
  // Without the swap flag the filter reads and writes one block. Its picture is turned bottom-up
  // only if the source pixmap's format is still XRGB after paramProc.
  inPlace = (result & kVdFilterParamSwapBuffers) == 0;
  flipInput = inPlace && instance_->srcPixmap.format == kVdPixmapXrgb8888;
  input.image.Set(kPixelBgra32, dst.w, dst.h);
  // Uses the size and pitch the filter reported, so the block matches what it will write.
  output_.Allocate(input.image, static_cast<uint64_t>(dst.pitch));
  if (!output_.IsValid() || !output_.GetBits()) return false;
  instance_->dst.data = reinterpret_cast<uint32_t*>(output_.GetBits());
  instance_->dstPixmap.data = output_.GetBits();
  restartEachFrame = d->name && std::strcmp(d->name, "MSU Cartoonizer v 3.0") == 0;
  return true;
}

bool LVdFilterNode::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (IsNull() || !instance_) return false;
  // Read into work_, so the caller's frame is not touched until the filter has run.
  if (!ReadUpstreamFrame(sink, work_, waitMs)) return false;
  copies_ = 0;
  LImageBuffer& picture = work_.buffer;
  // The upstream must deliver what it announced; the filter reads exactly that.
  if (picture.format != kPixelBgra32 || picture.width != format.image.width ||
      picture.height != format.image.height || !picture.GetBits())
    return false;
  if (sink.IsCancelled()) return false;
  const int32_t W = input.image.width, H = input.image.height;
  const uint64_t P = static_cast<uint64_t>(W) * 4;
  if (pad || upscale) {
    LImageBuffer widened;
    if (pad) {
      widened.Allocate(input.image, P);
      if (!widened.GetBits()) return false;
      const int32_t w0 = picture.width;
      for (int32_t y = 0; y < H; ++y) {
        uint8_t* d = widened.GetBits() + P * static_cast<uint64_t>(y);
        std::memcpy(d, picture.GetBits() + picture.stride0 * static_cast<uint64_t>(y), static_cast<size_t>(w0) * 4);
        // Repeats the last real column: with a width of 641, column 640 is copied into column 641.
        std::memcpy(d + static_cast<size_t>(w0) * 4, d + static_cast<size_t>(w0 - 1) * 4, 4);
      }
    } else {
      picture.ScaleTo(widened, W, H, false, 0);
    }
    if (!widened.IsValid() || widened.width != W || widened.height != H) return false;
    picture.MoveFrom(widened);
    ++copies_;
  }
  VdFilterBitmap& src = instance_->src;
  const VdFilterDefinition* d = instance_->Definition();
  if (inPlace) {
    // Source and destination are the same block here; the picture is copied into it further down,
    // just before the run.
    src.data = reinterpret_cast<uint32_t*>(output_.GetBits());
  } else {
    // The filter was told a pitch of exactly width times 4, so a picture with any other stride
    // cannot be handed over directly.
    if (picture.stride0 != P || picture.width != W || picture.height != H) return false;
    src.data = reinterpret_cast<uint32_t*>(picture.GetBits());
  }
  instance_->srcPixmap.data = src.data;
  LVdFilterHost& host = LVdFilterHost::Instance();
  // A filter that must restart gets its endProc here and its startProc just below, within the same
  // read.
  if (restartEachFrame && started) {
    std::lock_guard<std::recursive_mutex> hold(host.Lock());
    if (d->endProc) d->endProc(&instance_->activation, VdHostCallbacks());
    started = false;
  }
  if (!started) {
    std::lock_guard<std::recursive_mutex> hold(host.Lock());
    // Starting waits for the first read. A failure makes the node null for good, so later reads
    // return at the top, and started stays false so that endProc is not called.
    if (d->startProc && d->startProc(&instance_->activation, VdHostCallbacks()) != 0) {
      BecomeNullNode();
      return false;
    }
    started = true;
  }
  if (!d->runProc) return false;
  // Needed for every frame, since the previous run overwrote the block with its result.
  if (inPlace) {
    // The copy into the filter's block turns the picture bottom-up on the
    // way (one pass for both); the flip node after the node turns it back.
    if (flipInput)
      CopyRows(picture.GetBits() + picture.stride0 * static_cast<uint64_t>(H - 1),
               -static_cast<ptrdiff_t>(picture.stride0), output_.GetBits(), output_.stride0, P, H);
    else
      CopyRows(picture.GetBits(), static_cast<ptrdiff_t>(picture.stride0), output_.GetBits(), output_.stride0, P, H);
    ++copies_;
  }
  instance_->state.lSourceFrameMS = instance_->state.lDestFrameMS = static_cast<int32_t>(work_.time);
  {
    std::lock_guard<std::recursive_mutex> hold(host.Lock());
    if (d->runProc(&instance_->activation, VdHostCallbacks()) != 0) return false;
  }
  const VdFilterBitmap& dst = instance_->dst;
  // A filter may not move or resize the block it writes while it runs.
  if (reinterpret_cast<uint8_t*>(dst.data) != output_.GetBits() || dst.w != output_.width ||
      dst.h != output_.height || dst.pitch != static_cast<ptrdiff_t>(output_.stride0))
    return false;
  // Advanced only after a successful run, so a failed frame does not use up a number.
  ++instance_->state.lCurrentSourceFrame;
  ++instance_->state.lCurrentFrame;
  // Copying only the upstream's width drops the column that padding added.
  const int32_t outWidth = pad ? format.image.width : output_.width;
  LImageFormat outFormat(kPixelBgra32, outWidth, output_.height);
  frame.Prepare(outFormat, work_.time, true);
  frame.flags = work_.flags;
  if (!frame.buffer.GetBits()) return false;
  CopyOpaque(output_.GetBits(), output_.stride0, frame.buffer.GetBits(), frame.buffer.stride0, outWidth,
             output_.height);
  ++copies_;
  if (upscale) {
    LImageBuffer back;
    // Undoes the doubling, so the frame leaves with the size the node announced.
    frame.buffer.ScaleTo(back, format.image.width, format.image.height, false, 0);
    frame.buffer.MoveFrom(back);
    ++copies_;
  }
  return frame.IsValid() && frame.buffer.width > 0 && frame.buffer.height > 0;
}

bool LVdFilterNode::Seek(int64_t timeMs) {
  if (IsNull() || !upstream->Seek(timeMs)) return false;
  const double rate = format.frameRate;
  // A rate this close to zero gives no usable frame duration; the seek still succeeds but the
  // frame counters stay as they are.
  if (rate > -2.220446049250313e-16 && rate < 2.220446049250313e-16) return true;
  const double duration = 1000.0 / rate;
  if (duration > 0 && instance_) {
    // Truncates to the frame showing at that time: at 25 frames a second a frame lasts 40 ms, so
    // 1030 ms gives 25.75 and thus frame 25. A running filter is not restarted.
    const int32_t frameNumber = static_cast<int32_t>(static_cast<double>(timeMs) / duration);
    instance_->state.lCurrentFrame = instance_->state.lCurrentSourceFrame = frameNumber;
  }
  return true;
}

bool BuildVdFilterEffectNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  if (effect.typeId < kEffectTypeFirstFilter || effect.typeId > 1000) return false;
  const auto* filter = dynamic_cast<const LVirtualDubFilterEffect*>(&effect);
  if (!filter) return false;
  LParamMap map;
  map.Parse(filter->text.data ? filter->text.data : "");
  // A module the user never added, or whose file changed since, is a
  // missing effect: frames pass.
  bool missing = false;
  LFrameSourcePtr node = LVdFilterNode::Create(upstream, map, &missing);
  // Here out is left untouched. A module that loads but whose filter cannot run gives true
  // instead, with a null source in out.
  if (missing) return false;
  out = node;
  return true;
}
