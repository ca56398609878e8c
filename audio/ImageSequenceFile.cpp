/*
 * Stores an image sequence as a header chunk followed by a names chunk, and reads the header back
 * on its own. The header is written first, so the reader can return after it without walking the
 * names.
 */
#include "audio/ImageSequenceFile.h"

#include "base/files/BufferedFile.h"
#include "base/text/CharsetConversion.h"
#include "base/formats/SdfFormat.h"
#include "base/formats/SdfNewFile.h"
#include "base/formats/SdfReader.h"

namespace {

enum : uint16_t {
  kHeaderTag = 1000,
  kRateTag = 1001,
  kCountTag = 1002,
  kNamesTag = 2000,
  kNameTag = 2001,
};

constexpr uint32_t kCommitTimeoutMs = 3000;

}  // namespace

bool WriteImageSequenceList(const char16_t* path, double rate, const LStrList& names) {
  LSdfNewFile file;
  if (!file.Begin(path, kSdfKindImageSequence)) return false;
  LSdfWriter& w = file.writer;
  w.BeginChunk(kHeaderTag, kSdfContainer, -1);
  w.WriteDouble(kRateTag, rate);
  SdfWriteInt(&w, kCountTag, static_cast<int32_t>(names.count));
  w.EndChunk();
  w.BeginChunk(kNamesTag, kSdfContainer, -1);
  for (uint64_t i = 0; i < names.count; ++i) {
    LUtf8Buf name(names.items[i]);
    w.WriteString(kNameTag, name.text);
  }
  w.EndChunk();
  return file.Commit(kCommitTimeoutMs);
}

bool ReadImageSequenceHeader(const char16_t* path, double* rate, int32_t* count) {
  *rate = 0;
  *count = 0;
  LBufferedFile file;
  if (!file.Open(path, kCommitTimeoutMs)) return false;
  LSdfReader reader(&file);
  if (!reader.Open(kSdfKindImageSequence)) return false;
  for (LSdfChildIterator top(&reader, reader.root); SdfChildValid(&top); reader.NextChild(&top)) {
    if (top.child.tag != kHeaderTag || top.child.type != kSdfContainer) {
      SdfSkipItem(&top);
      continue;
    }
    // Items are told apart by tag alone, so their order inside the header does not matter.
    for (LSdfChildIterator item(&reader, top.child); SdfChildValid(&item); reader.NextChild(&item)) {
      if (item.child.tag == kCountTag) {
        SdfReadInt32Value(&item, count);
      } else if (item.child.tag == kRateTag) {
        SdfReadDouble(&item, rate);
      } else {
        SdfSkipItem(&item);
      }
    }
    // Checked only once the whole header is walked: an item read before the damage may already
    // have set *rate or *count. A damaged header also ends the search, and both values are cleared
    // below.
    if (reader.ok) return true;
    break;
  }
  *rate = 0;
  *count = 0;
  return false;
}
