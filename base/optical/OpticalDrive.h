// The optical-drive layer above the device pass-through: one opened drive
// whose commands run on a worker so that the caller waits through its
// progress sink (and can cancel), the drive list with each drive's disc
// type, and the mapping between drive indexes and root paths.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/threads/ProgressSink.h"
#include "platform/optical/OpticalDevice.h"

// A drive index that names no drive.
inline constexpr uint8_t kNoOpticalDrive = 255;
// The disc type of an empty drive.
inline constexpr int32_t kDiscTypeNone = 19;

class LOpticalDrive {
 public:
  LOpticalDrive();
  ~LOpticalDrive();
  LOpticalDrive(const LOpticalDrive&) = delete;
  LOpticalDrive& operator=(const LOpticalDrive&) = delete;

  // Opens the drive of that index in the drive set: 0 opened, 1 cancelled,
  // 2 failed.
  int32_t Open(LProgressSink* sink, int32_t index);
  // Ends a pending command and closes the device; the drive may be opened
  // again.
  void Close();
  bool IsOpen() const { return device_ != nullptr; }

  // Starts `command` (the drive's block, filled by the caller) on the
  // drive's worker; the event is reset now and set when it ends.
  void Start();
  // Waits for the started command: 0 ended, 1 cancelled, 2 time-out.
  LWaitResult Wait(LProgressSink* sink, uint32_t ms);
  // Breaks off the pending command and waits until the worker let it go; the
  // event is then set. For a time-out (why 2) records "not ready" (2/04/00);
  // then flushes the drive with SYNCHRONIZE CACHE (immediate).
  void Abandon(LProgressSink* sink, LWaitResult why);

  // Sends one command and waits up to timeoutMs: 0 when the status is good
  // or the sense key is 0 or 1, 1 cancelled, 2 otherwise (a time-out records
  // "not ready").
  int32_t SendCommand(LProgressSink* sink, const uint8_t* cdb, uint8_t cdbLength, uint8_t* data,
                      uint32_t dataLength, uint32_t timeoutMs, uint8_t direction);
  // GET CONFIGURATION from that feature: true when the reply carries a
  // descriptor past its header and the first is that feature.
  bool HasFeature(LProgressSink* sink, uint16_t feature);
  // The current profile as a disc type code (kDiscTypeNone without a disc).
  int32_t CurrentDiscType(LProgressSink* sink);

  // The CDB length a command of `length` bytes is sent with.
  uint8_t CdbLength(uint8_t length) const { return twelveByteCdbs ? 12 : length; }

  LScsiCommand command;        // the one block every command of the drive uses
  uint32_t commandTimeout = 10;  // seconds
  bool twelveByteCdbs = false;
  PlatformHandle event = nullptr;  // manual-reset, signalled while no command runs

 private:
  // Waits until the worker has let go of the started command.
  void Join();
  void WorkerLoop();

  LOpticalDevice* device_ = nullptr;
  // One worker per opened drive runs the commands: a thread per command
  // would cost a thread start for every 27 sectors ripped.
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;  // a command was started and the worker has not finished it
  bool stopping_ = false;
};

struct LOpticalDriveInfo {
  char16_t name[260] = {};
  int32_t discType = kDiscTypeNone;
};

struct LOpticalDriveList {
  static constexpr int32_t kMaxDrives = 16;
  LOpticalDriveInfo drives[kMaxDrives];
  int32_t count = 0;
};

// Lists up to 16 drives with the type of the disc each holds (status
// "Scanning Available Drives" / "Please Wait..."): 0, 1 cancelled, 2 failed.
int32_t ScanOpticalDrives(LProgressSink* sink, LOpticalDriveList* list);
// The index of the drive whose root holds the path, kNoOpticalDrive when none.
uint8_t GetOpticalDriveIndex(const char16_t* path);
// The n-th drive's root with a closing '/', into 260 characters; false (and
// empty) when there is no such drive.
bool GetOpticalDriveRoot(int32_t index, char16_t* out);
// "CD-R" ... "No Disc" for type codes 0 to 19; empty for others.
const char16_t* GetDiscTypeName(int32_t type);
