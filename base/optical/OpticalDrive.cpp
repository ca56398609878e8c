/*
 * Runs SCSI commands for one optical drive on a worker thread, and derives disc types and drive
 * root paths for callers. The caller fills the shared `command` block, Start hands it over through
 * pending_, WorkerLoop executes it, and the event tells Wait that it ended. The mutex guards
 * pending_ and stopping_ but not the block, so the caller must leave the block alone from Start
 * until Join returns. SendCommand wraps that whole sequence, and the feature, profile and scan
 * functions all go through it.
 */
#include "base/optical/OpticalDrive.h"

#include <cstring>

#include "platform/Event.h"
#include "platform/Utf8Codec.h"

namespace {

constexpr uint8_t kSynchronizeCache[10] = {0x35, 0x02};

// The disc types of the MMC profiles a drive reports as current.
int32_t DiscTypeOfProfile(uint16_t profile) {
  // The result doubles as the index into the names of GetDiscTypeName, so both must change
  // together: profile 0x2B gives 7, which is "DVD+R DL" there.
  switch (profile) {
    case 0x08: return 2;   // CD-ROM (or a burnt CD-R)
    case 0x09: return 0;   // CD-R
    case 0x0A: return 1;   // CD-RW
    case 0x10: return 11;  // DVD-ROM
    case 0x11: return 3;   // DVD-R
    case 0x12: return 10;  // DVD-RAM
    case 0x13:
    case 0x14: return 4;   // DVD-RW
    case 0x15:
    case 0x16: return 5;   // DVD-R DL
    case 0x1A: return 8;   // DVD+RW
    case 0x1B: return 6;   // DVD+R
    case 0x2A: return 9;   // DVD+RW DL
    case 0x2B: return 7;   // DVD+R DL
    case 0x40: return 15;  // BD-ROM
    case 0x41:
    case 0x42: return 16;  // BD-R
    case 0x43: return 17;  // BD-RE
    case 0x50: return 12;  // HD DVD-ROM
    case 0x51: return 13;  // HD DVD-R
    case 0x52: return 14;  // HD DVD-RAM
    default: return kDiscTypeNone;
  }
}

bool RootUtf8(int32_t index, char* out, size_t capacity) {
  return index >= 0 && GetOpticalDriveSet()->Root(index, out, capacity);
}

}  // namespace

// Created signalled, so an idle drive already counts as ended.
LOpticalDrive::LOpticalDrive() : event(PlatformCreateEvent(true, true)) {}

LOpticalDrive::~LOpticalDrive() {
  // The worker may still set the event until Close has joined it, so the handle is closed last.
  Close();
  PlatformCloseHandle(event);
}

int32_t LOpticalDrive::Open(LProgressSink* sink, int32_t index) {
  Close();
  if (sink && sink->IsCancelled()) return 1;
  if (!event) return 2;
  device_ = GetOpticalDriveSet()->Open(index);
  if (!device_) return 2;
  stopping_ = false;
  worker_ = std::thread([this] { WorkerLoop(); });
  return 0;
}

void LOpticalDrive::Close() {
  if (device_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Execute runs with the mutex released, which lets this abort reach a command in flight.
      if (pending_) device_->Abort();
      stopping_ = true;
    }
    wake_.notify_all();
  }
  // The worker calls through device_, so it must be gone before the delete.
  if (worker_.joinable()) worker_.join();
  pending_ = false;
  delete device_;
  device_ = nullptr;
}

void LOpticalDrive::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stopping_; });
    // Tested before stopping_, so a command already handed over still ends and sets its event
    // before the thread leaves.
    if (pending_) {
      lock.unlock();
      device_->Execute(&command);
      lock.lock();
      pending_ = false;
      // The block is complete before the event says so.
      PlatformSetEvent(event);
      wake_.notify_all();
    } else if (stopping_) {
      return;
    }
  }
}

void LOpticalDrive::Join() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return !pending_; });
}

void LOpticalDrive::Start() {
  Join();
  // Must follow Join: the worker sets the event while it holds the mutex, so no late signal of the
  // previous command can make the new one look finished.
  PlatformResetEvent(event);
  if (!device_) {
    // There is no worker to answer without a device, so the block gets its error here and the
    // event is set, or Wait would run to its time-out.
    command.SetNotReady(4, 1);
    PlatformSetEvent(event);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = true;
  }
  wake_.notify_all();
}

LWaitResult LOpticalDrive::Wait(LProgressSink* sink, uint32_t ms) {
  if (!sink) return PlatformWaitForHandle(event, ms) == kPlatformWaitObject0 ? LWaitResult::kSignalled : LWaitResult::kTimedOut;
  return sink->WaitForHandle(event, ms);
}

void LOpticalDrive::Abandon(LProgressSink* sink, LWaitResult why) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (device_ && pending_) device_->Abort();
  }
  Join();
  PlatformSetEvent(event);
  // Recorded only after Join, because until then Execute may still write to the block. A cancelled
  // command keeps what Execute left in it.
  if (why == LWaitResult::kTimedOut) command.SetNotReady(4, 0);
  LScsiCommand kept = command;
  // The flush asks the drive to drop what it was doing; its own answer does
  // not change the result of the command that failed.
  command = LScsiCommand{};
  memcpy(command.cdb, kSynchronizeCache, sizeof(kSynchronizeCache));
  command.cdbLength = CdbLength(10);
  command.direction = kScsiDataOut;
  command.timeoutSeconds = commandTimeout ? commandTimeout : 1800;
  Start();
  // The sink is not asked here, so a cancel cannot cut the flush short; after 60 seconds it is
  // aborted instead.
  if (PlatformWaitForHandle(event, 60000) != kPlatformWaitObject0) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (device_ && pending_) device_->Abort();
  }
  Join();
  PlatformSetEvent(event);
  command = kept;
  (void)sink;
}

int32_t LOpticalDrive::SendCommand(LProgressSink* sink, const uint8_t* cdb, uint8_t cdbLength, uint8_t* data,
                                   uint32_t dataLength, uint32_t timeoutMs, uint8_t direction) {
  if (!device_) return 2;
  // A fresh block keeps sense data of an earlier command out of this one's result.
  command = LScsiCommand{};
  memcpy(command.cdb, cdb, cdbLength > 16 ? 16 : cdbLength);
  command.cdbLength = CdbLength(cdbLength);
  command.direction = direction;
  command.data = data;
  command.dataLength = dataLength;
  // Rounded up to whole seconds: 10000 ms gives 10, 10001 ms gives 11.
  command.timeoutSeconds = (timeoutMs + 999) / 1000;
  Start();
  LWaitResult waited = Wait(sink, timeoutMs);
  if (waited != LWaitResult::kSignalled) {
    // The worker must have let go before this returns, since `data` may be a local buffer of the
    // caller, as in HasFeature.
    Abandon(sink, waited);
    return waited == LWaitResult::kCancelled ? 1 : 2;
  }
  Join();
  if (command.status == 0 || command.senseKey <= 1) return 0;
  return 2;
}

bool LOpticalDrive::HasFeature(LProgressSink* sink, uint16_t feature) {
  // The feature number goes in high byte first, and 16 is the size of `reply`: an 8-byte header
  // and the start of the first descriptor.
  uint8_t cdb[10] = {0x46, 0x02, static_cast<uint8_t>(feature >> 8), static_cast<uint8_t>(feature), 0, 0, 0, 0, 16, 0};
  uint8_t reply[16] = {};
  if (SendCommand(sink, cdb, 10, reply, sizeof(reply), 10000, kScsiDataIn) != 0) return false;
  uint32_t length = static_cast<uint32_t>(reply[0]) << 24 | reply[1] << 16 | reply[2] << 8 | reply[3];
  // The length counts the bytes after itself: 4 more header bytes, then the
  // descriptors.
  return length > 4 && static_cast<uint16_t>(reply[8] << 8 | reply[9]) == feature;
}

int32_t LOpticalDrive::CurrentDiscType(LProgressSink* sink) {
  uint8_t cdb[10] = {0x46, 0x00, 0, 0, 0, 0, 0, 0, 8, 0};
  uint8_t reply[8] = {};
  // A cancel or a failed command looks the same as an empty drive here, which is why
  // ScanOpticalDrives asks the sink again at its end.
  if (SendCommand(sink, cdb, 10, reply, sizeof(reply), 10000, kScsiDataIn) != 0) return kDiscTypeNone;
  return DiscTypeOfProfile(static_cast<uint16_t>(reply[6] << 8 | reply[7]));
}

int32_t ScanOpticalDrives(LProgressSink* sink, LOpticalDriveList* list) {
  list->count = 0;
  if (sink) {
    sink->SetText(u"Scanning Available Drives", 0);
    sink->SetText(u"Please Wait...", 1);
  }
  int32_t count = GetOpticalDriveSet()->Count();
  for (int32_t i = 0; i < count && list->count < LOpticalDriveList::kMaxDrives; ++i) {
    if (sink && sink->IsCancelled()) return 1;
    LOpticalDriveInfo& info = list->drives[list->count];
    // A drive without a usable root leaves its slot to the next one, so a position in the list can
    // differ from the drive's index.
    if (!GetOpticalDriveRoot(i, info.name)) continue;
    LOpticalDrive drive;
    info.discType = drive.Open(sink, i) == 0 ? drive.CurrentDiscType(sink) : kDiscTypeNone;
    ++list->count;
  }
  return sink && sink->IsCancelled() ? 1 : 0;
}

uint8_t GetOpticalDriveIndex(const char16_t* path) {
  char narrow[4096];
  size_t n = 0;
  while (path[n]) ++n;
  LCodecResult converted = Utf16ToUtf8(path, n, narrow, sizeof(narrow) - 1);
  if (!converted.complete) return kNoOpticalDrive;
  narrow[converted.written] = 0;
  int32_t count = GetOpticalDriveSet()->Count();
  // The bound keeps a real index from ever being returned as kNoOpticalDrive.
  for (int32_t i = 0; i < count && i < kNoOpticalDrive; ++i) {
    char root[4096];
    if (!RootUtf8(i, root, sizeof(root))) continue;
    // Closing slashes are dropped before comparing: root "/media/cd/" gives r = 9, so
    // "/media/cd/x" matches and "/media/cd2" does not.
    size_t r = strlen(root);
    while (r > 1 && root[r - 1] == '/') --r;
    // The root itself or a path inside it, never a sibling that only shares
    // the start of its name.
    if (strncmp(narrow, root, r) == 0 && (narrow[r] == 0 || narrow[r] == '/')) return static_cast<uint8_t>(i);
  }
  return kNoOpticalDrive;
}

bool GetOpticalDriveRoot(int32_t index, char16_t* out) {
  out[0] = 0;
  char root[1024];
  // One byte is held back for the '/' that may be appended below.
  if (!RootUtf8(index, root, sizeof(root) - 1)) return false;
  size_t n = strlen(root);
  if (n == 0 || root[n - 1] != '/') {
    root[n++] = '/';
    root[n] = 0;
  }
  LCodecResult converted = Utf8ToUtf16(root, n, out, 259);
  if (!converted.complete) {
    out[0] = 0;
    return false;
  }
  out[converted.written] = 0;
  return true;
}

const char16_t* GetDiscTypeName(int32_t type) {
  static const char16_t* const kNames[] = {
      u"CD-R",       u"CD-RW",  u"CD-ROM or burnt CD-R", u"DVD-R",      u"DVD-RW",  u"DVD_R DL",
      u"DVD+R",      u"DVD+R DL", u"DVD+RW",             u"DVD_RW DL",  u"DVD-RAM", u"DVD-ROM",
      u"HD-DVD-ROM", u"HD-DVD-R", u"HD-DVD-RAM",         u"BD-ROM",     u"BD-R",    u"BD-RE",
      u"Image File", u"No Disc"};
  // Code 18, the image file, comes from no profile; 19 is kDiscTypeNone.
  return type >= 0 && type <= 19 ? kNames[type] : u"";
}
