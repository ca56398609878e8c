/*
 * Carries payloads over the border to libavcodec in both directions. Input is copied with zeroed
 * bytes behind it, because the library's bit readers may run past the end of the data. Extradata
 * comes from the library's own allocator, as the codec context frees it, while a packet only
 * points into the LPaddedCopy, which must therefore outlive its use.
 */
#include "media/ffmpeg/FfmpegPackets.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "media/ffmpeg/FfmpegApi.h"

LPaddedCopy::~LPaddedCopy() { CheckedFree(data); }

bool SetFfmpegExtradata(AVCodecContext* context, const uint8_t* data, uint64_t size) {
  if (!data || size == 0) return true;
  // Size plus padding must still fit the int fields of libavcodec.
  if (size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) return false;
  const LFfmpegApi* api = GetFfmpegApi();
  if (!api || !api->malloc) return false;
  context->extradata = static_cast<uint8_t*>(api->malloc(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!context->extradata) {
    ReportAllocationFailure();
    return false;
  }
  std::memcpy(context->extradata, data, size);
  std::memset(context->extradata + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  context->extradata_size = static_cast<int>(size);
  return true;
}

bool FillFfmpegPacket(AVPacket* packet, const LMediaPacket& source, LPaddedCopy* copy) {
  if (source.size < 0 || source.size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) return false;
  const LFfmpegApi* api = GetFfmpegApi();
  if (!api || !api->packetUnref) return false;
  // Also resets the fields to their defaults, so no flag or pointer of the last packet survives
  // when the payload is empty.
  api->packetUnref(packet);
  if (source.data && source.size > 0) {
    uint64_t need = static_cast<uint64_t>(source.size) + AV_INPUT_BUFFER_PADDING_SIZE;
    // The old bytes are not needed, so the buffer is replaced and not resized; a failure sets the
    // capacity to 0 to match the null pointer.
    if (copy->capacity < need) {
      CheckedFree(copy->data);
      copy->data = static_cast<uint8_t*>(CheckedMalloc(need));
      copy->capacity = copy->data ? need : 0;
      if (!copy->data) return false;
    }
    std::memcpy(copy->data, source.data, source.size);
    std::memset(copy->data + source.size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet->data = copy->data;
    packet->size = static_cast<int>(source.size);
  }
  packet->pts = source.pts == kNoTimestamp ? AV_NOPTS_VALUE : source.pts;
  packet->dts = source.dts == kNoTimestamp ? AV_NOPTS_VALUE : source.dts;
  packet->time_base = AVRational{source.timeBaseNum, source.timeBaseDen};
  if (source.keyFrame) packet->flags |= AV_PKT_FLAG_KEY;
  return true;
}

bool CopyEncodedPayload(LMediaPacket& packet, AVPacket* encoded) {
  // On success the encoded packet keeps its reference, for the caller to release.
  uint8_t* room = packet.ReserveBuffer(encoded->size);
  if (!room) {
    av_packet_unref(encoded);
    return false;
  }
  std::copy(encoded->data, encoded->data + encoded->size, room);
  packet.data = room;
  packet.size = encoded->size;
  return true;
}
