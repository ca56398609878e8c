/*
 * Holds the registered disc services and turns media codes and burner error indexes into texts.
 * The burn loops fetch the services through the getter, which gives null until something is
 * registered, and they treat that as a drive that could not be initialized. The pointer is shared
 * by the whole program and has no lock around it.
 */
#include "export/jobs/DiscServices.h"

#include "base/optical/OpticalDrive.h"

namespace {

// Not owned: the interface's destructor is protected, so nothing can delete the services through
// this pointer. The registered object must live as long as it may be fetched.
LDiscServices* gDiscServices = nullptr;

}  // namespace

// Replaces the earlier registration without freeing it; null takes the services away.
void SetDiscServices(LDiscServices* services) { gDiscServices = services; }
LDiscServices* GetDiscServices() { return gDiscServices; }

const char16_t* DiscMediaName(int32_t code) { return GetDiscTypeName(code); }

// The position in the table is the error index, so entries must keep their order: the burn loops
// pass 37 for a failed temporary folder, 40 for DVD and 48 for Blu-ray authoring. The texts are
// static and must not be freed.
const char16_t* BurnerErrorText(int32_t index) {
  static const char16_t* const kTexts[] = {
      u"No errors",
      u"User canceled the burn",
      u"The inserted disc is not empty",
      u"Unsupported format of DVD disc",
      u"Can not read format of DVD disc",
      u"Create ISO image failed",
      u"Unable to create file structure in ISO image",
      u"Unable to find next writable address on DVD-RW",
      u"Unable to set write speed",
      u"Could not append to the existing session",
      u"Could not start new session",
      u"Create UDF image failed",
      u"Device not ready",
      u"Could not reserve track space",
      u"There appears to be no disc in the drive, please insert one and try again",
      u"The selected drive does not exist or is not responding.",
      u"The selected drive cannot write or record CDs",
      u"The selected drive cannot write or record DVDs",
      u"The selected drive cannot write or record HD DVDs",
      u"The selected drive cannot write or record Blu-rays",
      u"The loaded disc is not a DVD",
      u"The loaded disc is not a CD",
      u"The loaded disc is not a HD DVD",
      u"The loaded disc is not a Blu-ray",
      u"Disc needs erasing and the drive cannot erase discs",
      u"Error erasing the disc",
      u"Error converting audio files for burning",
      u"Too many tracks for the disc",
      u"Disc capacity has been exceeded",
      u"Disc in the drive is already burned",
      u"Verification of the burn failed",
      u"Error Reading from Disc",
      u"Error Writing to Disc",
      u"Set Write Mode Failed",
      u"Error with write address",
      u"Send Cue Sheet Failed",
      u"Cannot read essential part of the disc, probably the disc is not compatible with your drive",
      u"Not enough free harddrive space to do this action",
      u"Cannot create an ISO image because the loaded disc is not a data disc",
      u"Drive is busy, please wait and try again",
      u"DVD Authoring failed, please check the video files and available free space",
      u"File to be written to disc is not found - check the file is present and on an available drive",
      u"Disc in the drive is unreadable",
      u"The disc drive does not support MMC commands, which the Roduvido burning engine needs",
      u"Drive not ready",
      u"Session at Once burning FAILED to customize the track pause and/or write CD-TEXT, it may be your drive does "
      u"not support this. The disc was still burned successfully and can be played.",
      u"Unknown SCSI access error",
      u"Cannot burn track with more than two audio channels.",
      u"Blu-ray authoring failed, please check the video files and free space",
  };
  // The bound is the table's last index and has to move when a text is added. Negative indexes
  // such as -1 also give the unknown text.
  return index >= 0 && index <= 48 ? kTexts[index] : u"Unknown error";
}
