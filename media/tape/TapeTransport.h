// LTapeTransport: the tape transport of a capture device (a camcorder's
// deck) and its timecode in milliseconds, for the capture dialog's ruler.
// Devices come from a table of tape devices: the capture layer registers
// the ones it finds, tests register simulated ones.
#pragma once

#include <cstdint>

// What a tape device offers; a device lacking a part answers false for it.
class LTapeDevice {
 public:
  virtual ~LTapeDevice() = default;
  virtual bool HasTransport() = 0;
  virtual bool HasExtDevice() = 0;
  virtual bool HasTimecodeReader() = 0;
  // The transport's basic parameter (5036: the input signal); false when
  // the read fails.
  virtual bool GetTransportBasicParameter(int32_t parameter, int32_t* value) = 0;
  // The timecode sample's frames field, packed BCD 0xHHMMSSFF, read with the
  // flags word; false when the read fails.
  virtual bool GetTimecode(uint32_t flags, uint32_t* frames) = 0;
};

inline constexpr int32_t kTransportInputSignal = 5036;
inline constexpr int32_t kTransportSignal625_50 = 5040;  // the 25-frame kinds
inline constexpr int32_t kTransportSignal625_50Sdl = 5041;
inline constexpr uint32_t kTimecodeReadFlags = 4121;

// The device table, by friendly name (the device is borrowed and must
// outlive its entry). Registering a name again replaces it; null removes it.
void RegisterTapeDevice(const char16_t* friendlyName, LTapeDevice* device);

// The milliseconds of a packed BCD timecode: false when a digit is not a
// decimal one (the frames byte 0x7F, "no frames", aside).
bool TimecodeToMilliseconds(uint32_t frames, bool pal, int64_t* milliseconds);

class LTapeTransport {
 public:
  // Drops what it held and looks the device up: true when it exists,
  // whatever parts it offers.
  bool Open(const char16_t* friendlyName);
  // False without a timecode reader, when the read fails or the timecode
  // is not valid BCD.
  bool GetTimecodeMs(int64_t* milliseconds);
  void Close();

  LTapeDevice* transport = nullptr;
  LTapeDevice* device = nullptr;
  LTapeDevice* timecodeReader = nullptr;
  bool pal = false;
};
