/*
 * Turns a component name into the full path of a file that exists, by comparing it with fixed
 * tables and joining the matching file name to a folder. FindStoredComponent directs the name: the
 * FFmpeg component goes to FindComponentLibrary, other names first to the single libraries and
 * then to the helper programs. Libraries are tried in the system folders in table order, helpers
 * in one program folder that can be replaced under a lock. InstallComponentStore registers the two
 * service callbacks, which add FindProgramComponent as a second source.
 */
#include "media/components/ComponentStore.h"

#include <mutex>

#include "base/system/Components.h"
#include "base/text/Strings.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/ProgramSearch.h"
#include "platform/SelfProcess.h"

namespace {

struct LStoredLibrary {
  const char16_t* library;
  const char16_t* soname;
};

// FFmpeg 5.1 as Debian 12 ships it.
constexpr LStoredLibrary kFfmpegLibraries[] = {
    {u"avutil", u"libavutil.so.57"},         {u"swscale", u"libswscale.so.6"},
    {u"swresample", u"libswresample.so.4"}, {u"avcodec", u"libavcodec.so.59"},
    {u"avformat", u"libavformat.so.59"},    {u"avfilter", u"libavfilter.so.8"},
};
constexpr const char16_t* kFfmpegComponent = u"ffmpeg23x64";

// Components that are one Debian library each.
constexpr LStoredLibrary kSingleLibraryComponents[] = {
    {u"turbojpegx64", u"libturbojpeg.so.0"},
};
constexpr const char16_t* kFfmpegComponentFile = u"avcodec";

// The decoder and encoder programs built with this program.
constexpr const char16_t* kHelperPrograms[] = {u"aacdec3", u"a52dec3", u"amrdec2", u"x264enc7x64", u"x265enc3x64",
                                               u"aacenc3", u"mp3el2", u"amrenc2",
                                               // The audio opener's decoder components: names of "audiodec".
                                               u"oggdec", u"aacdec7", u"alacconvert", u"speexdec", u"opusdecoder",
                                               u"mpcdec", u"actdec", u"wavpackdec", u"amrdec", u"shndec", u"mac",
                                               u"qcpdec"};

// Debian's library folders: the multiarch folder of this build first.
constexpr const char16_t* kLibraryFolders[] = {
#if defined(__x86_64__)
    u"/usr/lib/x86_64-linux-gnu/", u"/lib/x86_64-linux-gnu/",
#elif defined(__aarch64__)
    u"/usr/lib/aarch64-linux-gnu/", u"/lib/aarch64-linux-gnu/",
#elif defined(__i386__)
    u"/usr/lib/i386-linux-gnu/", u"/lib/i386-linux-gnu/",
#endif
    u"/usr/lib/", u"/lib/",
};

// Guards g_programFolder, which SetComponentProgramFolder may rewrite while another thread is
// looking up a helper.
std::mutex g_folderLock;
char16_t g_programFolder[kMaxPath] = {};  // empty: the executable's folder

bool IsFile(const char16_t* path) {
  LFileInfo info;
  return PlatformGetFileInfoFollow(path, &info) && info.kind == kFileKindFile;
}

// folder + name into path (kMaxPath); false when it does not fit.
bool JoinPath(const char16_t* folder, const char16_t* name, char16_t* path) {
  // The total must stay below kMaxPath because the terminating zero needs a place too: "/usr/lib/"
  // (9) and "libavutil.so.57" (15) make 24 characters and need an array of 25. A separator is
  // counted only when the folder lacks its final slash; an empty folder gets none.
  uint64_t folderLength = StrLenW(folder);
  bool separator = folderLength > 0 && folder[folderLength - 1] != u'/';
  if (folderLength + (separator ? 1 : 0) + StrLenW(name) >= static_cast<uint64_t>(kMaxPath)) {
    path[0] = 0;
    return false;
  }
  LFixedStringW out(path, kMaxPath);
  out.Append(folder);
  if (separator) out.AppendChar(u'/');
  out.Append(name);
  out.Terminate();
  return true;
}

// A folder that was set is returned as it stands, with or without a final slash, since JoinPath
// adds a missing one. Otherwise the executable's path is cut just after its last slash, so
// "/opt/app/player" gives "/opt/app/". A path without a slash leaves nothing and counts as
// failure.
bool ProgramFolder(char16_t* folder) {
  {
    std::lock_guard<std::mutex> hold(g_folderLock);
    if (g_programFolder[0]) {
      CopyMaxPathW(folder, g_programFolder);
      return true;
    }
  }
  if (!PlatformGetExecutablePath(folder, kMaxPath)) return false;
  uint64_t cut = StrLenW(folder);
  while (cut > 0 && folder[cut - 1] != u'/') --cut;
  folder[cut] = 0;
  return cut > 0;
}

// Only names listed in kHelperPrograms are joined to the folder. On false, path may be untouched
// or hold the name of a missing program; FindStoredComponent empties it.
bool FindHelperProgram(const char16_t* name, char16_t* path) {
  for (const char16_t* program : kHelperPrograms) {
    if (StrCompareW(program, name) != 0) continue;
    char16_t folder[kMaxPath];
    if (!ProgramFolder(folder)) return false;
    return JoinPath(folder, program, path) && PlatformIsExecutableFile(path);
  }
  return false;
}

// The second source is also asked when the store knows the name but its file is missing.
bool StoreFind(const char16_t* name, char16_t* path) {
  return FindStoredComponent(name, path) || FindProgramComponent(name, path);
}

// Nothing is downloaded: a component is there or it is not.
bool StoreEnsure(LProgressSink*, const char16_t* name, const char16_t*, char16_t* path) { return StoreFind(name, path); }

constexpr LComponentService kStoreService = {StoreFind, StoreEnsure};

// The first folder holding the file wins, so a multiarch copy is taken before one in "/usr/lib/".
// A failed try leaves its joined text in path, hence the clearing at the end.
bool FindSingleLibrary(const char16_t* component, char16_t* path) {
  for (const LStoredLibrary& entry : kSingleLibraryComponents) {
    if (StrCompareW(entry.library, component) != 0) continue;
    for (const char16_t* folder : kLibraryFolders) {
      if (JoinPath(folder, entry.soname, path) && IsFile(path)) return true;
    }
    break;
  }
  path[0] = 0;
  return false;
}

}  // namespace

// Both names must match exactly, including case. For "avcodec" the files tried are
// "libavcodec.so.59" in each library folder in turn.
bool FindComponentLibrary(const char16_t* component, const char16_t* library, char16_t* path) {
  if (!path) return false;
  path[0] = 0;
  if (!component || !library || StrCompareW(component, kFfmpegComponent) != 0) return false;
  for (const LStoredLibrary& entry : kFfmpegLibraries) {
    if (StrCompareW(entry.library, library) != 0) continue;
    for (const char16_t* folder : kLibraryFolders) {
      if (JoinPath(folder, entry.soname, path) && IsFile(path)) return true;
    }
    break;
  }
  path[0] = 0;
  return false;
}

bool FindComponentLibraryNative(const char16_t* component, const char16_t* library, char* path, size_t n) {
  if (!path || n == 0) return false;
  path[0] = 0;
  char16_t wide[kMaxPath];
  if (!FindComponentLibrary(component, library, wide)) return false;
  LNativePath native(wide);
  // A length equal to n is refused because the zero would not fit; the loop below runs through
  // index length() to copy that zero as well.
  if (!native.ok() || native.length() >= n) return false;
  for (size_t i = 0; i <= native.length(); ++i) path[i] = native.c_str()[i];
  return true;
}

bool FindStoredComponent(const char16_t* name, char16_t* path) {
  if (!path) return false;
  path[0] = 0;
  if (!name) return false;
  bool found = StrCompareW(name, kFfmpegComponent) == 0 ? FindComponentLibrary(name, kFfmpegComponentFile, path)
                                                         : FindSingleLibrary(name, path) || FindHelperProgram(name, path);
  // The helper look-up can fail with text left in path, so the promise of an empty result is kept
  // here.
  if (!found) path[0] = 0;
  return found;
}

void SetComponentProgramFolder(const char16_t* folder) {
  std::lock_guard<std::mutex> hold(g_folderLock);
  if (folder) {
    CopyMaxPathW(g_programFolder, folder);
  } else {
    g_programFolder[0] = 0;
  }
}

// The service is handed over by address; kStoreService has static storage, so the pointer outlives
// this call.
void InstallComponentStore() { SetComponentService(&kStoreService); }
