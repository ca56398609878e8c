/*
 * Hands paths to the platform's file manager, and for cloud files writes a progress text and a
 * result code without any transfer; the sink is used unconditionally, so it must not be null.
 */
#include "base/system/ShellActions.h"

#include "base/text/Format.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "platform/FileManager.h"

void RevealInExplorer(const char16_t* path) { PlatformShowInFileManager(path); }

void ExploreFolderFallback(const char16_t*) {}

void HydrateCloudFile(int32_t* result, LProgressSink* sink, const char16_t* path) {
  sink->SetIndeterminate();
  char16_t name[kMaxPath];
  GetFileNamePart(name, path);
  sink->SetTextFormat(u"Sync Download %s", FormatArgs(static_cast<const char16_t*>(name)).data());
  sink->SetText(u"Please wait...", 1);
  *result = sink->IsCancelled() ? 1 : 2;
}
