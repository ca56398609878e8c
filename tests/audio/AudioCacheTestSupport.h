// Test helpers for the audio cache: a scratch cache folder with an injected
// clock and free-space figure, entries written through the cache writer, and
// raw ".audinfo" bytes for damaged files.
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "MemoryStreams.h"
#include "ScratchFolder.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/AudioCacheWriter.h"
#include "audio/cache/AudioInfoFile.h"

// The lambdas installed by SetUp read this variable at each call, so a test moves the time by
// plain assignment. Being inline, it is one variable for all sources that include the header.
inline int64_t gCacheNow = 1700000000;
inline uint64_t gCacheFreeBytes = uint64_t{1} << 40;

class AudioCacheTest : public ::testing::Test {
 protected:
  // The globals outlive a test, so they are reset here. The folder is set last, so whatever the
  // store does on taking it already uses the injected clock and free space.
  void SetUp() override {
    gCacheNow = 1700000000;
    gCacheFreeBytes = uint64_t{1} << 40;
    SetAudioCacheClockForTesting([] { return gCacheNow; });
    SetAudioCacheFreeSpaceForTesting([](uint64_t* bytes) {
      *bytes = gCacheFreeBytes;
      return true;
    });
    SetAudioCacheFolder(scratch.Path("cache").c_str());
  }
  // The folder is let go while the injected functions are still in place, and before the scratch
  // member is destroyed.
  void TearDown() override {
    SetAudioCacheFolder(u"");
    SetAudioCacheClockForTesting(nullptr);
    SetAudioCacheFreeSpaceForTesting(nullptr);
  }

  std::string Native(uint16_t id, const char* extension) const {
    return scratch.Native("cache/" + std::to_string(id) + extension);
  }
  bool Exists(uint16_t id, const char* extension) const {
    struct stat st;
    return stat(Native(id, extension).c_str(), &st) == 0;
  }
  // A file that cannot be opened gives an empty string, just as an empty file does. Exists tells
  // the two apart.
  std::string Bytes(uint16_t id, const char* extension) const {
    std::ifstream in(Native(id, extension), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Replaces an earlier file of that name. The temporary stream closes at the end of the
  // statement, so the bytes can be read as soon as this returns.
  void Put(uint16_t id, const char* extension, const std::string& bytes) const {
    std::ofstream(Native(id, extension), std::ios::binary) << bytes;
  }

  // A complete entry of frames × channels samples made by value(frame, channel).
  uint16_t MakeEntry(int64_t frames, int channels, std::function<float(int64_t, int)> value,
                     int32_t rate = 48000) {
    // The id comes back with the one use from its allocation, which the test may release.
    uint16_t id = AllocAudioCacheId();
    {
      // The inner block ends the writer's life before the id is returned, so tests find finished
      // files.
      LAudioSinkRef writer(new LAudioCacheWriter(rate, channels, id, nullptr));
      std::vector<float> samples(static_cast<size_t>(frames * channels));
      for (int64_t f = 0; f < frames; ++f) {
        // Interleaved by frame: with 2 channels, channel 1 of frame 3 lands at 3 * 2 + 1 = 7.
        for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(f * channels + c)] = value(f, c);
      }
      writer->Write(samples.data(), frames);
    }
    return id;
  }

  // A source file of the given text with a known modification time.
  std::u16string SourceFile(const std::string& name, const std::string& text, time_t mtime = 1600000000) {
    std::string native = scratch.Native(name);
    std::ofstream(native, std::ios::binary) << text;
    struct utimbuf times {mtime, mtime};
    // Has to follow the write, which would set the modification time to the present.
    utime(native.c_str(), &times);
    return U16(native);
  }

  ScratchFolder scratch;
};

// Little-endian chunk bytes of an ".audinfo" file.
inline std::string InfoChunk(uint16_t tag, uint16_t type, const std::string& payload, int64_t length = -1) {
  std::string c;
  PutLE(c, tag, 2);
  PutLE(c, type, 2);
  PutLE(c, static_cast<uint64_t>(length >= 0 ? length : static_cast<int64_t>(payload.size())), 8);
  return c + payload;
}
inline std::string Le32(int32_t v) {
  std::string s;
  PutLE(s, static_cast<uint32_t>(v), 4);
  return s;
}
// One root chunk of tag 0 and type 0 wraps the children, between an opening and a closing "lsdf".
// Without children the file has 4 + 8 + 12 + 4 = 28 bytes.
inline std::string InfoFile(const std::string& children, uint16_t kind = 43) {
  std::string f = "lsdf";
  PutLE(f, 1, 2);
  PutLE(f, kind, 2);
  PutLE(f, 0, 2);
  PutLE(f, 1, 2);
  return f + InfoChunk(0, 0, children) + "lsdf";
}
