// The codec probe on files ffmpeg makes: MPEG layer 2 behind an ".mp3" name
// is told apart (false, ".mp1, .mp2"); AAC in ".m4a" fits.
#include "media/mediafoundation/AudioCodecProbe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "MediaFixtures.h"
#include "ScratchFolder.h"
#include "Utf.h"

namespace {

// Reuses the file if an earlier run left it; otherwise ffmpeg encodes one second of a 500 Hz sine.
// The work goes to a name ending in the process id and is renamed when done, so a parallel test
// process doesn't pick up a half-written file. That temporary name has no media extension, so the
// arguments must name the container with -f.
std::string Made(const std::string& name, const std::string& arguments) {
  std::string path = MediaFixture(name);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return path;
  std::string temp = path + ".part" + std::to_string(getpid());
  std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"sine=frequency=500:sample_rate=44100:duration=1\" " +
                        arguments + " '" + temp + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  rename(temp.c_str(), path.c_str());
  return path;
}

TEST(AudioCodecProbe, ExtensionsOfTheRealCodec) {
  struct {
    std::string file;
    bool fits;
    const char16_t* list;
  } cases[] = {
      {Made("probe_layer2.mp3", "-c:a mp2 -f mp2"), false, u".mp1, .mp2"},
      {Made("probe_layer3.mp3", "-c:a libmp3lame -f mp3"), true, u".mp3"},
      {Made("probe_aac.m4a", "-c:a aac -f ipod"), true, u".aac, .m4a"},
      {Made("probe_pcm.wav", "-c:a pcm_s16le -f wav"), true, u".wav"},
  };
  for (auto& c : cases) {
    LStringW list;
    EXPECT_EQ(ProbeAudioCodecExtension(U16(c.file).c_str(), &list), c.fits) << c.file;
    // A null c_str() must be swapped for an empty literal, as a string can't be built from null.
    EXPECT_EQ(std::u16string(list.c_str() ? list.c_str() : u""), std::u16string(c.list)) << c.file;
  }
  ScratchFolder folder;
  LStringW list;
  // Filled beforehand so the emptiness check proves the probe clears old text.
  list.Assign(u"stale");
  EXPECT_FALSE(ProbeAudioCodecExtension(folder.Path("none.mp3").c_str(), &list));
  EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
