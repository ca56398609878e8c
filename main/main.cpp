// The roduvido executable: the arguments become UTF-16 and the process entry
// of the application takes over (it picks the role and runs it).
#include <new>

#include "app/LogFile.h"
#include "app/ProcessEntry.h"
#include "app/ProgramEntryHooks.h"
#include "app/diagnostics/CrashHandling.h"
#include "app/diagnostics/DiagnosticServices.h"
#include "base/CommandLineArgs.h"
#include "base/CheckedAlloc.h"
#include "base/Processes.h"
#include "base/RegistryHelpers.h"
#include "base/Strings.h"
#include "effects/RegisterEffects.h"
#include "export/mux/BundleBackend.h"
#include "frame/FrameHooks.h"
#include "gpu/GpuHooks.h"
#include "main/EffectServices.h"
#include "main/MediaServices.h"
#include "project/ProjectHooks.h"
#include "render/RegisterRenderHooks.h"
#include "render/audio/AudioCacheWiring.h"
#include "render/audio/ProgramAudioServices.h"

int main(int argc, char** argv) {
  // Before anything else: a crash from here on is reported.
  InstallCrashHandling();
  InitLogFile();
  // Lower folders reach these services through hooks registered here.
  RegisterFrameHooks();
  RegisterGpuHooks();
  SetStartProcessFunction(StartProgramNamed);
  RegisterEffects();
  RegisterEffectServices();
  RegisterMediaServices();
  InstallExportBundleBackend();
  RegisterProgramEntryHooks();
  RegisterDiagnosticServices();
  RegisterProjectHooks();
  RegisterRenderHooks();
  RegisterAudioCacheServices();
  RegisterProgramAudioServices();

  auto* wide = static_cast<LStringW*>(CheckedMalloc(sizeof(LStringW) * (argc > 0 ? argc : 1)));
  auto** pointers = static_cast<const char16_t**>(CheckedMalloc(sizeof(char16_t*) * (argc > 0 ? argc : 1)));
  if (!wide || !pointers) return 1;
  for (int i = 0; i < argc; ++i) {
    new (&wide[i]) LStringW();
    wide[i].SetUtf8(argv[i]);
    pointers[i] = wide[i].c_str();
  }
  bool cached = SetProcessArguments(argc, pointers);
  for (int i = 0; i < argc; ++i) wide[i].~LStringW();
  CheckedFree(pointers);
  CheckedFree(wide);
  if (!cached) return 1;
  return RunProcessEntry();
}
