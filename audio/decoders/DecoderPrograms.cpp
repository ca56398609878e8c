/*
 * Builds the command line of an external decoder, runs it as a child process and reduces the
 * outcome to 0, 1 or 2. DecodeWithProgramForOpener picks the routine by program name; a null name
 * means the plug-in table, keyed by the source's extension. Each route finds the component before
 * it builds the list, because the decoder's path is the first argument, and ends in RunTimed,
 * which hands the list to RunDecoderProgram. That loop watches the child and polls for a cancel or
 * an overrun. Routines that decode a temporary copy delete it once the run is over.
 */
#include "audio/decoders/DecoderPrograms.h"

#include "app/WebPages.h"
#include "audio/decoders/AudioExtensionTables.h"
#include "audio/files/AudioFileOpener.h"
#include "base/system/Components.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "base/files/TempFiles.h"
#include "base/text/TextCompare.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace {

// Stand-ins for the two paths in a row's argument list.
constexpr char16_t kIn[] = u"\x01in";
constexpr char16_t kOut[] = u"\x01out";

// A row may fill at most five of the six slots: BuildPluginCommand stops only at a null, which the
// unfilled slots hold. The ".flac" row already uses all five.
struct LPluginRow {
  const char16_t* extension;
  const char16_t* arguments[6];  // after the decoder's path, null-ended
  bool hasComponent = true;
};

// In search order; ".flac" has no component and so never runs.
constexpr LPluginRow kPluginRows[] = {
    {u".oga", {u"-o", kOut, kIn}},       {u".ogg", {u"-o", kOut, kIn}},
    {u".flac", {u"-d", u"-o", kOut, u"-F", kIn}, false},
    {u".aac", {kOut, kIn}},              {u".m4a", {kOut, kIn}},
    {u".m4b", {kOut, kIn}},              {u".m4r", {kOut, kIn}},
    {u".mp4", {kOut, kIn}},              {u".caf", {kIn, kOut}},
    {u".sd2", {kIn, kOut}},              {u".spx", {kIn, kOut}},
    {u".opus", {kIn, kOut}},             {u".mpc", {kIn, kOut}},
    {u".act", {kIn, kOut}},              {u".rcd", {kIn, kOut}},
    {u".rec", {kIn, kOut}},              {u".shn", {u"-x", kIn, kOut}},
    {u".ape", {kIn, kOut, u"-d"}},
};

// The decoders that take AAC-family sources read long paths badly.
bool IsAacFamily(const char16_t* extension) {
  for (const char16_t* e : {u".aac", u".m4a", u".m4b", u".m4r", u".mp4"})
    if (TextEquals(extension, e)) return true;
  return false;
}

// A path as an argument: one not beginning with "/" gets "./" in front, so
// that no name (such as "-o" or "|x") can read as an option or a command.
bool AddPath(LStrList* arguments, const char16_t* path) {
  // "-o.wav" becomes "./-o.wav", which still names the same file relative to the working
  // directory, while "/tmp/a.wav" goes through unchanged.
  if (path[0] == u'/') return arguments->Add(path) != nullptr;
  LStringW safe;
  safe.Assign(u"./");
  safe.Append(path);
  return arguments->Add(safe.c_str()) != nullptr;
}


// Finds the component, installing it when it is missing.
bool FindDecoder(LProgressSink* sink, const char16_t* component, char16_t* path) {
  // The install is tried only when the lookup fails; whichever succeeds has to fill path.
  return FindInstalledComponent(component, path) || EnsureComponentInstalled(sink, component, nullptr, path);
}

// A private copy in the temporary folder with the given extension.
bool MakeTempCopy(const char16_t* source, const char16_t* extension, char16_t* copy) {
  char16_t folder[kMaxPath];
  return GetTempFolder(folder) && MakeUniqueFileName(folder, copy, extension) &&
         PlatformCopyFile(source, copy, true);
}

// path with its extension replaced by ".wav" into out (260 characters).
void WithWavExtension(const char16_t* path, char16_t* out) {
  CopyMaxPathW(out, path);
  char16_t* dot = nullptr;
  // The last dot counts, and a separator forgets any dot before it, so a dot in a folder name is
  // not taken for an extension: "/tmp/a.b/voice" becomes "/tmp/a.b/voice.wav", not "/tmp/a.wav".
  for (char16_t* p = out; *p; ++p) {
    if (*p == u'.') dot = p;
    if (*p == u'/' || *p == u'\\') dot = nullptr;
  }
  uint64_t at = dot ? static_cast<uint64_t>(dot - out) : StrLenW(out);
  // With 260 characters the last usable start is 255: the four characters take 255 to 258 and the
  // NUL takes 259. A longer name loses its end rather than the extension.
  if (at + 4 >= kMaxPath) at = kMaxPath - 5;
  CopyMaxPathW(out + at, u".wav");
}

void ShowStatus(LProgressSink* sink, const char16_t* line0, const char16_t* source) {
  sink->SetText(line0, 0);
  char16_t name[kMaxPath];
  GetFileNamePart(name, source);
  sink->SetText(name, 1);
}

// The child reports no progress, so the bar runs without a value meanwhile. There is no early
// return between the two calls, so the bar is restored after a cancel or a failure too.
int32_t RunTimed(LProgressSink* sink, const LStrList& arguments) {
  sink->SetIndeterminate();
  int32_t result = RunDecoderProgram(sink, arguments, AudioDecodeTimeLimitMs());
  sink->SetDeterminate();
  return result;
}

// The decoder of component with the arguments after its path; 2 when it is
// missing or the arguments cannot be made.
int32_t RunComponent(LProgressSink* sink, const char16_t* component, const char16_t* const* before,
                     const char16_t* const* paths, const char16_t* after) {
  char16_t decoder[kMaxPath];
  if (!FindDecoder(sink, component, decoder)) return 2;
  LStrList arguments;
  if (!arguments.Add(decoder)) return 2;
  // before may be null, but paths must be a null-ended array. Only the paths go through AddPath;
  // flags have to keep their leading dash.
  for (const char16_t* const* a = before; a && *a; ++a)
    if (!arguments.Add(*a)) return 2;
  for (const char16_t* const* p = paths; *p; ++p)
    if (!AddPath(&arguments, *p)) return 2;
  if (after && !arguments.Add(after)) return 2;
  return RunTimed(sink, arguments);
}

// An empty component means that the extension has no row or its row has no component, as with
// ".flac"; a named one means that the decoder could not be found or installed. The two cases get
// different advice.
void ShowMissingPlugin(LProgressSink* sink, const char16_t* extension, const char16_t* component) {
  LStringW text;
  AppendFormatString(&text, u"Roduvido Video Editor could not locate a plugin for the file with extension \"%s\".",
                     FormatArgs(extension).data());
  if (component[0]) {
    text.Append(u"\r\n\r\nYou will need to download and install the plugin yourself from here: ");
    AppendFormatString(&text, kComponentDownloadPage, FormatArgs(component).data());
  } else {
    text.Append(u" No plugin appears to be available, therefore this format may be unsupported.");
    AppendFormatString(&text, u" The components we offer are listed at %s", FormatArgs(kComponentListPage).data());
  }
  text.Terminate();  // the formatter builds without the NUL
  sink->ShowError(text.c_str());
}

// RCA VOC and QCP: a temporary copy decoded beside itself.
int32_t DecodeCopy(LProgressSink* sink, const char16_t* line0, const char16_t* component, const char16_t* flag,
                   const char16_t* source, char16_t* output) {
  ShowStatus(sink, line0, source);
  char16_t decoder[kMaxPath];
  if (!FindDecoder(sink, component, decoder)) return 2;
  char16_t copy[kMaxPath];
  if (!MakeTempCopy(source, u".tmp", copy)) return 2;
  // The program is given no output path, so its result is looked for beside the copy:
  // "/tmp/a1.tmp" gives "/tmp/a1.wav". Output is set before the run and stays set if the run
  // fails.
  WithWavExtension(copy, output);
  LStrList arguments;
  // Stays 2 when an argument cannot be added, and the copy is still deleted below.
  int32_t result = 2;
  if (arguments.Add(decoder) && (!flag || arguments.Add(flag)) && AddPath(&arguments, copy))
    result = RunTimed(sink, arguments);
  PlatformDeleteFile(copy);
  return result;
}

}  // namespace

bool BuildPluginCommand(LProgressSink* sink, LStrList* arguments, const char16_t* source, const char16_t* output,
                        char16_t* component) {
  component[0] = 0;
  char16_t extension[kMaxPath];
  GetLowerFileExtension(extension, source);
  const LPluginRow* row = nullptr;
  // The loop runs to the end, so a later row with the same extension would win; the table holds no
  // duplicates.
  for (const LPluginRow& r : kPluginRows)
    if (TextEquals(r.extension, extension)) row = &r;
  // Leaving here keeps component empty, which ShowMissingPlugin takes to mean that no plug-in
  // exists.
  if (!row || !row->hasComponent) return false;
  GetDecoderComponentName(component, extension);
  char16_t decoder[kMaxPath];
  if (!component[0] || !FindDecoder(sink, component, decoder)) return false;
  // The list is untouched until the decoder is found. A failure after this point can leave it half
  // filled, so use it only when the result is true.
  arguments->Clear();
  if (!arguments->Add(decoder)) return false;
  for (const char16_t* const* a = row->arguments; *a; ++a) {
    // The markers are recognised by address, not by text. A row must name kIn and kOut themselves;
    // a literal with the same characters would be passed on as an ordinary argument.
    bool added = *a == kIn ? AddPath(arguments, source) : *a == kOut ? AddPath(arguments, output)
                                                                      : arguments->Add(*a) != nullptr;
    if (!added) return false;
  }
  return true;
}

int32_t DecodeWithPlugin(LProgressSink* sink, const char16_t* source, const char16_t* output) {
  char16_t extension[kMaxPath];
  GetFileExtension(extension, source);
  LStringW status;
  AppendFormatString(&status, u"Decoding %s file", FormatArgs(extension).data());
  status.Terminate();
  sink->SetText(status.c_str(), 0);
  if (sink->IsCancelled()) return 1;
  char16_t lower[kMaxPath];
  GetLowerFileExtension(lower, source);
  // Starts empty so that copy[0] tells at the end whether there is a temporary file to delete.
  char16_t copy[kMaxPath] = {};
  // A ".m4a" path of 185 characters is copied and one of 184 is used directly. The copy keeps the
  // extension, so the table lookup below finds the same row.
  if (IsAacFamily(lower) && StrLenW(source) > kPluginPathLimit) {
    if (!MakeTempCopy(source, extension, copy)) return 2;
    source = copy;
  }
  // Stands for a cancel during the copying or during the search for the component, when no program
  // has been run.
  int32_t result = 1;
  if (!sink->IsCancelled()) {
    LStrList arguments;
    char16_t component[kMaxPath];
    if (!BuildPluginCommand(sink, &arguments, source, output, component)) {
      ShowMissingPlugin(sink, extension, component);
      result = 2;
    } else if (!sink->IsCancelled()) {
      result = RunTimed(sink, arguments);
      // A cancel that arrives just as the program ends still counts as a cancel.
      if (result == 0 && sink->IsCancelled()) result = 1;
    }
  }
  if (copy[0]) PlatformDeleteFile(copy);
  return result;
}

int32_t DecodeAmrFile(LProgressSink* sink, const char16_t* source, const char16_t* output) {
  ShowStatus(sink, u"Decoding AMR file", source);
  const char16_t* paths[] = {source, output, nullptr};
  int32_t result = RunComponent(sink, u"amrdec", nullptr, paths, nullptr);
  if (result != 0) PlatformDeleteFile(output);
  return result;
}

int32_t DecodeRcaVocFile(LProgressSink* sink, const char16_t* source, char16_t* output) {
  return DecodeCopy(sink, u"Decoding RCA VOC file", u"devoc", u"-w", source, output);
}

int32_t DecodeQcpFile(LProgressSink* sink, const char16_t* source, char16_t* output) {
  return DecodeCopy(sink, u"Decoding QCP File", u"qcpdec", nullptr, source, output);
}

int32_t DecodeWithSox(LProgressSink* sink, const char16_t* source, const char16_t* output) {
  ShowStatus(sink, u"Decoding file with the Sox Decoder", source);
  const char16_t* paths[] = {source, output, nullptr};
  return RunComponent(sink, u"soxdec", nullptr, paths, nullptr);
}

int32_t DecodeWavPackFile(LProgressSink* sink, const char16_t* source, const char16_t* output) {
  ShowStatus(sink, u"Decoding WavPack File", source);
  const char16_t* paths[] = {source, output, nullptr};
  return RunComponent(sink, u"wavpackdec", nullptr, paths, nullptr);
}

int32_t RunDecoderProgram(LProgressSink* sink, const LStrList& arguments, uint32_t limitMs) {
  if (!arguments.items || arguments.count == 0) return 2;
  LPlatformSpawn spawn;
  spawn.arguments = arguments.items;
  spawn.input = kChildStreamNull;
  spawn.output = kChildStreamNull;
  spawn.error = kChildStreamNull;
  // The group of its own lets the termination below reach processes the decoder has started
  // without touching this program.
  spawn.newProcessGroup = true;
  PlatformHandle process = PlatformSpawnProcess(spawn, nullptr);
  if (!process) return 2;
  LDecodeLimitSink limited(sink, limitMs);
  int32_t result = 2;
  for (;;) {
    if (limited.IsCancelled()) {
      // The limit and the user's cancel both end the loop through limited. Only an overrun without
      // a cancel gives 2; if both have happened, the cancel wins.
      result = limited.expired && !sink->IsCancelled() ? 2 : 1;
      break;
    }
    // The wait is cut into short turns so that a cancel is noticed while the child runs. Any
    // result other than kSignalled just starts another turn, which the time limit bounds.
    LWaitResult waited = sink->WaitForHandle(process, 200);
    if (waited == LWaitResult::kSignalled) {
      result = 0;
      break;
    }
  }
  // A cancelled or overdue decoder must not go on writing behind our back.
  if (result != 0) PlatformTerminateProcessGroup(process, 1);
  PlatformCloseHandle(process);
  return result;
}

int32_t DecodeWithProgramForOpener(const char16_t* program, const char16_t*, const char16_t* path,
                                   const char16_t* tempPath, char16_t* ownOutput, LAudioOpenContext* context) {
  // The plug-in decoder finds the extension in the path itself.
  LProgressSink* sink = context->progress;
  // Only the RCA VOC and QCP routines choose their own output name; after the others this stays
  // empty and the result is in tempPath.
  ownOutput[0] = 0;
  // Must come before the comparisons, which need a name.
  if (!program) return DecodeWithPlugin(sink, path, tempPath);
  if (TextEquals(program, u"amrdec")) return DecodeAmrFile(sink, path, tempPath);
  if (TextEquals(program, u"devoc")) return DecodeRcaVocFile(sink, path, ownOutput);
  if (TextEquals(program, u"qcpdec")) return DecodeQcpFile(sink, path, ownOutput);
  if (TextEquals(program, u"soxdec")) return DecodeWithSox(sink, path, tempPath);
  if (TextEquals(program, u"wavpackdec")) return DecodeWavPackFile(sink, path, tempPath);
  return 2;
}
