// What the main window does with a project, through the program's start-up
// registrations: media files imported through the registered import, a
// project opened and loaded through the open and load stages, and the
// current sequence queued for export to MP4 as the export command does.
#pragma once

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../base/HandBack.h"
#include "../export/EncoderTestSupport.h"
#include "../export/ExportHelpers.h"
#include "ProgramWorld.h"
#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "app/Settings.h"
#include "audio/cache/AudioCacheStore.h"
#include "base/threads/SilentProgressSink.h"
#include "export/jobs/ExportList.h"
#include "export/jobs/ExportQueue.h"
#include "export/jobs/NoticeMailbox.h"
#include "export/tags/TagFiles.h"
#include "frame/VideoFrame.h"
#include "project/Project.h"
#include "project/clips/VideoClip.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectLoadServices.h"
#include "project/file/ProjectOpen.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "render/SequenceFrameSource.h"

namespace program_test {

// ffmpeg's decode of a file's pictures as packed RGB, one block a frame.
inline std::vector<std::string> DecodePictures(const std::string& file) {
  std::string raw = file + ".rgb";
  std::string command = "ffmpeg -nostdin -v error -y -i '" + file + "' -map 0:v:0 -fps_mode passthrough -pix_fmt rgb24 "
                        "-f rawvideo '" + raw + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(raw, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t frame = size_t{kWidth} * kHeight * 3;
  std::vector<std::string> frames;
  for (size_t at = 0; at + frame <= all.size(); at += frame) frames.push_back(all.substr(at, frame));
  return frames;
}

// Two pictures' peak signal-to-noise ratio in dB; 100 for equal ones.
inline double Psnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
    sum += d * d;
  }
  return sum == 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

inline LHandle TrackOf(const LSequence& s, int32_t kind) {
  for (const LTrack* t = s.GetTracks(); t; t = t->next)
    if (t->GetKind() == kind) return t->GetHandle();
  return 0;
}

// The tags are not this test's concern; the file is.
inline bool AcceptMp4Tags(const LTagSet&, const char16_t*) { return true; }

class ProgramExportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(World().mediaMade) << "ffmpeg could not make the media";
    RegisterSettingsStore();
    SetAudioCacheFolder(cache_.Path().c_str());
    LTagFormatHandlers mp4;
    mp4.write = AcceptMp4Tags;
    SetTagFormatHandlers(LTagFormat::kMp4, &mp4);
    queue_.SetNoticeWindow(handler_.Window());
  }
  void TearDown() override {
    queue_.CancelAll();
    SetTagFormatHandlers(LTagFormat::kMp4, nullptr);
    SetAudioCacheFolder(u"");
  }

  // The registered import: a video clip with its linked sound clip.
  LVideoClip* Import(LProject& project, const std::string& path) {
    LMediaImportRequest request;
    request.project = &project;
    std::u16string wide = U16(path);
    SetPath(request.filePath, wide);
    LSilentProgressSink sink;
    EXPECT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 0) << path;
    LClip* sound = project.FindMediaClip(request.createdClip);
    if (!sound) return nullptr;
    EXPECT_EQ(sound->GetType(), kClipAudio);
    LClip* video = project.FindMediaClip(sound->GetLinkedClip());
    if (!video || video->GetType() != kClipVideo) return nullptr;
    EXPECT_EQ(video->GetLinkedClip(), sound->GetHandle());
    return static_cast<LVideoClip*>(video);
  }

  // The clip placed at 0 on the first video track, the sequence's length
  // brought up to date; null when it could not be placed.
  LTrackClip* PlaceOnVideoTrack(LProject& project, LClip& clip) {
    LSequence& s = *project.GetCurrentSequence();
    LTrack* track = s.FindTrack(TrackOf(s, kTrackVideo));
    const LHandle placed = s.AddClipToTrack(&project, clip, track->GetHandle(), 0);
    if (placed == 0) return nullptr;
    s.UpdateLength(false);
    return static_cast<LTrackClip*>(track->FindClip(placed));
  }

  // The open and load stages of the program; the project is filled and the
  // context (when given) keeps what the load reports.
  void LoadProject(const std::string& file, LProject* project, LProjectLoadContext* result = nullptr) {
    LSilentProgressSink sink;
    LProjectFileBuffer buffer;
    SetPath(buffer.path, U16(file));
    ASSERT_EQ(OpenProjectFile(sink, buffer), 0);
    CopyMaxPathW(project->projectPath, buffer.path);
    LProjectLoadContext own;
    LProjectLoadContext& context = result ? *result : own;
    context.project = project;
    context.text = buffer.text.c_str();
    context.length = buffer.text.length;
    context.version = buffer.version;
    ASSERT_EQ(LoadProjectBody(*project, sink, context), 0);
  }

  // What the main window's export command hands the queue for the current
  // sequence: its picture at the media's size and rate, its sound at 48 kHz
  // stereo, H.264 and AAC in MP4.
  uint64_t Queue(LProject& project, const std::string& file, double rate = kRate, int32_t width = kWidth,
                 int32_t height = kHeight) {
    LSequence& s = *project.GetCurrentSequence();
    LVideoFormat format;
    format.image.Set(kPixelBgra32, width, height);
    format.frameRate = rate;
    LExportJobInput input;
    input.project = &project;
    input.video = LFrameSourcePtr(new LSequenceFrameSource(s, project, format, LSequenceSourceOptions()));
    input.audio = s.CreateAudioSourceWithFormat(&project, 0, 48000, 2);
    input.settings = Mp4Settings();
    input.settings.frameRate = rate;
    SetPath(input.destination.filePath, U16(file));
    return QueueExport(queue_, list_, input, 0, 0);
  }

  // The notice kinds that reached the window, in order; each record is
  // applied to the export list as the main window does.
  std::vector<int32_t> Notices() {
    std::vector<int32_t> kinds;
    for (const ReceivedNotice& n : handler_.received) {
      auto record = n.As<LJobNoticeRecord>();
      kinds.push_back(record.stage);
      EXPECT_TRUE(list_.ApplyNotice(mailbox_, record));
    }
    handler_.received.clear();
    return kinds;
  }
  bool Seen(int32_t kind) const {
    for (const ReceivedNotice& n : handler_.received)
      if (n.As<LJobNoticeRecord>().stage == kind) return true;
    return false;
  }

  EncoderProgramsHere programs_;
  ScopedKeyStore keys_;
  ScratchFolder cache_;
  ScratchFolder out_;
  RecordingHandler handler_;
  LNoticeMailbox mailbox_;
  LExportList list_;
  LExportQueue queue_{&mailbox_};
};

// Checks an overlay's text reached the export: over the pixels the drawn
// overlay covers fully (with every neighbour within two pixels), at least
// 98 % of the exported packed-RGB picture must be near white.
inline void ExpectWhiteUnderOpaqueInterior(LVideoFrame& drawn, const std::string& rgb, int width,
                                           int height) {
  auto alpha = [&](int x, int y) { return drawn.buffer.GetBits()[y * drawn.buffer.stride0 + x * 4 + 3]; };
  int interior = 0, white = 0;
  for (int y = 2; y < height - 2; ++y)
    for (int x = 2; x < width - 2; ++x) {
      bool inside = true;
      for (int dy = -2; dy <= 2 && inside; ++dy)
        for (int dx = -2; dx <= 2 && inside; ++dx) inside = alpha(x + dx, y + dy) == 255;
      if (!inside) continue;
      ++interior;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(rgb.data()) + (y * width + x) * 3;
      white += p[0] >= 225 && p[1] >= 225 && p[2] >= 225;
    }
  ASSERT_GT(interior, 200);
  EXPECT_GE(white, interior * 98 / 100) << white << " of " << interior;
}

}  // namespace program_test
