#include "project/ProjectHooks.h"

#include "project/clips/FileClip.h"

void RegisterProjectHooks() { RegisterFileClipRecordWriter(); }
