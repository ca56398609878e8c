/*
 * Turns the items a user chose into a list of file paths. An item that already has a path is
 * passed through, while one with only a stream is copied into a folder first. ImportChosenItems
 * adds up the stream sizes to choose between a silent run and one with a progress window and a
 * temporary folder; both go through RunImportJob to ImportShellItems. That function copies one
 * stream at a time with CopyStream, and cancellation is polled from the progress sink between
 * items and between blocks.
 */
#include "ui/window/ShellItemImport.h"

#include <cstring>

#include "base/files/TempFiles.h"
#include "base/text/Strings.h"
#include "base/threads/ProgressSink.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "ui/window/DialogRunners.h"

namespace {

constexpr uint32_t kCopyBlock = 8192;
// A device that keeps answering "not yet" without a byte is given up after
// this many tries, 20 ms apart, so a dead phone cannot hang the copy.
constexpr int32_t kMaxEmptyReads = 500;

// The last component of a device's name, or empty when none is usable.
std::u16string SafeLeafName(const std::u16string& name) {
  // Both separators count, so "../x.jpg" becomes "x.jpg" and is placed directly in the target
  // folder. A name ending in a separator gives an empty leaf.
  const size_t slash = name.find_last_of(u"/\\");
  std::u16string leaf = slash == std::u16string::npos ? name : name.substr(slash + 1);
  if (leaf.empty() || leaf == u"." || leaf == u"..") return {};
  return leaf;
}

std::u16string Decimal(int64_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// 0 copied, else the failure code (-1 when the file could not be made).
// *created tells whether the file is ours to remove again.
int32_t CopyStream(LStreamItem& stream, const std::u16string& path, uint64_t total, uint64_t* copied,
                   LProgressSink& progress, bool* created) {
  // Fails if the file exists. When two items share a name, the second one gets -1 with *created
  // false, and the first one's copy is kept.
  LFileHandle file = PlatformCreateFile(path.c_str(), kFileAccessWrite, kFileShareNone, kFileCreateNew,
                                        kFileOpenNoFollow | kFileOpenPrivate);
  *created = file != kInvalidFileHandle;
  if (!*created) return -1;
  uint8_t block[kCopyBlock];
  int32_t failure = 0, emptyReads = 0;
  for (;;) {
    // Leaves failure at 0, as does a cancelled wait below, so the caller must ask IsCancelled
    // before taking 0 for a complete copy.
    if (progress.IsCancelled()) break;
    uint32_t got = 0;
    const int32_t code = stream.Read(block, kCopyBlock, &got);
    if (code == kStreamReadPending && got == 0) {  // nothing yet: ask again
      // Counts empty answers in a row: 500 waits of 20 ms are about 10 seconds, and the next empty
      // answer gives up. Any other successful read starts the count again.
      if (++emptyReads > kMaxEmptyReads) {
        failure = kStreamReadPending;
        break;
      }
      if (progress.WaitMs(20) == LWaitResult::kCancelled) break;
      continue;
    }
    emptyReads = 0;
    if (code != kStreamReadDone && code != kStreamReadPending) {
      failure = code;
      break;
    }
    // No bytes and no "pending" code means the end of the stream.
    if (got == 0) break;
    uint64_t written = 0;
    if (!PlatformWriteFile(file, block, got, &written) || written != got) {
      failure = -1;
      break;
    }
    *copied += got;
    // Both numbers span all streams: with sizes 1000 and 3000, the end of the first shows 0.25. A
    // total of 0 is not divided by.
    if (total) progress.SetProgress(static_cast<double>(*copied) / static_cast<double>(total));
  }
  PlatformCloseFile(file);
  return failure;
}

// Lives on the stack of ImportChosenItems and borrows everything but the folder, so the run must
// be over before that function returns.
struct LImportJob {
  const std::vector<LChosenItem>* items;
  std::u16string folder;
  std::vector<std::u16string>* out;
  std::u16string* errorText;
};

int32_t RunImportJob(LProgressSink& progress, void* data) {
  auto* job = static_cast<LImportJob*>(data);
  return ImportShellItems(*job->items, job->folder, progress, job->out, job->errorText);
}

}  // namespace

// Returns 0 when nothing failed, 1 when cancelled and 2 when at least one item failed. A failure
// does not stop the later items, so out holds those that succeeded and errorText the last failure.
// A cancellation after a failure still returns 1.
int32_t ImportShellItems(const std::vector<LChosenItem>& items, const std::u16string& folder, LProgressSink& progress,
                         std::vector<std::u16string>* out, std::u16string* errorText) {
  uint64_t total = 0, copied = 0;
  for (const LChosenItem& item : items)
    if (item.path.empty() && item.stream) total += item.stream->Size();
  int32_t result = 0;
  for (const LChosenItem& item : items) {
    if (progress.IsCancelled()) return 1;
    if (!item.path.empty()) {
      const size_t slash = item.path.find_last_of(u"/\\");
      progress.SetText((u"Importing: " + (slash == std::u16string::npos ? item.path : item.path.substr(slash + 1))).c_str(), 0);
      if (out) out->push_back(item.path);
      continue;
    }
    // An item with neither path nor stream is passed over without an error.
    if (!item.stream) continue;
    const std::u16string name = item.stream->Name();
    const std::u16string leaf = SafeLeafName(name);
    std::u16string path = folder;
    if (!path.empty() && path.back() != u'/') path += u'/';
    path += leaf;
    int32_t failure = leaf.empty() ? -1 : 0;
    bool created = false;
    if (!failure) {
      progress.SetText((u"Importing: " + leaf).c_str(), 0);
      failure = CopyStream(*item.stream, path, total, &copied, progress, &created);
      // Tested before failure, because a cancelled copy reports 0 and its partial file would
      // otherwise be added to out.
      if (progress.IsCancelled()) {
        if (created) PlatformDeleteFile(path.c_str());
        return 1;
      }
    }
    if (failure) {
      // A half-copied file is never handed on as if it were good; a file
      // that was there before is not ours to remove.
      if (created) PlatformDeleteFile(path.c_str());
      if (errorText) *errorText = name + u" (" + Decimal(failure) + u")";
      result = 2;
      continue;
    }
    if (out) out->push_back(path);
  }
  return result;
}

bool ImportChosenItems(PlatformWindow owner, const std::vector<LChosenItem>& items, std::vector<std::u16string>* out,
                       std::u16string* errorText) {
  uint64_t total = 0;
  for (const LChosenItem& item : items)
    if (item.path.empty() && item.stream) total += item.stream->Size();
  LImportJob job{&items, {}, out, errorText};
  // A sum of 0, as when every item already has a path, needs no progress window and no temporary
  // folder.
  if (total == 0) {
    LSilentProgressSink silent;
    return RunImportJob(silent, &job) == 0;
  }
  char16_t folder[kMaxPath];
  if (!MakeTempFolder(folder)) {
    if (errorText) *errorText = u"Unable to create a temporary folder";
    return false;
  }
  job.folder = folder;
  // The folder is not removed afterwards, since the paths in out point into it. Both cancellation
  // and a failed item give false.
  return RunJobProgress(owner, u"Importing Files", &RunImportJob, &job) == 0;
}
