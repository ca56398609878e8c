/*
 * Loads FFmpeg's shared libraries once, fills one process-wide table of entry points, and puts
 * thin wrappers over it for opening codecs, choosing thread counts and scaling. Callers reach the
 * table through GetFfmpegApi, which starts the load on first use; later reads of a published table
 * take no lock. One mutex guards the load and the count of open codecs, and that count feeds the
 * thread choice. The table is published even when loading failed, so the wrappers test the
 * pointers they need. Install the component before first use, since a failed load is not tried
 * again.
 */
#include "media/ffmpeg/FfmpegBinding.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>

#include "base/containers/CheckedAlloc.h"
#include "base/system/Components.h"
#include "frame/SwscaleHook.h"
#include "media/components/ComponentStore.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "platform/MemoryStatus.h"
#include "platform/Processors.h"
#include "platform/SharedLibrary.h"
#include "platform/Thread.h"

namespace {

constexpr const char16_t* kFfmpegComponent = u"ffmpeg23x64";

// The binding lock: the table's creation and the open-codec count.
std::mutex& BindingLock() {
  static std::mutex lock;
  return lock;
}
// Published once, after the table is complete; read without the lock.
std::atomic<LFfmpegApi*> gApi{nullptr};
// Guarded by BindingLock and set before the attempt, so a load that fails, or finds no memory for
// the table, is not repeated.
bool gLoadTried = false;
int32_t gOpenCodecs = 0;

// One library of the component by its Debian soname, absolute path only;
// its major version must be the one our headers describe, or the structures
// we read from it would not match.
void* LoadLibraryChecked(const char16_t* name, const char* versionSymbol, unsigned expectedMajor) {
  char path[4096];
  if (!FindComponentLibraryNative(kFfmpegComponent, name, path, sizeof path) || path[0] != '/') return nullptr;
  void* library = PlatformLoadLibrary(path);
  if (!library) return nullptr;
  auto version = reinterpret_cast<unsigned (*)()>(PlatformGetSymbol(library, versionSymbol));
  // FFmpeg packs its version as major, minor and micro, the last two in eight bits each: 59.37.100
  // is 0x3B2564, and shifting right by 16 leaves 59. A library without the version symbol is
  // refused too.
  if (!version || (version() >> 16) != expectedMajor) return nullptr;
  return library;
}

// The address is cast to the slot's own function type, so the slot's declaration must match the
// real signature; the compiler cannot check it. A failed lookup is not reported here but left to
// the flags in LoadTable and the wrappers' null tests.
template <typename T>
void Bind(T& slot, void* library, const char* name) {
  slot = reinterpret_cast<T>(PlatformGetSymbol(library, name));
}

// The frame folder's swscale seam, served by the loaded library.
void* SwsGetContextCall(int sw, int sh, int sf, int dw, int dh, int df, int flags) {
  return CreateSwsContext(sw, sh, sf, dw, dh, df, flags);
}
int SwsScaleCall(void* context, const uint8_t* const src[], const int srcStride[], int y, int h, uint8_t* const dst[],
                 const int dstStride[]) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (!api || !api->swsScale || !context || !src || !dst || !srcStride || !dstStride) return -1;
  return api->swsScale(static_cast<SwsContext*>(context), src, srcStride, y, h, dst, dstStride);
}
void SwsFreeCall(void* context) { FreeSwsContext(context); }
const LSwscaleCalls kSwscaleCalls = {SwsGetContextCall, SwsScaleCall, SwsFreeCall};

void LoadTable(LFfmpegApi& api) {
  char16_t path[260];
  if (!FindInstalledComponent(kFfmpegComponent, path)) return;
  // Dependencies come first: avcodec links against avutil and swresample, and avformat against
  // avcodec.
  api.avutil = LoadLibraryChecked(u"avutil", "avutil_version", LIBAVUTIL_VERSION_MAJOR);
  api.swscale = LoadLibraryChecked(u"swscale", "swscale_version", LIBSWSCALE_VERSION_MAJOR);
  api.swresample = LoadLibraryChecked(u"swresample", "swresample_version", LIBSWRESAMPLE_VERSION_MAJOR);
  api.avcodec = LoadLibraryChecked(u"avcodec", "avcodec_version", LIBAVCODEC_VERSION_MAJOR);
  api.avformat = LoadLibraryChecked(u"avformat", "avformat_version", LIBAVFORMAT_VERSION_MAJOR);
  // swresample is left out of this test because only the resampling entry points come from it.
  // Returning here leaves the entry points unbound and the flags below uncomputed.
  if (!api.avformat || !api.avcodec || !api.avutil || !api.swscale) return;

  Bind(api.openInput, api.avformat, "avformat_open_input");
  Bind(api.findStreamInfo, api.avformat, "avformat_find_stream_info");
  Bind(api.closeInput, api.avformat, "avformat_close_input");
  Bind(api.findBestStream, api.avformat, "av_find_best_stream");
  Bind(api.findInputFormat, api.avformat, "av_find_input_format");
  Bind(api.readFrame, api.avformat, "av_read_frame");
  Bind(api.seekFrame, api.avformat, "av_seek_frame");
  Bind(api.streamSideData, api.avformat, "av_stream_get_side_data");
  Bind(api.addIndexEntry, api.avformat, "av_add_index_entry");
  Bind(api.allocFormat, api.avformat, "avformat_alloc_context");
  Bind(api.freeFormat, api.avformat, "avformat_free_context");
  Bind(api.allocIo, api.avformat, "avio_alloc_context");
  Bind(api.freeIo, api.avformat, "avio_context_free");
  Bind(api.ioSeek, api.avformat, "avio_seek");
  Bind(api.findDecoder, api.avcodec, "avcodec_find_decoder");
  Bind(api.findEncoder, api.avcodec, "avcodec_find_encoder");
  Bind(api.allocContext, api.avcodec, "avcodec_alloc_context3");
  Bind(api.freeContext, api.avcodec, "avcodec_free_context");
  Bind(api.parametersToContext, api.avcodec, "avcodec_parameters_to_context");
  Bind(api.parametersFromContext, api.avcodec, "avcodec_parameters_from_context");
  Bind(api.open2, api.avcodec, "avcodec_open2");
  Bind(api.isOpen, api.avcodec, "avcodec_is_open");
  Bind(api.packetAlloc, api.avcodec, "av_packet_alloc");
  Bind(api.packetFree, api.avcodec, "av_packet_free");
  Bind(api.frameAlloc, api.avutil, "av_frame_alloc");
  Bind(api.frameFree, api.avutil, "av_frame_free");
  Bind(api.frameUnref, api.avutil, "av_frame_unref");
  Bind(api.frameClone, api.avutil, "av_frame_clone");
  Bind(api.packetUnref, api.avcodec, "av_packet_unref");
  Bind(api.sendPacket, api.avcodec, "avcodec_send_packet");
  Bind(api.receiveFrame, api.avcodec, "avcodec_receive_frame");
  Bind(api.flushBuffers, api.avcodec, "avcodec_flush_buffers");
  Bind(api.dictGet, api.avutil, "av_dict_get");
  Bind(api.dictSet, api.avutil, "av_dict_set");
  Bind(api.dictFree, api.avutil, "av_dict_free");
  Bind(api.displayRotation, api.avutil, "av_display_rotation_get");
  Bind(api.rescaleQRnd, api.avutil, "av_rescale_q_rnd");
  Bind(api.malloc, api.avutil, "av_malloc");
  Bind(api.free, api.avutil, "av_free");
  Bind(api.bytesPerSample, api.avutil, "av_get_bytes_per_sample");
  Bind(api.imageFillArrays, api.avutil, "av_image_fill_arrays");
  Bind(api.swsGetContext, api.swscale, "sws_getContext");
  Bind(api.swsScale, api.swscale, "sws_scale");
  Bind(api.swsFreeContext, api.swscale, "sws_freeContext");
  if (api.swresample) {
    Bind(api.swrAllocSetOpts2, api.swresample, "swr_alloc_set_opts2");
    Bind(api.swrInit, api.swresample, "swr_init");
    Bind(api.swrConvert, api.swresample, "swr_convert");
    Bind(api.swrFree, api.swresample, "swr_free");
  }
  Bind(api.frameRef, api.avutil, "av_frame_ref");
  Bind(api.indexCount, api.avformat, "avformat_index_get_entries_count");
  Bind(api.indexEntry, api.avformat, "avformat_index_get_entry");
  Bind(api.indexSearch, api.avformat, "av_index_search_timestamp");
  // Separate from usable: without av_index_search_timestamp, for example, this is false while
  // EnsureFfmpegLoaded can still return true.
  api.delivers = api.readFrame && api.seekFrame && api.packetAlloc && api.packetFree && api.packetUnref &&
                 api.sendPacket && api.receiveFrame && api.flushBuffers && api.frameClone && api.frameRef &&
                 api.frameUnref && api.indexCount && api.indexEntry && api.indexSearch && api.rescaleQRnd;
  api.avfilter = LoadLibraryChecked(u"avfilter", "avfilter_version", LIBAVFILTER_VERSION_MAJOR);
  if (api.avfilter) {
    Bind(api.graphAlloc, api.avfilter, "avfilter_graph_alloc");
    Bind(api.graphFree, api.avfilter, "avfilter_graph_free");
    Bind(api.filterByName, api.avfilter, "avfilter_get_by_name");
    Bind(api.graphCreateFilter, api.avfilter, "avfilter_graph_create_filter");
    Bind(api.filterLink, api.avfilter, "avfilter_link");
    Bind(api.graphConfig, api.avfilter, "avfilter_graph_config");
    Bind(api.sourceAddFrame, api.avfilter, "av_buffersrc_add_frame_flags");
    Bind(api.sinkGetFrame, api.avfilter, "av_buffersink_get_frame");
    // The eight filter entry points count only as a set; LFfmpegDeinterlacer::Build tests this one
    // flag and then calls them unchecked. A missing avfilter does not affect usable.
    api.filters = api.graphAlloc && api.graphFree && api.filterByName && api.graphCreateFilter && api.filterLink &&
                  api.graphConfig && api.sourceAddFrame && api.sinkGetFrame;
  }
  // FFmpeg 5 locks internally; there is no lock manager to register. The
  // reader calls these without looking: all must be there.
  api.usable = api.openInput && api.findStreamInfo && api.closeInput && api.findBestStream && api.findDecoder &&
               api.allocContext && api.freeContext && api.parametersToContext && api.open2 && api.frameAlloc &&
               api.frameFree && api.dictSet && api.dictFree;
}

}  // namespace

bool EnsureFfmpegLoaded() {
  bool usable;
  {
    std::lock_guard<std::mutex> hold(BindingLock());
    if (!gLoadTried) {
      gLoadTried = true;
      LFfmpegApi* api = CheckedNew<LFfmpegApi>();
      // LoadTable must not call GetFfmpegApi: the pointer is still null here, so the call would
      // come back and lock the same non-recursive mutex twice.
      if (api) LoadTable(*api);
      gApi.store(api);
    }
    LFfmpegApi* api = gApi.load();
    usable = api && api->usable;
  }
  // Done after the lock is released, so code behind SetSwscaleCalls may call back into the binding
  // without deadlock. It repeats on each successful call, with the same table each time.
  if (usable) SetSwscaleCalls(&kSwscaleCalls);
  return usable;
}

const LFfmpegApi* GetFfmpegApi() {
  // The quick path once a table exists. A non-null result does not mean FFmpeg is usable, only
  // that loading was attempted; null means the table could not be allocated.
  if (LFfmpegApi* api = gApi.load()) return api;
  EnsureFfmpegLoaded();
  return gApi.load();
}

bool EnsureFfmpegComponent(LProgressSink* sink, char16_t* path) {
  if (FindInstalledComponent(kFfmpegComponent, path)) return true;
  return EnsureComponentInstalled(sink, kFfmpegComponent, u"Video Component", path);
}

// Only successful opens are counted, and the lock is taken after open2 returns, so a slow open
// does not hold up other threads. Failure gives -1 or FFmpeg's own negative code. Release the
// context with FreeCodecContext to keep the count level.
int OpenCodecContext(AVCodecContext* context, const AVCodec* codec) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (!api || !api->open2 || !context) return -1;
  int result = api->open2(context, codec, nullptr);
  if (result >= 0) {
    std::lock_guard<std::mutex> hold(BindingLock());
    ++gOpenCodecs;
  }
  return result;
}

void FreeCodecContext(AVCodecContext** context) {
  if (!context || !*context) return;
  const LFfmpegApi* api = GetFfmpegApi();
  if (!api || !api->freeContext) return;
  // Asked before freeing, since freeContext destroys the context and clears the caller's pointer.
  // A context that was allocated but never opened is freed without lowering the count.
  bool wasOpen = api->isOpen && api->isOpen(*context) > 0;
  api->freeContext(context);
  if (wasOpen) {
    std::lock_guard<std::mutex> hold(BindingLock());
    --gOpenCodecs;
  }
}

bool IsFfmpegEncoderAvailable(int32_t codecId) {
  const LFfmpegApi* api = GetFfmpegApi();
  return api && api->findEncoder && api->findEncoder(static_cast<AVCodecID>(codecId)) != nullptr;
}

int32_t OpenCodecCount() {
  std::lock_guard<std::mutex> hold(BindingLock());
  return gOpenCodecs;
}

int ChooseThreadCountFor(int32_t codecId, uint32_t processors, int32_t openCodecs, int priority, bool memoryLow) {
  if (memoryLow) return 1;
  bool hevc = codecId == AV_CODEC_ID_HEVC;
  bool mpeg4 = codecId == AV_CODEC_ID_MPEG4;
  bool threaded = hevc || mpeg4 || codecId == AV_CODEC_ID_MPEG1VIDEO || codecId == AV_CODEC_ID_MPEG2VIDEO ||
                  codecId == AV_CODEC_ID_H263P || codecId == AV_CODEC_ID_H264;
  if (!threaded) return 1;
  // HEVC is capped at 8 threads: 16 processors and no open codec give min(8, 16) = 8, while H.264
  // gets 16.
  int64_t cap = hevc ? 8 : std::numeric_limits<int32_t>::max();
  int64_t cpus = std::max<uint32_t>(processors, 1);
  if (openCodecs == 0) return static_cast<int>(std::min(cap, cpus));
  // The floor matters on small machines: with one processor and one codec open at normal priority,
  // cpus - 1 is 0, which FFmpeg takes as automatic, so the result is raised to 1, or to 2 for
  // MPEG-4.
  int64_t floor = mpeg4 ? 2 : 1;
  if (priority < kThreadPriorityNormal && openCodecs != 1) return static_cast<int>(floor);
  // With 16 processors and one H.264 codec open, a normal-priority thread gets 15 and a lower one
  // 8; with two open, normal priority gets 8 and a lower one just the floor of 1.
  int64_t candidate = priority >= kThreadPriorityNormal && openCodecs == 1 ? cpus - 1 : cpus / 2;
  return static_cast<int>(std::min(cap, std::max(floor, candidate)));
}

int ChooseCodecThreadCount(int32_t codecId) {
  // Unreadable figures count as plenty, so that a failed query limits nothing.
  LMemoryStatus memory = {std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max()};
  QueryMemoryStatus(&memory);
  // The scarcer of the two decides: 734003200 bytes is 700 * 1024 * 1024, and below it the codec
  // gets a single thread.
  bool low = std::min(memory.availableVirtual, memory.availablePageFile) < 734003200ull;
  // The count covers codecs already open, so this belongs before OpenCodecContext; afterwards the
  // context would count itself.
  return ChooseThreadCountFor(codecId, PlatformProcessorCount(), OpenCodecCount(),
                              PlatformGetCurrentThreadPriority(), low);
}

void* CreateSwsContext(int32_t sw, int32_t sh, int32_t sf, int32_t dw, int32_t dh, int32_t df, int32_t flags) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (!api || !api->swsGetContext) return nullptr;
  // The three nulls are the source filter, destination filter and scaler parameters, which leaves
  // sws_getContext at its defaults.
  return api->swsGetContext(sw, sh, static_cast<AVPixelFormat>(sf), dw, dh, static_cast<AVPixelFormat>(df), flags,
                            nullptr, nullptr, nullptr);
}

void FreeSwsContext(void* context) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (api && api->swsFreeContext && context) api->swsFreeContext(static_cast<SwsContext*>(context));
}
