// Test helpers for the container tag code: the fixtures make_fixtures.sh
// made, scratch copies of them, big-endian box bytes and the outside
// judges (ffprobe, mutagen, the Ogg and Matroska tools).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "export/tags/TagSet.h"

inline std::string TagFixture(const char* name) {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/export/" + name;
}

// A scratch copy of a fixture, to be changed by a test.
inline std::string CopyTagFixture(const ScratchFolder& folder, const char* name, const char* as) {
  std::string path = folder.Native(as);
  WriteBytes(path, ReadBytes(TagFixture(name)));
  return path;
}

inline std::string BE32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string Box(const char* type, const std::string& body) { return BE32(8 + body.size()) + type + body; }

inline LMarker TestMarker(int32_t id, const std::u16string& name, int64_t position) {
  LMarker m;
  m.id = id;
  name.copy(m.name, 259);
  m.position = m.endPosition = position;
  return m;
}

inline std::u16string TagValue(const LTagSet& set, const char16_t* key) {
  const char16_t* v = set.FindValue(key);
  return v ? v : u"<absent>";
}

// What ffprobe shows of the container's tags ("TAG:title=..." lines).
inline std::string FfprobeTags(const std::string& path) {
  return ProgramOutput({"/usr/bin/ffprobe", "-v", "error", "-show_format", path});
}
