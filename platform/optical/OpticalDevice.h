// Optical drives at the device level: one SCSI/MMC command sent through the
// kernel's pass-through and the drive's answer, and the list of the
// machine's CD/DVD drives. A simulated drive set stands in for tests
// (platform/testing/SimulatedOpticalDrive.h).
#pragma once

#include <cstddef>
#include <cstdint>

enum LScsiDirection : uint8_t {
  kScsiNoData = 0,
  kScsiDataIn = 1,
  kScsiDataOut = 2,
};

// The status byte of a command that ended with sense data.
inline constexpr uint8_t kScsiCheckCondition = 2;

// One command and, once it ran, the drive's answer.
struct LScsiCommand {
  uint8_t cdb[16] = {};
  uint8_t cdbLength = 0;
  uint8_t direction = kScsiNoData;
  uint8_t* data = nullptr;
  uint32_t dataLength = 0;
  uint32_t timeoutSeconds = 10;
  // The answer: the status byte and the sense key, ASC and ASCQ.
  uint8_t status = 0;
  uint8_t senseKey = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;

  // Records "not ready" (sense key 2) with that ASC and ASCQ.
  void SetNotReady(uint8_t code, uint8_t qualifier) {
    status = kScsiCheckCondition;
    senseKey = 2;
    asc = code;
    ascq = qualifier;
  }
};

// One opened drive.
class LOpticalDevice {
 public:
  virtual ~LOpticalDevice() = default;
  // Runs one command to its end on the calling thread and fills its answer.
  // A command that cannot be sent at all answers "not ready" (2/04/01).
  virtual void Execute(LScsiCommand* command) = 0;
  // Asks a command running on another thread to end now (it then answers
  // "not ready"). The kernel's pass-through cannot break off a command, so
  // there the command runs on to its own time limit.
  virtual void Abort() {}
};

// The machine's optical drives, in a fixed order.
class LOpticalDriveSet {
 public:
  virtual ~LOpticalDriveSet() = default;
  virtual int32_t Count() = 0;
  // The drive's root as UTF-8: the folder its disc is mounted on, else its
  // device path. False for an index out of range or a short buffer.
  virtual bool Root(int32_t index, char* out, size_t capacity) = 0;
  // A new opened device (the caller deletes it), or null.
  virtual LOpticalDevice* Open(int32_t index) = 0;
};

// The drive set in use: the system's (/dev/sr0 to /dev/sr15 over SG_IO)
// unless another is installed. Null restores the system's.
void SetOpticalDriveSet(LOpticalDriveSet* set);
LOpticalDriveSet* GetOpticalDriveSet();
