// libFuzzer target: any bytes opened as a Matroska file, in video and in
// audio mode, then read through, sought and read again, end in a refusal or
// in packets, never in a crash, an overread or a SeekHead loop.
#include <cstddef>
#include <cstdint>

#include "MemoryFilePath.h"
#include "media/matroska/MatroskaReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFilePath file(data, size);
  if (!file.ok()) return 0;
  for (bool video : {true, false}) {
    LMatroskaReader reader(file.path(), video);
    LMediaPacket packet;
    for (int i = 0; i < 2000 && reader.ReadPacket(packet); ++i) {
    }
    int32_t w, h, n, d;
    reader.GetPictureSize(&w, &h, &n, &d);
    reader.GetFrameRate();
    reader.GetBitRate();
    reader.GetAudioLength();
    for (int64_t ms : {-5, 0, 30, 500, 100000}) {
      reader.Seek(ms);
      reader.GetNextKeyFrameMs();
      reader.SeekAudioSample(ms * 48);
      for (int i = 0; i < 8 && reader.ReadPacket(packet); ++i) {
      }
    }
  }
  LVideoStreamInfo* videos = nullptr;
  LAudioStreamInfo* audios = nullptr;
  ProbeMatroskaStreams(file.path(), &videos, &audios);
  FreeStreamInfoList(videos);
  FreeStreamInfoList(audios);
  return 0;
}
