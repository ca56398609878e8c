// What the open dialogs hand back once a choice is made: files of the file
// system go through as they are; items a device offers only as a stream (a
// phone's photo) are copied into a fresh private folder first, behind the
// "Importing Files" progress window when there is something to copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"

class LProgressSink;

// A chosen item that is no file of the file system.
class LStreamItem {
 public:
  virtual ~LStreamItem() = default;
  // The stream's own name, as the device gives it.
  virtual std::u16string Name() = 0;
  virtual uint64_t Size() = 0;
  // Up to size bytes into buffer: kStreamReadDone with *got (0 at the end),
  // kStreamReadPending when the device has not produced everything asked
  // (*got may still hold bytes), any other value is a failure code.
  virtual int32_t Read(uint8_t* buffer, uint32_t size, uint32_t* got) = 0;
};
inline constexpr int32_t kStreamReadDone = 0;
inline constexpr int32_t kStreamReadPending = 1;

// One chosen item: a file-system path, or a stream (path empty).
struct LChosenItem {
  std::u16string path;
  LStreamItem* stream = nullptr;  // not owned
};

// Copies the chosen items in order into folder: 0 done, 1 cancelled (the
// sink asked), 2 when a stream could not be copied (that item is left
// out; the others are still handed back). File-system paths are appended
// to out unchanged; a stream lands as folder + its name's last component,
// created anew (never replacing a file or following a link). Names that
// are empty, "." or ".." are refused. *errorText names the stream that
// failed and the failure code.
int32_t ImportShellItems(const std::vector<LChosenItem>& items, const std::u16string& folder, LProgressSink& progress,
                         std::vector<std::u16string>* out, std::u16string* errorText);

// The dialogs' last step: the streams' total size decides whether the copy
// runs behind the progress window (in a new private temporary folder) or at
// once. True when the import ended with 0.
bool ImportChosenItems(PlatformWindow owner, const std::vector<LChosenItem>& items, std::vector<std::u16string>* out,
                       std::u16string* errorText);
