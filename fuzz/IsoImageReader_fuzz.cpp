// libFuzzer target: the ISO 9660 image reader on any bytes lists folders,
// reads files and probes for DVD-Video without crashing or reading past the
// image.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MemoryFilePath.h"
#include "base/optical/DvdVideoImage.h"
#include "base/optical/IsoImageReader.h"

namespace {

// Walks the tree a few levels down, reading every small file.
void Walk(LIsoImageReader& reader, std::u16string folder, int depth) {
  std::vector<LIsoEntry> entries;
  if (depth > 3 || !reader.ListFolder(folder.c_str(), &entries)) return;
  for (const LIsoEntry& entry : entries) {
    std::u16string path = folder + u"/" + entry.name;
    if (entry.folder) {
      Walk(reader, path, depth + 1);
    } else {
      std::vector<uint8_t> bytes;
      reader.ReadFile(path.c_str(), &bytes, 1 << 20);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFilePath file(data, size);
  if (!file.ok()) return 0;
  LIsoImageReader reader;
  if (reader.Open(file.path())) Walk(reader, u"", 0);
  IsDvdVideoImage(file.path());
  return 0;
}
