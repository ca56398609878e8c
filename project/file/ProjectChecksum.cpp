#include "project/file/ProjectChecksum.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/formats/ParamMap.h"
#include "base/digests/Sha256.h"

namespace {

// Never written to a file; the writer and the verifier share it.
constexpr char kSalt[] = "kq7#Rodu&vido!salt-2026.x";
static_assert(sizeof(kSalt) - 1 == 25, "the salt is 25 characters");

constexpr uint64_t kChecksumLineLength = 73;  // "checksum=" + 64 hex

// SHA-256 hex of the bytes followed by the salt.
void SaltedDigest(const char* bytes, uint64_t n, char out[65]) {
  LSha256 sha;
  sha.Update(bytes, n);
  sha.Update(kSalt, sizeof(kSalt) - 1);
  sha.Finish();
  uint8_t digest[32];
  sha.DigestBytes(digest);
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  out[64] = 0;
}

}  // namespace

void AppendProjectChecksum(LStringA* text, bool truncated) {
  char hex[65];
  SaltedDigest(text->c_str(), text->length, hex);
  // A cut text keeps a line of the right shape whose value cannot match:
  // the hex digits are upper case, and the verifier compares exactly.
  if (truncated)
    for (char* p = hex; *p; ++p)
      if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
  text->Append("checksum=");
  text->Append(hex);
  text->Append("\n");
}

bool VerifyProjectChecksum(const char* text, uint64_t length, int32_t version) {
  if (version < 8) return true;
  if (!text) return false;
  // The accumulated text: each line before the checksum line plus one line
  // feed. The first line ends at CR or LF (one CRLF/LFCR/CR/LF break is
  // skipped); later lines end at LF only and keep any CR.
  LStringA accumulated;
  if (!accumulated.Reserve(length + 2)) return false;
  uint64_t pos = 0;
  bool first = true;
  while (true) {
    uint64_t end = pos;
    if (first) {
      while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    } else {
      while (end < length && text[end] != '\n') ++end;
    }
    const char* line = text + pos;
    const uint64_t lineLength = end - pos;
    if (lineLength == kChecksumLineLength && std::strncmp(line, "checksum=", 9) == 0) {
      LStringA lineText;
      lineText.Append(line, lineLength);
      LParamMap map;
      map.Parse(lineText.c_str());
      const char* stored = map.GetA("checksum", "");
      if (!stored || !stored[0]) return false;
      char computed[65];
      SaltedDigest(accumulated.c_str(), accumulated.length, computed);
      return std::strncmp(computed, stored, 64) == 0;
    }
    // A last line that is not the checksum line: no checksum at all.
    if (end >= length) return false;
    accumulated.AppendN(line, lineLength);
    accumulated.AppendChar('\n');
    accumulated.Terminate();
    if (first) {
      first = false;
      if (end + 1 < length && ((text[end] == '\r' && text[end + 1] == '\n') ||
                               (text[end] == '\n' && text[end + 1] == '\r')))
        pos = end + 2;
      else
        pos = end + 1;
    } else {
      pos = end + 1;
    }
    if (pos >= length) return false;
  }
}
