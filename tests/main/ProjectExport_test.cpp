// The program's start-up registrations at work: media files made by ffmpeg
// are imported, placed on a track with a cross-fade between them, saved as
// a ".kqj" project, opened and loaded again through the open and load
// stages, and exported to MP4 through the export queue as the main
// window's export command does; ffprobe judges the file.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../base/HandBack.h"
#include "../export/EncoderTestSupport.h"
#include "../export/ExportHelpers.h"
#include "Ffprobe.h"
#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "ScopedKeyStore.h"
#include "app/Settings.h"
#include "audio/cache/AudioCacheStore.h"
#include "base/threads/SilentProgressSink.h"
#include "base/threads/WorkerThread.h"
#include "export/jobs/ExportList.h"
#include "export/jobs/ExportQueue.h"
#include "export/jobs/NoticeMailbox.h"
#include "export/tags/TagFiles.h"
#include "project/MediaProbe.h"
#include "project/Project.h"
#include "project/clips/SoundClip.h"
#include "project/clips/VideoClip.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectFileWriter.h"
#include "project/file/ProjectLoadServices.h"
#include "project/file/ProjectOpen.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"
#include "render/SequenceFrameSource.h"

namespace {

using namespace program_test;

// Carries edits through import, saving, loading and queued export, then holds the results against
// ffprobe's answers or pixels decoded by ffmpeg. SaveProject writes an edit and SaveAndLoad reads
// it into another project, so exports made that way show only what survived the file; the
// letterbox test queues its edit directly. Each export test pumps messages until the wanted notice
// has been received and calls Notices() afterwards, because that call empties the list Seen()
// searches. The last two tests stop at importing and probing and queue nothing.
class ProgramExportTest : public ProgramExportFixture {
 protected:
  // The two clips joined by a 1 s cross-fade on the video track, their
  // sound on the audio track, repeated `rounds` times; saved as a project
  // file beside the media (relative paths). The project file's path.
  // With `between`, the transition after the n-th placed clip is of type
  // between[n] (none past its end) instead of the cross-fades.
  std::string SaveProject(const std::string& name, int32_t rounds, const std::vector<int32_t>& between = {}) {
    LProject project;
    std::u16string path = World().folder.Path(name);
    // The writer is given the project but no file name, so the folder that media paths are made
    // relative to has to come from projectPath.
    SetPath(project.projectPath, path);
    LVideoClip* a = Import(project, World().first);
    LVideoClip* b = Import(project, World().second);
    // GoogleTest's fatal assertions need a function returning void, so the failure is recorded by
    // hand and the empty name tells SaveAndLoad to stop.
    if (!a || !b) {
      ADD_FAILURE() << "the import made no video clips";
      return "";
    }
    EXPECT_EQ(a->GetLength(), kClipMs);
    int32_t w = 0, h = 0;
    a->GetDimensions(&w, &h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    LSequence& s = *project.GetCurrentSequence();
    const LHandle videoTrack = TrackOf(s, kTrackVideo), audioTrack = TrackOf(s, kTrackAudio);
    // Clips are laid end to end: one round places them at 0 and 2000 ms, three rounds place six
    // clips at 0 to 10000 ms.
    int64_t position = 0;
    size_t placedCount = 0;
    for (int32_t round = 0; round < rounds; ++round)
      for (LVideoClip* clip : {a, b}) {
        const LHandle placed = s.AddClipToTrack(&project, *clip, videoTrack, position);
        EXPECT_NE(placed, 0);
        LClip* sound = project.FindMediaClip(clip->GetLinkedClip());
        EXPECT_NE(s.AddClipToTrack(&project, *sound, audioTrack, position), 0);
        const size_t n = placedCount++;
        // Without `between` only the first clip of each round gets a fade, so the step from one
        // round to the next is a plain cut. With four types and six clips, n = 0 to 3 get a
        // transition and n = 4 and 5 none.
        if (between.empty() ? clip == a : n < between.size()) {
          LTransition* fade = CreateTransition(between.empty() ? kTransitionCrossFade : between[n]);
          // Half the duration lies on each side of the cut: for the cut at 2000 ms the transition
          // runs from 1500 to 2500 ms. The clips keep their positions, so the sequence gets no
          // shorter.
          fade->durationA = fade->durationB = 500;
          fade->duration = 1000;
          EXPECT_NE(s.FindTrack(videoTrack)->SetTransitionAfter(placed, fade), nullptr);
        }
        position += kClipMs;
      }
    s.UpdateLength(false);
    LStringA text;
    WriteProjectText(project, &text, true);
    EXPECT_TRUE(SaveProjectText(path.c_str(), text));
    // The name is returned even when the save check above failed; that failure is not fatal, and
    // loading then shows its effect.
    return World().folder.Native(name);
  }

  // A fatal assertion in here, or in LoadProject, only leaves that function. Callers therefore
  // have to check HasFatalFailure() before they use the project.
  void SaveAndLoad(const std::string& name, int32_t rounds, LProject* project,
                   const std::vector<int32_t>& between = {}) {
    const std::string kqj = SaveProject(name, rounds, between);
    ASSERT_FALSE(kqj.empty());
    LoadProject(kqj, project);
  }

};

TEST_F(ProgramExportTest, AProjectWithACrossFadeLoadsAndExportsToMp4ThroughTheQueue) {
  LProject project;
  SaveAndLoad("fade.kqj", 1, &project);
  ASSERT_FALSE(HasFatalFailure());
  LSequence& s = *project.GetCurrentSequence();
  const LTrack* video = s.FindTrack(TrackOf(s, kTrackVideo));
  ASSERT_NE(video, nullptr);
  ASSERT_NE(video->GetTransitions(), nullptr) << "the cross-fade did not survive the file";
  EXPECT_EQ(video->GetTransitions()->GetType(), kTransitionCrossFade);

  const std::string file = out_.Native("fade.mp4");
  const uint64_t id = Queue(project, file);
  ASSERT_NE(id, 0u);
  // Seen() only looks at the received notices and removes none, so the full sequence is still
  // there for Notices() below.
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  const std::vector<int32_t> kinds = Notices();
  // Three is the least a complete run may give: started, one status and finished. It also
  // guarantees that front() and back() exist.
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds.front(), kExportNoticeStarted);
  EXPECT_EQ(kinds.back(), kExportNoticeFinished);
  // Writing the bound as i + 1 < size() leaves out the last notice without subtracting from an
  // unsigned size.
  for (size_t i = 1; i + 1 < kinds.size(); ++i) EXPECT_EQ(kinds[i], kExportNoticeStatus);
  EXPECT_EQ(list_.Find(id)->state, kExportDone);

  // Two clips of 2000 ms at 25 fps give 2 * 2000 * 25 / 1000 = 100 frames, with nothing taken off
  // for the cross-fade.
  const int64_t frames = 2 * kClipMs * static_cast<int64_t>(kRate) / 1000;
  // With -count_frames ffprobe decodes the stream and counts, so the number does not rest on what
  // the file's header says.
  EXPECT_EQ(RunFfprobe("-select_streams v:0 -count_frames -show_entries "
                       "stream=codec_name,width,height,nb_read_frames -of default=nw=1",
                       file),
            "codec_name=h264\nwidth=" + std::to_string(kWidth) + "\nheight=" + std::to_string(kHeight) +
                "\nnb_read_frames=" + std::to_string(frames) + "\n");
  EXPECT_EQ(RunFfprobe("-select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of default=nw=1",
                       file),
            "codec_name=aac\nsample_rate=48000\nchannels=2\n");
  const std::string duration = RunFfprobe("-show_entries format=duration -of csv=p=0", file);
  // AAC codes sound in blocks of 1024 samples, about 21 ms at 48 kHz, so the file need not last
  // exactly 4 s.
  EXPECT_NEAR(std::atof(duration.c_str()), 2 * kClipMs / 1000.0, 0.1) << duration;
}

// Page Curl, Roll, Zoom and Slide mix their clips in the exported file: the
// frame in the middle of each is unlike the frames of both clips around it.
TEST_F(ProgramExportTest, TransitionsOfEveryKindMixInTheExportedFile) {
  LProject project;
  // Three rounds make six clips with five cuts; the four types fill cuts 1 to 4 and the fifth
  // stays plain.
  SaveAndLoad("kinds.kqj", 3, &project, {32, 33, 34, 35});
  ASSERT_FALSE(HasFatalFailure());
  const std::string file = out_.Native("kinds.mp4");
  ASSERT_NE(Queue(project, file), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  Notices();
  const std::string got = out_.Native("kinds.rgb"), first = out_.Native("first.rgb"),
                    second = out_.Native("second.rgb");
  ASSERT_TRUE(RunFfmpeg("-i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + got + "'"));
  ASSERT_TRUE(RunFfmpeg("-i '" + World().first + "' -f rawvideo -pix_fmt rgb24 '" + first + "'"));
  ASSERT_TRUE(RunFfmpeg("-i '" + World().second + "' -f rawvideo -pix_fmt rgb24 '" + second + "'"));
  const std::string frames = ReadBytes(got), clips[2] = {ReadBytes(first), ReadBytes(second)};
  const size_t frameBytes = size_t(kWidth) * kHeight * 3;
  const int64_t perClip = kClipMs * static_cast<int64_t>(kRate) / 1000;
  // Six clips of 50 frames make 300 frames of 320 * 240 * 3 = 230400 bytes. The exact sizes also
  // keep the frame numbers used below inside the buffers.
  ASSERT_EQ(frames.size(), frameBytes * size_t(6 * perClip));
  ASSERT_EQ(clips[0].size(), frameBytes * size_t(perClip));
  ASSERT_EQ(clips[1].size(), frameBytes * size_t(perClip));
  // Compares frame nx of x with frame ny of y over all their colour bytes. Equal frames give 99,
  // which avoids dividing by zero; 20 dB means a root mean square error of 25.5 levels, 30 dB
  // about 8.
  auto psnr = [&](const std::string& x, int64_t nx, const std::string& y, int64_t ny) {
    double sum = 0;
    for (size_t i = 0; i < frameBytes; ++i) {
      const double d = double(uint8_t(x[size_t(nx) * frameBytes + i])) - double(uint8_t(y[size_t(ny) * frameBytes + i]));
      sum += d * d;
    }
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(frameBytes) / sum);
  };
  // The clips alternate first, second, ...; in the middle of each
  // transition clip A shows its last frame and clip B its first.
  for (int64_t cut = 1; cut <= 4; ++cut) {
    // Cut 1 goes from the first clip to the second, cut 2 from the second back to the first.
    const std::string& a = clips[(cut - 1) % 2];
    const std::string& b = clips[cut % 2];
    // Cut 1 is at frame 50, the centre of a transition covering 1500 to 2500 ms. The clean sample
    // is taken at 50 - 25 - 2 = 23 and compared with the clip's own frame 23. For cut 2 it is
    // frame 73, between the end of one transition at 62.5 and the start of the next at 87.5.
    const int64_t middle = cut * perClip;
    // A plain cut would match one of the two clips closely, so the frame has to be far from both.
    EXPECT_LT(psnr(frames, middle, a, perClip - 1), 20.0) << "transition " << cut;
    EXPECT_LT(psnr(frames, middle, b, 0), 20.0) << "transition " << cut;
    // Away from the transitions the file shows the clips themselves.
    EXPECT_GT(psnr(frames, middle - perClip / 2 - 2, a, perClip / 2 - 2), 30.0) << "transition " << cut;
  }
}

TEST_F(ProgramExportTest, AFadedLetterboxedClipReachesTheFileFadedOverBlackBetweenBars) {
  // A 16:9 clip in the 4:3 picture, fading in and out over a second each.
  LProject project;
  LVideoClip* wide = Import(project, World().wide);
  ASSERT_NE(wide, nullptr);
  LSequence& s = *project.GetCurrentSequence();
  LTrack* track = s.FindTrack(TrackOf(s, kTrackVideo));
  const LHandle placed = s.AddClipToTrack(&project, *wide, track->GetHandle(), 0);
  ASSERT_NE(placed, 0);
  LClip* sound = project.FindMediaClip(wide->GetLinkedClip());
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(s.AddClipToTrack(&project, *sound, TrackOf(s, kTrackAudio), 0), 0);
  // The fade in is a property of the placed clip, whereas the fade out is a transition set after
  // it.
  static_cast<LTrackClip*>(track->FindClip(placed))->fadeInDuration = 1000;
  LTransition* fadeOut = CreateTransition(kTransitionFade);
  // No clip follows, so the whole second belongs to the A side and durationB is left alone. On a 2
  // s clip the fade out begins where the fade in ends.
  fadeOut->durationA = fadeOut->duration = 1000;
  ASSERT_NE(track->SetTransitionAfter(placed, fadeOut), nullptr);
  s.UpdateLength(false);

  const std::string file = out_.Native("faded.mp4");
  ASSERT_NE(Queue(project, file), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  Notices();

  // ffmpeg's picture of the same edit against the file's, frame by frame.
  const std::string got = out_.Native("got.rgb"), want = out_.Native("want.rgb");
  ASSERT_TRUE(RunFfmpeg("-i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + got + "'"));
  // The wide clip is 320 by 180, so 30 black rows above and below fill the 240 lines. Fading after
  // the padding keeps the bars black, and format=rgb24 before the fades makes ffmpeg blend in RGB.
  ASSERT_TRUE(RunFfmpeg("-i '" + World().wide + "' -vf 'scale=320:180,pad=320:240:0:30,format=rgb24," +
                                "fade=t=in:s=0:n=24,fade=t=out:st=1:d=1' -f rawvideo -pix_fmt rgb24 '" + want +
                                "'"));
  const std::string a = ReadBytes(got), b = ReadBytes(want);
  const size_t frameBytes = size_t(kWidth) * kHeight * 3;
  // Equal sizes mean equal frame counts, so the loop can index both buffers with the same offsets.
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size() % frameBytes, 0u);
  // Each frame is judged alone, so a single wrong step of a fade cannot vanish in an average over
  // the file.
  for (size_t n = 0; n < a.size() / frameBytes; ++n) {
    double sum = 0;
    for (size_t i = n * frameBytes; i < (n + 1) * frameBytes; ++i) {
      const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
      sum += d * d;
    }
    const double psnr = sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(frameBytes) / sum);
    EXPECT_GE(psnr, 30.0) << "frame " << n;
  }
}

TEST_F(ProgramExportTest, ACancelledExportOfALoadedProjectLeavesNoFile) {
  // Long enough that the export is still running when it is cancelled.
  LProject project;
  // Fifty rounds of two 2 s clips make 200 s, or 5000 frames.
  SaveAndLoad("long.kqj", 50, &project);
  ASSERT_FALSE(HasFatalFailure());
  const std::string file = out_.Native("long.mp4");
  const uint64_t id = Queue(project, file);
  ASSERT_NE(id, 0u);
  // A status notice comes after the start, so the cancel meets a job already at work and not one
  // still waiting.
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeStatus); }, 60000));
  queue_.CancelAll();
  // The test waits for the worker to fall idle after the cancel, because the folder can only be
  // judged once nothing writes to it any more.
  ASSERT_TRUE(PumpUntil([&] { return queue_.Jobs().Worker(0)->IsIdle(); }, 60000));
  // Delivers notices still waiting in the message queue; otherwise a late finished notice would
  // escape the check below.
  PumpMessages();
  const std::vector<int32_t> kinds = Notices();
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), kExportNoticeStarted);
  for (int32_t k : kinds) EXPECT_NE(k, kExportNoticeFinished);
  // The whole folder must be empty, so a partial file under another name would fail the test as
  // well.
  EXPECT_TRUE(FolderNames(out_.Native()).empty());
}

TEST_F(ProgramExportTest, ASoundFileAndAStillPictureEachBecomeOneClip) {
  LProject project;
  LSilentProgressSink sink;
  LMediaImportRequest sound;
  sound.project = &project;
  // A handle given in the request becomes the new clip's handle. The picture request further down
  // sets none and takes the one the import reports.
  sound.clipHandle = 9001;
  SetPath(sound.filePath, U16(World().tone));
  ASSERT_EQ(GetProjectLoadServices().ImportMediaFile(sink, sound), 0);
  EXPECT_EQ(sound.createdClip, 9001);
  LClip* tone = project.FindMediaClip(sound.createdClip);
  ASSERT_NE(tone, nullptr);
  EXPECT_EQ(tone->GetType(), kClipAudio);
  // A file with sound only has no video partner, unlike the linked pair Import() expects.
  EXPECT_EQ(tone->GetLinkedClip(), 0);
  EXPECT_EQ(tone->GetLength(), 1000);
  EXPECT_EQ(tone->audioInfo.sampleRate, 48000);
  EXPECT_EQ(tone->audioInfo.channels, 2);
  EXPECT_EQ(tone->folder, project.FindRootFolder(kClipAudio));

  LMediaImportRequest picture;
  picture.project = &project;
  SetPath(picture.filePath, U16(World().still));
  ASSERT_EQ(GetProjectLoadServices().ImportMediaFile(sink, picture), 0);
  LClip* still = project.FindMediaClip(picture.createdClip);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->GetType(), kClipImage);
  int32_t w = 0, h = 0;
  still->GetDimensions(&w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  // The clip is named after the file, with its extension but without its folder.
  EXPECT_EQ(still->name.c_str(), std::u16string(u"still.png"));
}

TEST_F(ProgramExportTest, TheImportRefusesMissingAndUnreadableFilesAndTheProbeOpensFrames) {
  LProject project;
  LMediaImportRequest request;
  request.project = &project;
  LSilentProgressSink sink;
  SetPath(request.filePath, World().folder.Path("missing.mov"));
  EXPECT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 2);
  // The name promises a movie but the bytes hold no container, so the refusal has to come from the
  // content. The result is 2, as for the missing file.
  WriteBytes(World().folder.Native("noise.mov"), std::string(4096, '\x5a'));
  SetPath(request.filePath, World().folder.Path("noise.mov"));
  EXPECT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 2);
  // The same request went through both refusals, so this shows that neither of them reported a
  // clip.
  EXPECT_EQ(request.createdClip, 0);

  LContainerVideoFormat format;
  ASSERT_TRUE(ProbeContainer(U16(World().first).c_str(), &format));
  EXPECT_TRUE(format.hasVideo);
  EXPECT_EQ(format.width, kWidth);
  EXPECT_EQ(format.height, kHeight);
  EXPECT_DOUBLE_EQ(format.frameRate, kRate);
  EXPECT_FALSE(ProbeContainer(World().folder.Path("noise.mov").c_str(), &format));

  // Frames come at the output's rate when it is given, else at the file's.
  for (double rate : {0.0, 50.0}) {
    // The request holds a bare pointer, so the converted path needs a named variable that outlives
    // the open; a temporary would be gone by then.
    std::u16string path = U16(World().first);
    LVideoOpenRequest open;
    open.path = path.c_str();
    open.frameRate = rate;
    LFrameSourcePtr frames = OpenVideoClipSource(open);
    ASSERT_FALSE(frames->IsNull());
    std::vector<int64_t> times;
    LVideoFrame frame;
    while (times.size() < 3 && frames->ReadFrame(sink, frame, 5000)) times.push_back(frame.time);
    // At 50 fps the step is 1000 / 50 = 20 ms; rate 0 leaves the file's 25 fps and gives 40 ms.
    const int64_t step = rate > 0 ? 20 : 40;
    EXPECT_EQ(times, (std::vector<int64_t>{0, step, 2 * step})) << rate;
  }
}

}  // namespace
