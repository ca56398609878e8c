// The step after an export to an upload destination: the local file goes
// to its service, and the service's answer (the new video's id, the file's
// link) comes back in the request.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "export/jobs/ExportDestination.h"

class LProgressSink;

struct LUploadRequest {
  const LExportDestination* destination = nullptr;
  uint8_t flag = 0;
  LStringW result;  // the service's answer on success
};

// 0 uploaded or nothing to upload, 1 cancelled, 2 (or the client's code)
// failed. Types 8, 17, 14 and above 18 fail without a message.
int32_t UploadExportedFile(LProgressSink& progress, LUploadRequest& request);

// The remote path of a cloud destination: Dropbox the name as it stands,
// Google Drive "Roduvido/<name>", OneDrive "/Roduvido/<name>", with every
// "\" turned into "/".
void CloudRemotePath(int32_t destination, const char16_t* name, LStringW* out);
