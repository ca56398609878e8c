// The entry-point table behind the FFmpeg binding, typed from FFmpeg 5.1's
// headers. Only code in media/ffmpeg includes this; everything else goes
// through FfmpegBinding.h and the reader.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// One field per entry point, null when its library or the symbol is missing.
struct LFfmpegApi {
  void* avformat = nullptr;
  void* avcodec = nullptr;
  void* avutil = nullptr;
  void* swscale = nullptr;
  void* swresample = nullptr;
  void* avfilter = nullptr;  // optional: deinterlacing only
  bool usable = false;  // the four required libraries loaded and matched

  // avformat
  decltype(&avformat_open_input) openInput = nullptr;
  decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
  decltype(&avformat_close_input) closeInput = nullptr;
  decltype(&av_find_best_stream) findBestStream = nullptr;
  decltype(&av_find_input_format) findInputFormat = nullptr;
  decltype(&av_read_frame) readFrame = nullptr;
  decltype(&av_seek_frame) seekFrame = nullptr;
  decltype(&av_stream_get_side_data) streamSideData = nullptr;
  decltype(&av_add_index_entry) addIndexEntry = nullptr;
  decltype(&avformat_alloc_context) allocFormat = nullptr;
  decltype(&avformat_free_context) freeFormat = nullptr;
  decltype(&avio_alloc_context) allocIo = nullptr;
  decltype(&avio_context_free) freeIo = nullptr;
  decltype(&avio_seek) ioSeek = nullptr;
  // avcodec
  decltype(&avcodec_find_decoder) findDecoder = nullptr;
  decltype(&avcodec_find_encoder) findEncoder = nullptr;
  decltype(&avcodec_alloc_context3) allocContext = nullptr;
  decltype(&avcodec_free_context) freeContext = nullptr;
  decltype(&avcodec_parameters_to_context) parametersToContext = nullptr;
  decltype(&avcodec_parameters_from_context) parametersFromContext = nullptr;
  decltype(&avcodec_open2) open2 = nullptr;
  decltype(&avcodec_is_open) isOpen = nullptr;
  decltype(&av_packet_alloc) packetAlloc = nullptr;
  decltype(&av_packet_free) packetFree = nullptr;
  // avcodec, the decoders of media/ffmpeg
  decltype(&av_packet_unref) packetUnref = nullptr;
  decltype(&avcodec_send_packet) sendPacket = nullptr;
  decltype(&avcodec_receive_frame) receiveFrame = nullptr;
  decltype(&avcodec_flush_buffers) flushBuffers = nullptr;
  // avutil
  decltype(&av_frame_alloc) frameAlloc = nullptr;
  decltype(&av_frame_free) frameFree = nullptr;
  decltype(&av_frame_unref) frameUnref = nullptr;
  decltype(&av_frame_clone) frameClone = nullptr;
  decltype(&av_dict_get) dictGet = nullptr;
  decltype(&av_dict_set) dictSet = nullptr;
  decltype(&av_dict_free) dictFree = nullptr;
  decltype(&av_display_rotation_get) displayRotation = nullptr;
  decltype(&av_rescale_q_rnd) rescaleQRnd = nullptr;
  decltype(&av_malloc) malloc = nullptr;
  decltype(&av_free) free = nullptr;
  decltype(&av_get_bytes_per_sample) bytesPerSample = nullptr;
  decltype(&av_image_fill_arrays) imageFillArrays = nullptr;
  // swscale
  decltype(&sws_getContext) swsGetContext = nullptr;
  decltype(&sws_scale) swsScale = nullptr;
  decltype(&sws_freeContext) swsFreeContext = nullptr;
  // swresample
  decltype(&swr_alloc_set_opts2) swrAllocSetOpts2 = nullptr;
  decltype(&swr_init) swrInit = nullptr;
  decltype(&swr_convert) swrConvert = nullptr;
  decltype(&swr_free) swrFree = nullptr;
  // the reader's delivery: frame references and the seek index
  decltype(&av_frame_ref) frameRef = nullptr;
  decltype(&avformat_index_get_entries_count) indexCount = nullptr;
  decltype(&avformat_index_get_entry) indexEntry = nullptr;
  decltype(&av_index_search_timestamp) indexSearch = nullptr;
  bool delivers = false;  // every delivery entry point above is present
  // avfilter: the deinterlacing graph
  decltype(&avfilter_graph_alloc) graphAlloc = nullptr;
  decltype(&avfilter_graph_free) graphFree = nullptr;
  decltype(&avfilter_get_by_name) filterByName = nullptr;
  decltype(&avfilter_graph_create_filter) graphCreateFilter = nullptr;
  decltype(&avfilter_link) filterLink = nullptr;
  decltype(&avfilter_graph_config) graphConfig = nullptr;
  decltype(&av_buffersrc_add_frame_flags) sourceAddFrame = nullptr;
  decltype(&av_buffersink_get_frame) sinkGetFrame = nullptr;
  bool filters = false;  // every avfilter entry point above is present
};

// The table, loading it first; never null after a successful allocation,
// but check usable before relying on the required entry points.
const LFfmpegApi* GetFfmpegApi();

// Open and close a codec context, keeping the open-codec count.
int OpenCodecContext(AVCodecContext* context, const AVCodec* codec);
void FreeCodecContext(AVCodecContext** context);
