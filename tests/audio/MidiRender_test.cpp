// MIDI rendering: the synth sink's reference-time conversion, and a MIDI
// file written here opening through the audio file opener as sound of its
// length.
#include "audio/files/MidiRender.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "audio/files/ImportReaders.h"
#include "audio/files/TempWavPath.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/Event.h"
#include "platform/MidiSynth.h"

namespace {

TEST(MidiSynthSink, TheFirstNonZeroTimeStartsTheClock) {
  LMidiSynthSink sink(22050);
  EXPECT_EQ(sink.RefTimeToSample(0), 0);
  EXPECT_FALSE(PlatformIsEventSet(sink.StartEvent()));
  EXPECT_EQ(sink.RefTimeToSample(5000000), 0);
  EXPECT_TRUE(PlatformIsEventSet(sink.StartEvent()));
  EXPECT_EQ(sink.RefTimeToSample(15000000), 22050);
  EXPECT_EQ(sink.RefTimeToSample(5000000 + 36000000000LL), 22050LL * 3600);
}

void PutBE(std::string& s, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A format 0 file at 120 beats a minute, 480 ticks a beat: middle C held
// for two beats (one second).
std::string OneSecondNote() {
  std::string track;
  track += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);  // tempo 500000 us a beat
  track += std::string("\x00\xC0\x00", 3);                  // piano
  track += std::string("\x00\x90\x3C\x64", 4);              // note on
  track += std::string("\x87\x40\x80\x3C\x40", 5);          // 960 ticks later: note off
  track += std::string("\x00\xFF\x2F\x00", 4);              // end of track
  std::string file = "MThd";
  PutBE(file, 6, 4);
  PutBE(file, 0, 2);
  PutBE(file, 1, 2);
  PutBE(file, 480, 2);
  file += "MTrk";
  PutBE(file, track.size(), 4);
  return file + track;
}

TEST(MidiRender, AMidiFileOpensAsSoundOfItsLength) {
  ASSERT_STRNE(PlatformMidiSoundFont(), "") << "install fluid-soundfont-gm (scripts/packages.txt)";
  ScratchFolder folder;
  LTempWavPath::SetFolderForTesting(folder.Path().c_str());
  RegisterAudioImportReaders();
  {
    FILE* f = std::fopen(folder.Native("note.mid").c_str(), "wb");
    const std::string bytes = OneSecondNote();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  LSilentProgressSink progress;
  LAudioOpenContext context;
  context.progress = &progress;
  LAudioSourceRef stream;
  ASSERT_EQ(OpenAudioFileSource(&stream, folder.Path("note.mid").c_str(), &context), 0);
  EXPECT_EQ(stream->channels, 2);
  const double seconds = static_cast<double>(stream->GetLength()) / stream->sampleRate;
  EXPECT_GE(seconds, 1.0);
  EXPECT_LE(seconds, 1.4);
  std::vector<float> samples = ReadToEnd(stream.get(), 4096);
  float peak = 0;
  for (size_t i = 0; i < samples.size() / 2; ++i) peak = std::max(peak, std::fabs(samples[i]));
  EXPECT_GT(peak, 0.01f);
  // Not a MIDI file: a silent placeholder, and the opener gives up.
  {
    FILE* f = std::fopen(folder.Native("bad.mid").c_str(), "wb");
    std::fputs("not midi", f);
    std::fclose(f);
  }
  LAudioSourceRef bad;
  EXPECT_EQ(RenderMidiFile(&bad, folder.Path("bad.mid").c_str(), &context), 0);
  EXPECT_NE(bad->state, 0);
  for (const char16_t* e : {u".au", u".aup", u".dart", u".mid", u".midi", u".smf"}) RegisterAudioExtensionReader(e, nullptr);
  LTempWavPath::SetFolderForTesting(nullptr);
}

}  // namespace
