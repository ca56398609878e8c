// Custom effect chain files: three CR LF lines, the magic "roduvido", the
// format version and the chain record.
#include <cstdlib>
#include <cstring>

#include "base/files/FileOps.h"
#include "base/files/HandleLineReader.h"
#include "project/clips/EffectChain.h"

namespace {
constexpr char kChainFileMagic[] = "roduvido";
constexpr char kChainFileVersion[] = "1";
}  // namespace

bool LEffectChain::SaveToFile(const char16_t* path) const {
  LStringA record;
  WriteRecord(&record, false);
  LStringA content;
  content.AppendText(kChainFileMagic);
  content.AppendText("\r\n");
  content.AppendText(kChainFileVersion);
  content.AppendText("\r\n");
  content.AppendN(record.c_str(), record.length);
  content.AppendText("\r\n");
  content.Terminate();
  if (content.length > UINT32_MAX) return false;
  // A new file renamed over the old one: a failed save never leaves a cut file.
  return WriteWholeFile(path, content.c_str(), static_cast<uint32_t>(content.length));
}

bool LEffectChain::LoadFromFile(const char16_t* path, int32_t* version) {
  LFileHandle file = kInvalidFileHandle;
  if (!OpenReadHandle(&file, path)) return false;
  LStringA magic, versionLine, record;
  bool complete = ReadLineFromHandleToString(file, &magic) && std::strcmp(magic.c_str(), kChainFileMagic) == 0 &&
                  ReadLineFromHandleToString(file, &versionLine) && ReadLineFromHandleToString(file, &record);
  PlatformCloseFile(file);
  if (!complete) return false;
  long v = std::strtol(versionLine.c_str(), nullptr, 10);
  if (version) *version = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
  ReadRecord(record.c_str());
  return true;
}
