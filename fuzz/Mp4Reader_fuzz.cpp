// libFuzzer target: any bytes opened as an ISO media file by the MP4 reader,
// for video, for audio and for listing, then read, sought and asked about,
// end in a refusal or in packets, never in a crash, an overread or a huge
// allocation.
#include <cstddef>
#include <cstdint>

#include "MemoryFilePath.h"
#include "media/mp4/Mp4Reader.h"

namespace {

void Exercise(LMp4Reader& reader) {
  LMediaPacket packet;
  for (int i = 0; i < 2000 && reader.ReadPacket(packet); ++i) {
  }
  int32_t w, h, n, d;
  reader.GetPictureSize(&w, &h, &n, &d);
  reader.GetFrameRate();
  reader.GetDurationMs();
  reader.GetRotation();
  reader.GetNextKeyFrameMs();
  reader.GetAudioLength();
  reader.GetBitRate();
  reader.GetAudioCodec();
  reader.GetSampleCount();
  for (int64_t ms : {-5, 0, 40, 1000, 1000000}) {
    reader.Seek(ms);
    reader.SeekWithMargin(ms, 500);
    reader.SeekAudioSample(ms * 48);
    for (int i = 0; i < 8 && reader.ReadPacket(packet); ++i) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFilePath file(data, size);
  if (!file.ok()) return 0;
  for (int32_t selector : {kMp4SelectVideo, kMp4SelectAudio, 2}) {
    LMp4Reader reader(file.path(), selector);
    Exercise(reader);
  }
  LVideoStreamInfo* video = nullptr;
  LAudioStreamInfo* audio = nullptr;
  if (ListMp4Streams(file.path(), &video, &audio)) {
    FreeStreamInfoList(video);
    FreeStreamInfoList(audio);
  }
  return 0;
}
