// The roduvido executable: the arguments become UTF-16 and the process entry
// of the application takes over (it picks the role and runs it).
#include <new>

#include "app/ProcessEntry.h"
#include "base/containers/CheckedAlloc.h"
#include "base/system/CommandLineArgs.h"
#include "base/text/Strings.h"
#include "main/ProgramServices.h"
#include "main/VdFilterServices.h"

int main(int argc, char** argv) {
  RegisterProgramServices();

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
  const int result = RunProcessEntry();
  // The modules the user added stay listed for the next start.
  SaveVdFilterModuleList();
  return result;
}
