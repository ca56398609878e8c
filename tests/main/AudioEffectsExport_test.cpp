// Audio effects in the running program: a sound clip carrying Echo,
// Compressor and Pan is saved in a ".kqj" project, loaded through the open
// and load stages and exported through the queue. The sequence's sound is
// the processors applied here to the plain clip within one 16-bit step;
// ffmpeg's decode of the export shows the pan; saving again writes the same
// parameter strings.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "effects/EffectParam.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "base/system/SettingsAccess.h"
#include "project/EffectFactory.h"
#include "project/clips/SoundClip.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/TrackClip.h"

namespace {

using namespace program_test;

// Must match the "d=2" of the ffmpeg tone in the first test: 2000 ms times 48 frames gives the
// 96000 frames taken as its length.
constexpr int64_t kToneMs = 2000;

// Gives the samples interleaved, so the offset is frames times channels. It reads in blocks of at
// most 4096 frames: 91200 frames take 22 full blocks and a last one of 1088.
std::vector<float> ReadStream(const LAudioSourceRef& stream, int64_t frames) {
  std::vector<float> out(static_cast<size_t>(frames) * stream->channels);
  // A source may already have been read through an effect node built on it, so each reading starts
  // by going back to frame 0.
  stream->Seek(0);
  for (int64_t done = 0; done < frames;) {
    int64_t n = std::min<int64_t>(4096, frames - done);
    stream->Read(out.data() + done * stream->channels, n);
    done += n;
  }
  return out;
}

// Root mean square of one channel over frames from "from" up to but not including "to". The range
// must not be empty, since its length is the divisor, and "to" must lie within the interleaved
// data.
double ChannelRms(const std::vector<float>& stereo, int channel, size_t from, size_t to) {
  double sum = 0;
  for (size_t f = from; f < to; ++f) sum += double(stereo[f * 2 + channel]) * stereo[f * 2 + channel];
  return std::sqrt(sum / double(to - from));
}

class AudioEffectsExportTest : public ProgramExportFixture {
 protected:
  // The tone's sound clip on the audio track of a new project.
  LTrackClip* PlaceTone(LProject& project, const std::string& tone) {
    LMediaImportRequest request;
    request.project = &project;
    SetPath(request.filePath, U16(tone));
    LSilentProgressSink sink;
    // A failed import is recorded without leaving the helper, which has to return a pointer; the
    // missing clip then comes back as null and the callers' assertions stop the test.
    EXPECT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 0);
    LClip* sound = project.FindMediaClip(request.createdClip);
    if (!sound) return nullptr;
    LSequence& s = *project.GetCurrentSequence();
    const LHandle track = TrackOf(s, kTrackAudio);
    const LHandle placed = s.AddClipToTrack(&project, *sound, track, 0);
    s.UpdateLength(false);
    // Effects belong on the placed clip, not on the imported media clip, so the handle from the
    // track is turned back into the track's own clip.
    return s.FindTrack(track)->FindClip(placed);
  }

  // One string per effect, in track order and then chain order, with the type number in front: a
  // different order or type shows up as a difference, not only a changed parameter.
  static std::vector<std::string> EffectTexts(const LProject& project) {
    std::vector<std::string> texts;
    const LSequence& s = *const_cast<LProject&>(project).GetCurrentSequence();
    const LTrack* track = s.FindTrack(TrackOf(s, kTrackAudio));
    for (const LTrackClip* c = track->GetClips(); c; c = c->NextClip())
      for (const LEffect* e = c->GetEffectChain().effects; e; e = e->next) {
        LStringA text;
        e->WriteParams(&text);
        texts.push_back(std::to_string(e->typeId) + " " + text.c_str());
      }
    return texts;
  }
};

TEST_F(AudioEffectsExportTest, EchoCompressorAndPanOnAClipChangeTheExportedSound) {
  const std::string tone = World().folder.Native("fx-tone.wav");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i \"aevalsrc='0.25*sin(2*PI*440*t)':s=48000:d=2\" -ac 2 -c:a pcm_s16le '" + tone +
                        "'"));
  // The plain clip's sound, for the processors applied here.
  LProject plain;
  ASSERT_NE(PlaceTone(plain, tone), nullptr);
  const int64_t frames = kToneMs * 48;
  LAudioSourceRef plainSound = plain.GetCurrentSequence()->CreateAudioSourceWithFormat(&plain, 0, 48000, 2);

  LProject project;
  SetPath(project.projectPath, World().folder.Path("fx.kqj"));
  LTrackClip* clip = PlaceTone(project, tone);
  ASSERT_NE(clip, nullptr);
  LEffect* echo = CreateEffect(1005);
  LEffect* compressor = CreateEffect(1003);
  LEffect* pan = CreateEffect(kEffectTypePan);
  ASSERT_TRUE(echo && compressor && pan) << "the audio effect classes are registered at start-up";
  // The inner equals sign is written as %3D, so "value=40" stays the value of "gain" instead of
  // splitting into another pair at the outer level.
  echo->ReadParams("gain=value%3D40&time=value%3D120");
  compressor->ReadParams("threshold=value%3D-20&ratio=value%3D3&limit=value%3D-3");
  static_cast<LEffectParam*>(pan)->value = 50;  // the right side: the left channel is lowered
  // The order of appending is the order of processing; the loop that builds the expected sound has
  // to follow the same echo, compressor, pan sequence.
  clip->AppendEffect(echo);
  clip->AppendEffect(compressor);
  clip->AppendEffect(pan);
  LStringA text;
  ASSERT_TRUE(WriteProjectText(project, &text, true));
  ASSERT_TRUE(SaveProjectText(project.projectPath, text));

  LProject loaded;
  LoadProject(World().folder.Native("fx.kqj"), &loaded);
  // A fatal assertion inside a helper leaves only that helper, so the test has to ask for it
  // before using the loaded project.
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> before = EffectTexts(project), after = EffectTexts(loaded);
  // Without the count, two empty lists would compare equal and hide a lost chain.
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(after, before);
  LStringA again;
  ASSERT_TRUE(WriteProjectText(loaded, &again, true));
  // The chain record, parameter strings and all, is written again as it was.
  auto chainLine = [](const std::string& t) {
    // Finds the "effectchains=" line, then returns the line after it. The leading newline keeps
    // the name from matching in mid-line, and a text without it gives an empty string, which the
    // check below rejects.
    size_t at = t.find("\neffectchains=");
    at = at == std::string::npos ? at : t.find('\n', at + 1);
    return at == std::string::npos ? std::string() : t.substr(at + 1, t.find('\n', at + 1) - at - 1);
  };
  EXPECT_FALSE(chainLine(text.c_str()).empty());
  EXPECT_EQ(chainLine(again.c_str()), chainLine(text.c_str()));

  // The sequence's sound against the same processors over the plain sound.
  LAudioSourceRef expected = plainSound;
  for (const LEffect* e : {static_cast<const LEffect*>(echo), static_cast<const LEffect*>(compressor),
                           static_cast<const LEffect*>(pan)}) {
    LAudioSourceRef out;
    e->CreateAudioNode(out, expected, 0, kToneMs);
    // Each node takes the previous one's output as its input, so after the loop "expected" is the
    // pan over the compressor over the echo.
    expected = out;
  }
  LAudioSourceRef sound = loaded.GetCurrentSequence()->CreateAudioSourceWithFormat(&loaded, 0, 48000, 2);
  ASSERT_EQ(sound->channels, 2);
  // Compares 91200 frames, leaving the last 4800 (100 ms) out of the comparison.
  const std::vector<float> want = ReadStream(expected, frames - 4800);
  const std::vector<float> got = ReadStream(sound, frames - 4800);
  const std::vector<float> dry = ReadStream(plainSound, frames - 4800);
  double worst = 0, change = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    worst = std::max(worst, std::fabs(double(want[i]) - got[i]));
    change = std::max(change, std::fabs(double(dry[i]) - got[i]));
  }
  EXPECT_LE(worst, 1.0 / 32768.0);
  // Guards against agreement by doing nothing: if the effects were skipped on both sides, the
  // comparison above would still pass.
  EXPECT_GT(change, 0.05);

  const std::string file = out_.Native("fx.mp4");
  ASSERT_NE(Queue(loaded, file), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  Notices();
  const std::vector<float> exported = DecodeSound48k(file, out_.Native("fx.f32"));
  // Counted in floats, two per frame: 192000 less 9600 is 182400, so the export may come out up to
  // 100 ms short of two seconds.
  ASSERT_GE(exported.size(), size_t(48000 * 2 * 2 - 9600));
  // Measures from 0.5 s to 1.5 s, away from both ends of the file. A level of -5.99 dB puts the
  // left channel at about 0.502 of the right.
  const double left = ChannelRms(exported, 0, 24000, 72000), right = ChannelRms(exported, 1, 24000, 72000);
  EXPECT_NEAR(20 * std::log10(left / right), -5.99, 0.3);
}

TEST_F(AudioEffectsExportTest, AVstPluginsStateRoundTripsThroughASavedProject) {
  // The in-tree gain plug-in, trusted through a configured plug-in folder.
  char real[PATH_MAX];
  const std::string built = std::string(RODUVIDO_ENCODER_PROGRAMS) + "/../tests/audio/gain_vst.so";
  // Resolves the ".." and any links, so the folder setting and the plug-in path in the parameters
  // share one absolute form. It gives null when the library has not been built.
  ASSERT_NE(realpath(built.c_str(), real), nullptr) << built;
  const std::string plugin = real;
  const std::string folder = plugin.substr(0, plugin.rfind('/'));
  WriteSettingInt(u"VST Plugins", u"FolderCount", 1);
  WriteSettingString(u"VST Plugins", u"Folder0", U16(folder).c_str());
  const std::string tone = World().folder.Native("vst-tone.wav");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i \"aevalsrc='0.25*sin(2*PI*440*t)':s=48000:d=1\" -ac 2 -c:a pcm_s16le '" + tone +
                        "'"));
  LProject project;
  SetPath(project.projectPath, World().folder.Path("vst.kqj"));
  LTrackClip* clip = PlaceTone(project, tone);
  ASSERT_NE(clip, nullptr);
  LEffect* vst = CreateEffect(1028);
  ASSERT_TRUE(vst);
  // The gain parameter at one half: 0.5f little-endian.
  const std::string params = "vstpath=" + plugin + "&vstparas=0000003F&vstparalen=4";
  vst->ReadParams(params.c_str());
  clip->AppendEffect(vst);
  LStringA text;
  ASSERT_TRUE(WriteProjectText(project, &text, true));
  ASSERT_TRUE(SaveProjectText(project.projectPath, text));
  LProject loaded;
  LoadProject(World().folder.Native("vst.kqj"), &loaded);
  // Stands before the fatal-failure check so that a failed load still resets the count. The
  // parameter strings are read after it, and are expected whole even with no folder configured.
  WriteSettingInt(u"VST Plugins", u"FolderCount", 0);
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> after = EffectTexts(loaded);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after, EffectTexts(project));
  // Compared with the literal string too, since both projects could have lost the state in the
  // same way.
  EXPECT_EQ(after[0], "1028 " + params);
}

}  // namespace
