#include "project/ProjectHooks.h"

#include "project/ModelLoadServices.h"
#include "project/clips/FileClip.h"

void RegisterProjectHooks() {
  RegisterFileClipRecordWriter();
  // The readers make every clip kind of the model until the main window
  // registers its fuller services.
  static LModelLoadServices loadServices;
  SetProjectLoadServices(&loadServices);
}
