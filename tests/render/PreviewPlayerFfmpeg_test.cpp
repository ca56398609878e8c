// A 5 s, 50 fps clip with sound made by ffmpeg, opened through the FFmpeg
// reader and played with its sound on the null device; the device and the
// player share a virtual clock, so the frames shown depend on the media and
// not on how busy the machine is. ffprobe's time stamps judge the frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Ffprobe.h"
#include "PlayerTestDoubles.h"
#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "audio/SoundBackEnd.h"
#include "base/threads/SilentProgressSink.h"
#include "media/components/ComponentStore.h"
#include "media/ffmpeg/FfmpegOpen.h"
#include "platform/NullPcmOutput.h"
#include "render/preview/PreviewPlayer.h"
#include "tests/base/HandBack.h"

namespace {

LNullPcmLog* deviceLog = nullptr;
LPcmOutput* OpenVirtualNull(const char*) { return new LNullPcmOutput(deviceLog, &VirtualNs); }

// Rounds of the test thread's message pump (where the sound's position
// reports reach the player).
std::atomic<int> uiPumps{0};

// Virtual time that runs neither ahead of the sound nor ahead of the
// interface thread: a wait lets the time move once the device has been given
// the sound for it and the position reports have been delivered since the
// last move (each bounded in real time, so that the end of the sound or a
// slow pump never hangs it).
class SoundPacedClock : public VirtualClock {
 public:
  explicit SoundPacedClock(LNullPcmLog* log) : log(log) {}
  bool Wait(LThread& thread, uint32_t ms) override {
    const int64_t target = virtualNs.load() + static_cast<int64_t>(ms) * 1000000;
    for (int slices = 0; slices < 1000; ++slices) {
      const int64_t start = log->firstStartNs.load();
      const int64_t needed = start < 0 ? 1 : (target - start) / 1000000 * kRate / 1000;
      if (log->framesWritten.load() >= needed) break;
      if (thread.WaitMs(1) == LWaitResult::kCancelled) return true;
    }
    for (int slices = 0; slices < 1000 && uiPumps.load() == pumpsSeen; ++slices)
      if (thread.WaitMs(1) == LWaitResult::kCancelled) return true;
    pumpsSeen = uiPumps.load();
    return VirtualClock::Wait(thread, ms);
  }
  static constexpr int64_t kRate = 48000;
  LNullPcmLog* log;
  int pumpsSeen = -1;
};

class AudioNotices : public LPreviewAudioListener {
 public:
  void OnAudioStarted() override { ++started; }
  int started = 0;
};

TEST(PreviewPlayerFfmpeg, FiveSecondsAtFiftyFramesShowEveryFrameAtFfprobesTimes) {
  ScopedKeyStore keys;
  ScratchFolder scratch;
  const std::string clip = scratch.Native("clip.mkv");
  const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=50:d=5 "
                           "-f lavfi -i sine=f=440:sample_rate=48000:d=5 -c:v ffv1 -c:a pcm_s16le '" + clip + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  std::vector<int64_t> pts;
  std::istringstream lines(RunFfprobe("-select_streams v -show_entries frame=pts_time -of csv=p=0", clip));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) pts.push_back(std::llround(std::stod(line) * 1000.0));
  ASSERT_EQ(pts.size(), 250u);

  InstallComponentStore();
  LNullPcmLog log;
  deviceLog = &log;
  SetSoundOutputOpener(&OpenVirtualNull);
  virtualNs = 0;
  {
    SoundPacedClock clock(&log);
    NoticeRecorder recorder;
    AudioNotices audioNotices;
    auto* display = new RecordingDisplay;
    LFrameSinkRef keepDisplay(display);
    LPreviewPlayer player;
    player.SetClock(&clock);
    player.SetListener(&recorder);
    player.SetAudioListener(&audioNotices);
    player.Open(keepDisplay, false, false);
    const std::u16string path = U16(clip);
    FactorySource source([path] { return OpenFfmpegVideoSource(path.c_str()); },
                         [path] {
                           LSilentProgressSink quiet;
                           return OpenFfmpegAudioSource(quiet, path.c_str(), nullptr, -1);
                         });
    player.SetSource(source, LVideoFormat(), 0);
    ASSERT_TRUE(PumpUntil([&] { return display->Count() > 0; }));
    player.Play(0, -1, -1, false);
    ASSERT_TRUE(PumpUntil([&] {
      ++uiPumps;
      return recorder.Count(kPlayerNoticeStopped) > 0;
    }, 60000));
    player.Close();

    std::vector<Shown> shown = display->Take();
    std::string notices;
    for (const Notice& n : recorder.notices) notices += std::to_string(n.code) + ":" + std::to_string(n.value) + " ";
    SCOPED_TRACE("notices " + notices);
    EXPECT_GE(shown.size(), 248u) << "last shown at " << (shown.empty() ? -1 : shown.back().time);
    EXPECT_LE(shown.size(), 252u);
    size_t k = 0;
    for (const Shown& s : shown) {
      while (k + 1 < pts.size() && std::llabs(pts[k + 1] - s.time) <= std::llabs(pts[k] - s.time)) ++k;
      EXPECT_LE(std::llabs(pts[k] - s.time), 20) << "frame shown at " << s.time;
    }
    // The sound played on the null device and its clock drove the play.
    EXPECT_GT(log.framesWritten.load(), 4 * 48000);
    EXPECT_GE(audioNotices.started, 1);
  }
  SetSoundOutputOpener(nullptr);
  deviceLog = nullptr;
}

}  // namespace
