// The audio opener's last resort over the platform role: ".ogg", ".m4a" and
// ".opus" files made by ffmpeg open with the sample count ffprobe decodes,
// through a temporary WAV file that goes away with the stream.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ffprobe.h"
#include "tests/media/MediaFixtures.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "audio/AudioStream.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "audio/files/TempWavPath.h"
#include "base/threads/SilentProgressSink.h"
#include "media/components/ComponentStore.h"
#include "media/fallback/FfmpegAudioSource.h"
#include "media/mediafoundation/MfAudioSource.h"

namespace {

std::string MakeAudioFixture(const std::string& name, const std::string& codec) {
  std::string path = MediaFixture(name);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return path;
  std::string temp = path + ".part" + std::to_string(getpid()) + name.substr(name.rfind('.'));
  std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                        "\"sine=frequency=440:sample_rate=48000:duration=2.5\" -ac 2 -c:a " + codec + " '" + temp + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  rename(temp.c_str(), path.c_str());
  return path;
}

int64_t ProbedSamples(const std::string& file) {
  std::istringstream lines(RunFfprobe("-select_streams a:0 -show_entries frame=nb_samples -of csv=p=0", file));
  int64_t total = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) total += std::stoll(line);
  }
  return total;
}

TEST(AudioOpenerFfmpeg, ContainersOpenWithFfprobesSampleCount) {
  InstallComponentStore();
  // The program's table (when the world was made first) is put back after.
  const LAudioOpenerServices before = GetAudioOpenerServices();
  LAudioOpenerServices services;
  services.openMfAudio = OpenMfAudioSource;
  services.openFfmpegAudio = OpenFfmpegAudioForOpener;
  SetAudioOpenerServices(&services);
  ScratchFolder temp;
  LTempWavPath::SetFolderForTesting(U16(temp.Native()).c_str());
  struct {
    const char* name;
    const char* codec;
  } cases[] = {{"opener.ogg", "libvorbis"}, {"opener.m4a", "aac"}, {"opener.opus", "libopus"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = MakeAudioFixture(c.name, c.codec);
    LSilentProgressSink sink;
    LAudioOpenContext context;
    context.progress = &sink;
    LAudioSourceRef stream;
    ASSERT_EQ(OpenAudioFileSource(&stream, U16(file).c_str(), &context), 0);
    EXPECT_EQ(stream->sampleRate, 48000);
    EXPECT_EQ(stream->channels, 2);
    EXPECT_EQ(stream->GetLength(), ProbedSamples(file));
    stream.Reset();
  }
  SetAudioOpenerServices(&before);
  LTempWavPath::SetFolderForTesting(nullptr);
}

// ".mp2" goes to the role's own decoder first, whose stream grows as it is
// read: read to its end, it holds ffprobe's sample count.
TEST(AudioOpenerFfmpeg, LayerTwoThroughTheRoleGrowsToFfprobesCount) {
  // The program's table (when the world was made first) is put back after.
  const LAudioOpenerServices before = GetAudioOpenerServices();
  LAudioOpenerServices services;
  services.openMfAudio = OpenMfAudioSource;
  SetAudioOpenerServices(&services);
  std::string file = MakeAudioFixture("opener.mp2", "mp2");
  LSilentProgressSink sink;
  LAudioOpenContext context;
  context.progress = &sink;
  LAudioSourceRef stream;
  ASSERT_EQ(OpenAudioFileSource(&stream, U16(file).c_str(), &context), 0);
  std::vector<float> block(2 * 4096);
  while (stream->GetPosition() < stream->GetLength()) {
    stream->Read(block.data(), std::min<int64_t>(4096, stream->GetLength() - stream->GetPosition()));
  }
  EXPECT_EQ(stream->GetPosition(), ProbedSamples(file));
  stream->Seek(1000);  // back: decoded again from the start
  EXPECT_EQ(stream->GetPosition(), 1000);
  SetAudioOpenerServices(&before);
}

}  // namespace
