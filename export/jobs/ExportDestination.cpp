/*
 * Maps a destination type to the path field it uses; the upload types share one field.
 */
#include "export/jobs/ExportDestination.h"

const char16_t* DestinationOutputPath(const LExportDestination& d) {
  switch (d.type) {
    case kDestFile: return d.filePath;
    case kDestPortable: return d.portablePath;
    case kDestImageSequence: return d.imageFolder;
    case kDestStereo: return d.stereoPath;
    case kDestSpherical: return d.sphericalPath;
    case kDestYouTube:
    case kDestFlickr:
    case kDestDropbox:
    case kDestGoogleDrive:
    case kDestUploadNoService:
    case kDestVimeo:
    case kDestOneDrive: return d.uploadPath;
    // Callers must expect null here, for instance for a disc destination.
    default: return nullptr;
  }
}
