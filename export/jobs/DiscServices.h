// What the disc burn loops need of the disc authoring and burning code: the
// burner settings, the drive list with each drive's disc, the authoring job
// of a video disc, and burning a data disc. The disc code registers its
// services; tests register doubles.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

class LProgressSink;
class LExportPrompts;

// Media codes a drive reports.
enum : int32_t {
  kMediaCdR = 0, kMediaCdRw = 1, kMediaCdRom = 2, kMediaDvdMinusR = 3, kMediaDvdMinusRw = 4,
  kMediaDvdPlusRw = 8, kMediaDvdRam = 10, kMediaBdR = 16, kMediaBdRe = 17, kMediaImageFile = 18, kMediaNoDisc = 19,
};
// Disc kinds.
enum : int32_t {
  kDiscVideoDvd = 1, kDiscVideoBluray = 2, kDiscDataCd = 3, kDiscDataDvd = 7, kDiscDataHdDvd = 12,
  kDiscDataBluray = 16,
};
// The burner index that means "write a disc image file".
inline constexpr int32_t kDiscImageDrive = 255;

struct LBurnerSettings {
  int32_t drive = 0;
  int32_t copies = 1;
};

struct LDriveState {
  int32_t mediaCode = kMediaNoDisc;
  bool blank = false;
  uint64_t freeSectors = 0;  // 2048 bytes each
};

// One video disc being authored and burned.
class LDiscAuthoringJob {
 public:
  virtual ~LDiscAuthoringJob() = default;
  virtual void SetImagePath(const char16_t* path) = 0;
  virtual void AddTitle(const char16_t* title, const LFrameSourcePtr& video, const LAudioSourceRef& audio) = 0;
  // 0 done, 1 cancelled, 2 failed (ErrorIndex says why).
  virtual int32_t Author(LProgressSink& progress) = 0;
  virtual int32_t Burn(LProgressSink& progress) = 0;
  virtual int32_t ErrorIndex() const = 0;
};

// A data disc of one file.
struct LDataDiscRequest {
  int32_t kind;
  const char16_t* volumeName;
  const char16_t* filePath;
  uint64_t fileSize;
  int64_t fileTimeUtc;     // seconds since 1970
  int32_t drive;           // kDiscImageDrive: write imagePath
  const char16_t* imagePath;
};

class LDiscServices {
 public:
  // Fills the settings in a "Getting Disk Information..." progress window
  // (the drive is preset from the destination); 0 done.
  virtual int32_t ReadBurnerSettings(LExportPrompts& prompts, LBurnerSettings* settings) = 0;
  // Lists the drives in a "Locating Burners" progress window; false when
  // that failed.
  virtual bool ListDrives(LExportPrompts& prompts) = 0;
  // The disc in a listed drive; false for an unknown drive.
  virtual bool GetDrive(int32_t drive, LDriveState* state) = 0;
  virtual LDiscAuthoringJob* CreateAuthoringJob(int32_t kind, const char16_t* tempFolder, const char16_t* volumeName,
                                                const char16_t* settingsSection) = 0;
  // Burns (or writes the image of) a data disc: 0, 1, 2 with *errorIndex.
  virtual int32_t BurnDataDisc(LProgressSink& progress, const LDataDiscRequest& request, int32_t* errorIndex) = 0;

 protected:
  ~LDiscServices() = default;
};

void SetDiscServices(LDiscServices* services);
LDiscServices* GetDiscServices();

// "CD-R" ... "No Disc"; empty above 19.
const char16_t* DiscMediaName(int32_t mediaCode);
// The burner's error text of an index; "Unknown error" above 48.
const char16_t* BurnerErrorText(int32_t index);
