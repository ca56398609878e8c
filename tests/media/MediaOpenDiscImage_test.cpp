// Opening ".iso" files for their pictures: only DVD-Video images reach the
// disc reader; other images and files merely named ".iso" are refused
// before any reader reads them.
#include <gtest/gtest.h>

#include <string>

#include "IsoImages.h"
#include "Utf.h"
#include "base/threads/SilentProgressSink.h"
#include "media/ffmpeg/DiscByteSource.h"
#include "media/open/MediaOpen.h"

namespace {

// Counters at namespace scope, because the two reader functions below have no state of their own
// through which to report a call.
int gDiscCalls = 0;
int gContainerCalls = 0;

// Returns no source even when it is reached, so each case ends in a null source and only the
// counts tell a refused file from one handed on.
LFrameSource* CountingDisc(const char16_t*) {
  ++gDiscCalls;
  return nullptr;
}
LFrameSource* CountingContainer(const char16_t*, bool) {
  ++gContainerCalls;
  return nullptr;
}
// Judges by the name alone, so all four cases, even the missing file, count as images here. Any
// refusal must therefore come from a later look at the file. A bare ".iso" is not accepted, as the
// length must exceed four.
int IsoIsImage(const char16_t* path) {
  std::u16string p(path);
  return p.size() > 4 && p.compare(p.size() - 4, 4, u".iso") == 0 ? kDiscPathImage : kDiscPathNone;
}

TEST(MediaOpenDiscImage, OnlyDvdVideoImagesReachTheDiscReader) {
  const std::string dvd = MakeIsoImage("open-dvd", {{"VIDEO_TS/VIDEO_TS.IFO", "i"}, {"VIDEO_TS/VTS_01_1.VOB", "v"}}, false);
  // The VOB file lies in the root, without a VIDEO_TS folder, so its name alone must not make the
  // image a DVD-Video one.
  const std::string data = MakeIsoImage("open-data", {{"DOCS/A.TXT", "a"}, {"VTS_01_1.VOB", "v"}}, false);
  ScratchFolder folder;
  WriteBytes(folder.Native("named.iso"), std::string(64 * 1024, '\x47'));

  LMediaOpenReaders readers;
  readers.discVideo = CountingDisc;
  readers.containerVideo = CountingContainer;
  SetMediaOpenReaders(&readers);
  LDiscReaderServices services;
  services.classify = IsoIsImage;
  SetDiscReaderServices(&services);
  LSilentProgressSink sink;

  const struct {
    std::string path;
    int discCalls;
  } cases[] = {{dvd, 1}, {data, 0}, {folder.Native("named.iso"), 0}, {folder.Native("missing.iso"), 0}};
  for (const auto& c : cases) {
    // Reset for each case, since the counts are compared exactly.
    gDiscCalls = gContainerCalls = 0;
    EXPECT_TRUE(OpenMediaVideoSource(sink, U16(c.path).c_str(), false)->IsNull()) << c.path;
    EXPECT_EQ(gDiscCalls, c.discCalls) << c.path;
    EXPECT_EQ(gContainerCalls, 0) << c.path;
  }
  // Both structures are locals of this test while the registrations outlive it, so they are
  // withdrawn before the test returns.
  SetDiscReaderServices(nullptr);
  SetMediaOpenReaders(nullptr);
}

}  // namespace
