/*
 * Finds tape devices by name in a process-wide table and turns their packed timecode into
 * milliseconds. Open borrows the registered device and keeps one pointer to it for each part it
 * offers, null for the others. It also reads the input signal once, and that fixes the frame rate
 * for later timecode reads.
 */
#include "media/tape/TapeTransport.h"

#include <map>
#include <mutex>
#include <string>

namespace {

// Built on first use, so a device can be registered even while other static objects are still
// being constructed.
std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::u16string, LTapeDevice*>& Table() {
  static std::map<std::u16string, LTapeDevice*> table;
  return table;
}

// A two-digit BCD byte; -1 when either digit is above 9.
int32_t Bcd(uint32_t byte) {
  // 0x59 gives 5 and 9, so 59; 0x5A has a units digit of 10 and gives -1.
  const uint32_t tens = byte >> 4 & 0xF, units = byte & 0xF;
  if (tens > 9 || units > 9) return -1;
  return static_cast<int32_t>(tens * 10 + units);
}

}  // namespace

void RegisterTapeDevice(const char16_t* friendlyName, LTapeDevice* device) {
  if (!friendlyName) return;
  std::lock_guard<std::mutex> hold(TableLock());
  if (device)
    Table()[friendlyName] = device;
  else
    Table().erase(friendlyName);
}

bool TimecodeToMilliseconds(uint32_t frames, bool pal, int64_t* milliseconds) {
  const int32_t hours = Bcd(frames >> 24 & 0xFF), minutes = Bcd(frames >> 16 & 0xFF), seconds = Bcd(frames >> 8 & 0xFF);
  if (hours < 0 || minutes < 0 || seconds < 0) return false;
  int64_t ms = hours * int64_t{3600000} + minutes * int64_t{60000} + seconds * int64_t{1000};
  // The top bit is left out of the test, so 0xFF counts as "no frames" as well as 0x7F.
  if ((frames & 0x7F) != 0x7F) {
    const int32_t count = Bcd(frames & 0xFF);
    if (count < 0) return false;
    // At 30 frames, count 2 gives (4000 + 30) / 60 = 67 ms; at 25, count 12 gives 480 ms.
    const int32_t fps = pal ? 25 : 30;
    // floor(count / fps * 1000 + 0.5) in integers.
    ms += (count * int64_t{2000} + fps) / (2 * fps);
  }
  *milliseconds = ms;
  return true;
}

bool LTapeTransport::Open(const char16_t* friendlyName) {
  Close();
  if (!friendlyName) return false;
  LTapeDevice* found = nullptr;
  {
    std::lock_guard<std::mutex> hold(TableLock());
    auto it = Table().find(friendlyName);
    if (it == Table().end()) return false;
    found = it->second;
  }
  transport = found->HasTransport() ? found : nullptr;
  device = found->HasExtDevice() ? found : nullptr;
  timecodeReader = found->HasTimecodeReader() ? found : nullptr;
  int32_t signal = 0;
  // When the signal cannot be read, pal keeps the false that Close set, and timecodes count 30
  // frames a second.
  if (transport && transport->GetTransportBasicParameter(kTransportInputSignal, &signal))
    pal = signal == kTransportSignal625_50 || signal == kTransportSignal625_50Sdl;
  return true;
}

bool LTapeTransport::GetTimecodeMs(int64_t* milliseconds) {
  if (!timecodeReader || !milliseconds) return false;
  uint32_t frames = 0;
  if (!timecodeReader->GetTimecode(kTimecodeReadFlags, &frames)) return false;
  return TimecodeToMilliseconds(frames, pal, milliseconds);
}

void LTapeTransport::Close() {
  transport = device = timecodeReader = nullptr;
  pal = false;
}
