// Test helpers for the audio streams: WAV files built byte by byte, whole
// reads of a stream, and the external judges (ffmpeg, ffprobe) with the
// fixtures they make once per build tree.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "base/media/AudioSource.h"

inline void PutLE(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A "fmt " chunk's content: the 16-byte head, optionally the extension size
// and extra bytes.
inline std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int extensionSize = -1,
                           const std::string& extra = "") {
  std::string f;
  PutLE(f, tag, 2);
  PutLE(f, channels, 2);
  PutLE(f, rate, 4);
  PutLE(f, uint64_t{rate} * channels * ((bits + 7) / 8), 4);
  PutLE(f, channels * ((bits + 7) / 8), 2);
  PutLE(f, bits, 2);
  if (extensionSize >= 0) PutLE(f, static_cast<uint64_t>(extensionSize), 2);
  return f + extra;
}

// The 22-byte extensible tail with the standard sub-format GUID of `sub`.
inline std::string ExtensibleTail(uint16_t validBits, uint32_t mask, uint32_t sub) {
  std::string t;
  PutLE(t, validBits, 2);
  PutLE(t, mask, 4);
  PutLE(t, sub, 4);
  const unsigned char tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  t.append(reinterpret_cast<const char*>(tail), 12);
  return t;
}

inline std::string Chunk(const char* id, const std::string& body, int64_t sizeField = -1) {
  std::string c(id, 4);
  PutLE(c, sizeField >= 0 ? static_cast<uint64_t>(sizeField) : body.size(), 4);
  c += body;
  if (body.size() & 1) c += '\0';
  return c;
}

// RIFF/WAVE around the given chunks.
inline std::string Riff(const std::string& chunks) {
  std::string r = "RIFF";
  PutLE(r, chunks.size() + 4, 4);
  return r + "WAVE" + chunks;
}

inline std::string Int16Bytes(const std::vector<int16_t>& samples) {
  std::string s;
  for (int16_t v : samples) PutLE(s, static_cast<uint16_t>(v), 2);
  return s;
}

// A plain 16-bit PCM WAV file.
inline std::string PcmWav(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
  return Riff(Chunk("fmt ", FmtBody(1, channels, rate, 16, 0)) + Chunk("data", Int16Bytes(samples)));
}

// Reads n frames in one call.
inline std::vector<float> ReadFrames(LAudioSource* stream, int64_t frames) {
  std::vector<float> out(static_cast<size_t>(frames) * stream->channels, 12345.0f);
  stream->Read(out.data(), frames);
  return out;
}

inline constexpr float kInt16Factor = 1.0f / 32768.0f;

// Where fixtures made by the external tools live: under the build tree,
// shared by every test of this build.
inline std::string FixtureFolder() {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  std::string folder = std::string(root && *root ? root : "testdata") + "/audio";
  std::string made;
  for (size_t at = 0; at != std::string::npos;) {
    at = folder.find('/', at + 1);
    made = folder.substr(0, at);
    mkdir(made.c_str(), 0755);
  }
  return folder;
}

inline bool HaveTool(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a shell command whose arguments are our own scratch paths and fixed
// options; returns standard output, *ok tells whether it exited with 0.
inline std::string RunCommand(const std::string& command, bool* ok) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *ok = false;
    return out;
  }
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *ok = pclose(pipe) == 0;
  return out;
}

#define REQUIRE_TOOL(tool)                                                                                   \
  ASSERT_TRUE(HaveTool(tool)) << tool << " is not installed; it judges these tests: install the packages " \
                              << "listed in scripts/packages.txt (bash scripts/deps.sh)"

// Makes fixtures/<name> with `ffmpeg -y <arguments> <file>` unless it exists;
// written under a temporary name and renamed, so tests running at the same
// time never see half a file.
inline std::string FfmpegFixture(const std::string& name, const std::string& arguments) {
  std::string path = FixtureFolder() + "/" + name;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return path;
  std::string temp = path + ".part" + std::to_string(getpid()) + ".wav";
  bool ok = false;
  RunCommand("ffmpeg -nostdin -loglevel error -y " + arguments + " '" + temp + "'", &ok);
  EXPECT_TRUE(ok) << "ffmpeg could not make " << name;
  if (ok) rename(temp.c_str(), path.c_str());
  unlink(temp.c_str());
  return path;
}

// Makes fixtures/<name> with a shell command that writes the file named by
// "$OUT" (our own temporary path), unless it exists; renamed into place.
inline std::string ShellFixture(const std::string& name, const std::string& command) {
  std::string path = FixtureFolder() + "/" + name;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return path;
  std::string temp = path + ".part" + std::to_string(getpid());
  bool ok = false;
  RunCommand("OUT='" + temp + "'; " + command, &ok);
  EXPECT_TRUE(ok) << "could not make " << name << " with: " << command;
  if (ok) rename(temp.c_str(), path.c_str());
  unlink(temp.c_str());
  return path;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  return out;
}

// Reads a stream from its position to its length in pieces of `step` frames.
inline std::vector<float> ReadToEnd(LAudioSource* stream, int64_t step = 1000) {
  std::vector<float> out;
  while (stream->GetPosition() < stream->GetLength()) {
    int64_t n = std::min<int64_t>(step, stream->GetLength() - stream->GetPosition());
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) * stream->channels);
    stream->Read(out.data() + at, n);
  }
  return out;
}
