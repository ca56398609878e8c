// Every registration function the lower folders declare (the Set...Hook,
// Set...Services, Set...Factory, Set...Opener, Set...Host, Set...Query and
// Register... seams, and any other free Set... function that takes only the
// program's own types, such as a function pointer or a table) has one row here:
// registered at start-up (checked through the seam after
// RegisterProgramServices), filled by a start-up registrar, made while the
// program runs, or waiting for the subsystem named. The headers are scanned
// at test time, so a new seam without a row fails, as does a row whose seam
// is gone.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramWorld.h"
#include "app/AppWindow.h"
#include "app/ProgramServices.h"
#include "mainwindow/MainWindow.h"
#include "app/Settings.h"
#include "audio/decoders/ChildDecodeJobs.h"
#include "audio/files/AudioOpenerServices.h"
#include "audio/decoders/AudioExtensionTables.h"
#include "audioui/RawAudioOptionsDialog.h"
#include "effectsui/TransitionColourSwatch.h"
#include "subtitleui/SpeechToTextSubtitleDialog.h"
#include "subtitleui/SubtitleEditorDesktop.h"
#include "subtitleui/SubtitleEditorHost.h"
#include "ui/window/SubtitleEditorHook.h"
#include "effects/SpeedRampEffect.h"
#include "frame/ComponentLookup.h"
#include "effects/EffectClassTable.h"
#include "effects/masks/MaskEffect.h"
#include "effects/particles/ParticleEffects.h"
#include "base/system/HelperRegistry.h"
#include "base/media/ImageStoreRelease.h"
#include "base/threads/SilentProgressSink.h"
#include "base/threads/WorkerProject.h"
#include "export/front/ImageFiles.h"
#include "export/front/StillSources.h"
#include "export/jobs/RunExportJob.h"
#include "export/lossless/LosslessPlan.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageFileType.h"
#include "frame/SvgSteps.h"
#include "app/SplashArtwork.h"
#include "media/fallback/FfmpegAudioSource.h"
#include "image/codecs/SubpictureUnit.h"
#include "media/index/ClipVideoOpen.h"
#include "media/subpictures/SubpicturePacketSource.h"
#include "render/StereoLayoutSource.h"
#include "project/ClipServices.h"
#include "project/Effect.h"
#include "project/EffectFactory.h"
#include "project/ExportConfig.h"
#include "export/settings/SettingsExportConfig.h"
#include "project/Project.h"
#include "project/RenderNodes.h"
#include "project/clips/TextClip.h"
#include "project/file/MovieMakerMapping.h"
#include "project/file/ProjectLoadServices.h"
#include "project/sequence/Sequence.h"
#include "render/ProgramMediaImport.h"
#include "render/RenderHooks.h"
#include "render/RenderNodeFactory.h"
#include "render/SubtitleOverlaySource.h"
#include "project/subtitles/SubtitleClip.h"
#include "platform/Resources.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "main/EffectsUiServices.h"
#include "platform/Thread.h"
#include "project/TransitionDialogs.h"
#include "ui/window/EffectDialogHooks.h"
#include "project/sequence/Transition.h"
#include "base/system/ShellOpen.h"
#include "ui/control/Hyperlink.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/control/RecordButtonFace.h"
#include "ui/toolbar/ToolbarPictures.h"
#include "ui/element/ElementHostClass.h"
#include "ui/dark/DbLevelControl.h"
#include "ui/res/DialogResources.h"
#include "ui/window/DragDrop.h"
#include "ui/window/RecentFiles.h"
#include "text/TextOverlaySource.h"
#include "text/TitleFrameSource.h"
#include "project/clips/BlankClip.h"
#include "project/clips/TitleClips.h"

namespace {

namespace fs = std::filesystem;
using namespace program_test;

// The root comes from the build as a macro, so the source tree must still be there when the test
// runs. Seam keys are header paths relative to this folder, which means moving a header changes
// its key and its row must follow.
const fs::path kSource = RODUVIDO_SOURCE_DIR;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no error, so a search in it simply finds nothing.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders below main/ that make up the program.
std::vector<fs::path> ProgramFiles(const char* extension) {
  // Compared with the names of top-level folders alone; a folder called "tests" deeper down is
  // still scanned. "main" is left out because StartupText reads it separately, as the place where
  // the registrars are called.
  static const std::set<std::string> kNotProgram = {"tests", "main", "bench", "fuzz", "build", "docs",
                                                    "cmake", "scripts", "testdata"};
  std::vector<fs::path> files;
  for (const fs::directory_entry& top : fs::directory_iterator(kSource)) {
    const std::string name = top.path().filename().string();
    // Files lying directly in the root are passed over, as are folders whose name starts with a
    // dot, such as a version control folder. What remains is searched to its full depth.
    if (!top.is_directory() || name[0] == '.' || kNotProgram.count(name)) continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path()))
      if (e.is_regular_file() && e.path().extension() == extension) files.push_back(e.path());
  }
  return files;
}

// The position must not lie beyond the end of the text, or compare throws. Callers pass a position
// that find_first_not_of returned, or one moved on by a prefix that has just matched. A text
// shorter than the prefix compares unequal and gives false.
bool StartsWith(const std::string& text, size_t at, const char* prefix) {
  return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The length is checked first because size() - n is unsigned and would wrap round for a text
// shorter than the suffix.
bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Set... functions that take only the program's types but set a value, not
// a seam.
const std::set<std::string> kNotSeams = {
    "SetLastFileError",  // the calling thread's last file error
};

// A free Set... function declared on one line whose parameters are all the
// program's types by value or pointer ("LSomething* name", "const LTable*
// t", a function-pointer type): a seam whatever its name ends in.
bool TakesOnlyProgramTypes(const std::string& name, const std::string& line, size_t open) {
  // Three kinds of name drop out before the parameters are looked at: those that do not start with
  // Set, those made for tests, and the value setters listed above. A new setter that takes program
  // types but stores a plain value belongs in that list, or the scan will ask for a row.
  if (!StartsWith(name, 0, "Set") || EndsWith(name, "ForTesting") || kNotSeams.count(name)) return false;
  // The list is read up to the first closing bracket on the same line. A declaration whose
  // parameters run on to the next line is not recognised by this rule, and neither is one with no
  // parameters.
  const size_t close = line.find(')', open);
  if (close == std::string::npos || close == open + 1) return false;
  std::istringstream params(line.substr(open + 1, close - open - 1));
  for (std::string param; std::getline(params, param, ',');) {
    // One unsuitable parameter rejects the function. "const LTable* table" passes: the const is
    // skipped, then L and a capital T follow. "int32_t code" fails at the L, "LImageBuffer& image"
    // fails for its reference, and a type such as "Layout" fails because a small letter follows
    // the L.
    size_t at = param.find_first_not_of(' ');
    if (at == std::string::npos) return false;
    if (StartsWith(param, at, "const ")) at += 6;
    if (!StartsWith(param, at, "L") || param.find('&') != std::string::npos) return false;
    if (at + 1 >= param.size() || param[at + 1] < 'A' || param[at + 1] > 'Z') return false;
  }
  return true;
}

// The function a declaration line ("void SetXHook(...", "bool RegisterY(...",
// maybe inline) declares when it is a registration; empty otherwise.
std::string RegistrationDeclared(const std::string& line) {
  // Leading blanks are allowed here, so member functions declared inside a class are found too;
  // the rule about parameter types further down is stricter and wants the declaration at the start
  // of the line. A blank line gives an empty name.
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos) return "";
  if (StartsWith(line, at, "inline ")) at += 7;
  if (!StartsWith(line, at, "void ") && !StartsWith(line, at, "bool ")) return "";
  // "void " and "bool " are both five characters long, so one step serves for either. "inline void
  // SetXHook(" arrives here at 7, moves to 12, and the name is then read up to the bracket.
  at += 5;
  const size_t open = line.find('(', at);
  if (open == std::string::npos) return "";
  const std::string name = line.substr(at, open - at);
  // Whatever stands between the return type and the bracket must be a plain identifier. This turns
  // away operators, names qualified with "::" and variables with an initialiser, all of which can
  // have a bracket later on the line.
  if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
    return "";
  // These endings mark a seam whatever its parameters are, so a setter that takes a std::function
  // or a reference is still found by its name. A setter with another ending has to pass
  // TakesOnlyProgramTypes instead.
  const bool setter = StartsWith(name, 0, "Set") &&
                      (EndsWith(name, "Hook") || EndsWith(name, "Hooks") || EndsWith(name, "Services") ||
                       EndsWith(name, "Factory") || EndsWith(name, "Opener") || EndsWith(name, "Host") ||
                       EndsWith(name, "Query"));
  // Anything that starts with Register counts, including the bare name Register, which is why the
  // table has a row for the one in DragDrop.h. Reading line[0] needs no length check, since a
  // non-blank character was found above.
  return setter || StartsWith(name, 0, "Register") || (line[0] != ' ' && line[0] != '\t' && TakesOnlyProgramTypes(name, line, open)) ? name
                                                                                                          : "";
}

// "folder/Header.h SetSomethingHook" for every registration declared.
std::set<std::string> DeclaredSeams() {
  // A set, so overloads or repeated declarations of one name in one header share a single row. The
  // same name in two headers gives two keys, because the path is part of the key.
  std::set<std::string> seams;
  for (const fs::path& header : ProgramFiles(".h")) {
    std::istringstream lines(ReadText(header));
    for (std::string line; std::getline(lines, line);) {
      const std::string name = RegistrationDeclared(line);
      // generic_string writes the path with forward slashes on every platform, which is how the
      // row keys are spelt. The single space is the separator that the tests use to get the
      // function name back.
      if (!name.empty()) seams.insert(fs::relative(header, kSource).generic_string() + " " + name);
    }
  }
  return seams;
}

// The text of main()'s registrations.
const std::string& StartupText() {
  // Read once and kept for the rest of the run. The .cpp files directly in main/ are joined into
  // one text, so a registrar may be called from whichever of them suits.
  static const std::string text = [] {
    std::string all;
    for (const fs::directory_entry& e : fs::directory_iterator(kSource / "main"))
      if (e.path().extension() == ".cpp") all += ReadText(e.path());
    return all;
  }();
  return text;
}

bool CalledAtStartup(const std::string& function) {
  // The search is textual and expects a call without arguments. The character before the name must
  // be a space or an opening bracket, so "  RegisterEffects();" counts while
  // "PreRegisterEffects()" does not, nor does a call qualified with "::". A registrar that gains a
  // parameter would no longer be found in this form.
  const std::string call = function + "()";
  const std::string& text = StartupText();
  for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1))
    if (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '(')) return true;
  return false;
}

// The source file that defines the function (with no arguments): a line
// that starts with its return type and ends in the opening brace.
std::string DefinitionText(const std::string& function) {
  // The sources are read on the first call and reused, since this function runs for many rows.
  // Each program file stays a text of its own, but the files of main/ form one text at the end, so
  // a function defined there is answered with the whole of main/.
  static const std::vector<std::string> sources = [] {
    std::vector<std::string> texts;
    for (const fs::path& file : ProgramFiles(".cpp")) texts.push_back(ReadText(file));
    texts.push_back(StartupText());
    return texts;
  }();
  // The spelling matters: one space before the name, an empty parameter list, and the brace on the
  // same line. A registrar laid out differently is not found, and the tests then report that it
  // does not call its setter.
  const std::string definition = " " + function + "() {";
  for (const std::string& text : sources)
    for (size_t at = text.find(definition); at != std::string::npos; at = text.find(definition, at + 1)) {
      // The search goes back to the start of the line that holds the match, or to position 0 on
      // the first line. An indented line is not taken for a definition at file level, and one that
      // starts with a slash is a comment. The result is the text of the whole file, so a setter
      // called from a helper function beside the registrar is found as well.
      const size_t lineStart = text.rfind('\n', at);
      const size_t first = lineStart == std::string::npos ? 0 : lineStart + 1;
      if (first < text.size() && text[first] != ' ' && text[first] != '/') return text;
    }
  // Empty when nothing matched; a find in it gives npos, so the caller's expectation fails and
  // names the row.
  return "";
}

// The registered clip services map a Speed Ramp's clip times: at 200 % a
// clip time of 1000 plays source time 2000.
bool SpeedRampMapsClipTimes() {
  // If the factory gives null or another class, the cast gives null, the speed is left alone and
  // the answer is false. Deleting a null pointer does nothing, so one delete covers both outcomes.
  // With the speed at 200, clip time 1000 becomes 1000 * 200 / 100 = 2000.
  LEffect* effect = CreateEffect(kEffectTypeSpeedRamp);
  auto* ramp = dynamic_cast<LSpeedRampEffect*>(effect);
  if (ramp) ramp->speed.value = 200;
  const bool mapped = ramp && MapSpeedRampTime(*ramp, 1000, 10000) == 2000;
  delete effect;
  return mapped;
}

// A small PNG the image codecs wrote, its size 24 x 16.
const std::string& PicturePath() {
  // Written once into the World's folder and shared by the rows that need a still. A failed save
  // gives an empty path, which SetUp reports before a row can use it. The odd size of 24 x 16 lets
  // a row recognise this picture by its dimensions.
  static const std::string path = [] {
    const std::string p = World().folder.Native("seam.png");
    LImageBuffer picture;
    picture.Allocate(LImageFormat(kPixelBgra32, 24, 16));
    LSilentProgressSink sink;
    // Bytes in the order of the pixel format: blue 0x99, green 0x66, red 0x33, and full alpha.
    const uint8_t colour[4] = {0x99, 0x66, 0x33, 0xFF};
    picture.Fill(sink, colour);
    return SaveImageToFile(picture, U16(p).c_str(), kImageFilePng, nullptr) ? p : std::string();
  }();
  return path;
}

// The kind decides how the second test judges a row. The first three are checked by a call or by
// searching the sources; the last three are statements for the reader, where the test asks just
// for a text that is not empty.
enum class Kind { kRegistered, kRegistrar, kViaRegistrar, kRunTime, kWaiting, kDefault };

// The fields are filled through the small functions below, which keep kind and contents in step. A
// row of another kind than kRegistered has no reaches function, and calling an empty std::function
// throws, so the kind must be looked at first.
struct Row {
  Kind kind;
  // kViaRegistrar: the start-up registrar that fills it; kRunTime: who
  // registers while the program runs; kWaiting: the subsystem whose work
  // will register it; kDefault: what the program uses while the seam is
  // empty (tests put doubles in it).
  std::string detail;
  std::function<bool()> reaches;  // kRegistered: a call through the seam reaches the program's implementation
  // kViaRegistrar: the function the registrar calls that fills the seam
  // (empty: the registrar fills it itself).
  std::string inner = {};
};

// A check returns true when the seam does the program's work. It is stored here and not run; it
// runs when the second test gets to its row, after the World has registered the services.
Row Registered(std::function<bool()> check) { return {Kind::kRegistered, "", std::move(check)}; }
Row Registrar() { return {Kind::kRegistrar, "", nullptr}; }
// With one argument the registrar's own file must call the setter. With two, the registrar must
// call the inner function, and the inner function's file must call the setter.
Row Via(const char* registrar, const char* inner = "") { return {Kind::kViaRegistrar, registrar, nullptr, inner}; }
Row RunTime(const char* who) { return {Kind::kRunTime, who, nullptr}; }
Row Waiting(const char* subsystem) { return {Kind::kWaiting, subsystem, nullptr}; }
Row Default(const char* what) { return {Kind::kDefault, what, nullptr}; }

// The map sorts by key, so the checks run in order of header path and not in the order written
// here. A check must therefore leave shared state as it found it. If a key is written twice, one
// of the two rows is dropped without a message.
const std::map<std::string, Row>& Seams() {
  static const std::map<std::string, Row> rows = {
      // Start-up registrars: main() calls each (checked below); the seams
      // they fill have their own rows.
      {"app/ProgramEntryHooks.h RegisterProgramEntryHooks", Registrar()},
      {"app/diagnostics/DiagnosticServices.h RegisterDiagnosticServices", Registrar()},
      {"audio/files/ImportReaders.h RegisterAudioImportReaders", Registrar()},
      {"effects/RegisterEffects.h RegisterEffects", Registrar()},
      {"effects/audio/AudioClipEffects.h RegisterAudioClipEffects", Registrar()},
      {"effects/EffectRenderers.h RegisterEffectRenderClasses", Registrar()},
      {"frame/FrameHooks.h RegisterFrameHooks", Registrar()},
      {"ui/control/ClipboardTransfer.h RegisterClipboardReader", Registrar()},
      {"gpu/GpuHooks.h RegisterGpuHooks", Registrar()},
      {"image/svg/SvgResources.h RegisterSvgSteps", Registrar()},
      {"project/ProjectHooks.h RegisterProjectHooks", Registrar()},
      {"render/ProgramMediaImport.h RegisterProgramMediaImport", Registrar()},
      {"render/ProgramMediaProbe.h RegisterProgramMediaProbe", Registrar()},
      {"render/RegisterRenderHooks.h RegisterRenderHooks", Registrar()},
      {"render/audio/AudioCacheWiring.h RegisterAudioCacheServices", Registrar()},
      {"render/audio/ProgramAudioServices.h RegisterProgramAudioServices", Registrar()},
      {"render/audio/AudioEnhancement.h RegisterAudioEnhancement", Registrar()},
      {"transitions/RegisterTransitions.h RegisterTransitions", Registrar()},
      {"text/subtitles/RegisterSubtitles.h RegisterSubtitleServices", Registrar()},
      {"render/SubtitleCues.h RegisterSubtitleCueHook", Registrar()},
      {"export/front/ProgramMediaServices.h RegisterProgramMediaSources", Registrar()},
      {"export/tags/TagFormats.h RegisterContainerTagFormats", Registrar()},
      {"export/front/ProgramMediaServices.h RegisterProgramClipServices", Registrar()},
      {"project/ExportConfig.h SetPortablePresetCheck", Registered([] {
         return IsKnownPortablePreset(u"AppleiPhone6S_6SP") && !IsKnownPortablePreset(u"NoSuchDevice");
       })},
      {"project/ExportConfig.h SetExportConfigFactory", Registered([] {
         // A config object alone is not enough: its settings must be reachable as well. That is
         // worked out before the delete, because the settings cannot be asked for afterwards.
         LExportConfig* config = CreateExportConfig();
         const bool full = config && ExportConfigSettings(config) != nullptr;
         delete config;
         return full;
       })},

      // Seams checked through a call.
      {"frame/SvgSteps.h SetSvgStepHooks", Registered([] {
         // The empty-state picture from the program's resources, drawn.
         const uint8_t* data = nullptr;
         size_t size = 0;
         LSvgDocument* document = nullptr;
         // The tests run from left to right: the resource must be found before its bytes are
         // parsed, and parsing must give 0 before the document is drawn. The picture has to come
         // back at exactly the 150 x 150 asked for.
         if (!PlatformFindResource(RT_RCDATA, 2530, &data, &size) ||
             LoadSvgDocument(nullptr, data, size, &document) != 0)
           return false;
         LImageBuffer image;
         const bool drawn = RenderSvgDocument(nullptr, *document, &image, 150, 150, 96) == 0 &&
                            image.width == 150 && image.height == 150;
         // The document is released before the result is returned, whether the drawing worked or
         // not. The splash logo is then loaded as a second picture, held by a unique_ptr so that
         // it is freed here too.
         DestroySvgDocument(document);
         std::unique_ptr<LSplashArtwork> logo(LoadSplashArtwork(kSplashLogoResource));
         return drawn && logo != nullptr;
       })},
      {"project/ClipServices.h SetClipServices", Registered([] {
         int32_t w = 0, h = 0;
         int64_t length = 0;
         LImageBuffer picture, scaled;
         // One chain goes through the services in turn, each step using what the one before left:
         // the size is read as 24 x 16, the picture loads at that width, and scaling halves it to
         // 12 x 8. The video's length is compared before the missing file is asked for, since that
         // second call gets the same variable. The missing path must give false, so a service that
         // always succeeds fails here.
         return ReadImageSize(U16(PicturePath()).c_str(), &w, &h) && w == 24 && h == 16 &&
                LoadImageFile(&picture, U16(PicturePath()).c_str(), 1000) && picture.width == 24 &&
                ScaleImage(picture, 12, 8, &scaled) && scaled.width == 12 && scaled.height == 8 &&
                AllocVideoCacheId() != 0 && GetVideoFileLength(U16(World().first).c_str(), &length) &&
                length == kClipMs && !GetVideoFileLength(U16(PicturePath() + ".none").c_str(), &length) &&
                SpeedRampMapsClipTimes();
       })},
      {"media/index/ClipVideoOpen.h SetStereoNodeFactory",
       Registered([] { return GetStereoNodeFactory() == &CreateStereoLayoutSource; })},
      {"media/subpictures/SubpicturePacketSource.h SetSubpictureEncoderHook",
       Registered([] { return GetSubpictureEncoderHook() == &EncodeSubpictureUnit; })},
      {"render/RenderHooks.h SetMediaSourceFactory", Registered([] {
         // Both branches of the open chain are tried with an unspecified format, so each source
         // reports its own size. The PNG must come back as a still source 24 wide; the video must
         // be a real source that is not a still, with the width of the World's clip.
         LFrameSourcePtr still = OpenMediaVideo(U16(PicturePath()).c_str(), LVideoFormat());
         LFrameSourcePtr video = OpenMediaVideo(U16(World().first).c_str(), LVideoFormat());
         return dynamic_cast<LStillFrameSource*>(still.get()) && still->format.image.width == 24 &&
                !video->IsNull() && !dynamic_cast<LStillFrameSource*>(video.get()) &&
                video->format.image.width == kWidth;
       })},
      {"base/threads/WorkerProject.h SetWorkerProjectFactory", Registered([] {
         LProject* project = CreateWorkerProject();
         // Worked out before the project is destroyed, as its sequence cannot be asked for
         // afterwards.
         const bool made = project && project->GetCurrentSequence();
         DestroyWorkerProject(project);
         return made;
       })},
      {"project/Project.h SetProjectRefreshHook", Registered([] {
         // A stale sequence length in the restored state is recomputed.
         LProject project;
         // Two states make both directions possible. Undo goes back to the first, where the length
         // is overwritten with the marker 123456; Redo leaves that state and the second Undo
         // returns to it. If the marker is still there, nothing recomputed the length. The
         // sequence is asked for again at the end, not kept in a variable across the steps.
         project.PushUndoState(project.CreateUndoState(u"First"));
         project.PushUndoState(project.CreateUndoState(u"Second"));
         if (!project.Undo(16, 9, false)) return false;
         project.GetCurrentSequence()->length = 123456;
         return project.Redo(16, 9, false) && project.Undo(16, 9, false) &&
                project.GetCurrentSequence()->length != 123456;
       })},
      {"project/RenderNodes.h SetRenderNodeFactory",
       Registered([] { return dynamic_cast<LRenderNodes*>(GetRenderNodeFactory()) != nullptr; })},
      {"project/file/ProjectLoadServices.h SetProjectLoadServices",
       Registered([] { return dynamic_cast<LProgramLoadServices*>(&GetProjectLoadServices()) != nullptr; })},
      {"project/EffectFactory.h SetEffectFactory", Registered([] {
         LEffect* rotate = CreateEffect(kEffectRotateId);
         delete rotate;
         return rotate != nullptr;
       })},
      {"audio/files/AudioOpenerServices.h SetAudioOpenerServices",
       Registered([] { return GetAudioOpenerServices().openFfmpegAudio == OpenFfmpegAudioForOpener; })},
      {"audio/files/AudioOpenerServices.h RegisterAudioExtensionReader",
       Registered([] {
         // One extension that is not found makes the whole row fail. The lookups take the
         // extension with its dot.
         return FindAudioExtensionReader(u".aud") && FindAudioExtensionReader(u".au") &&
                FindAudioExtensionReader(u".aup") && FindAudioExtensionReader(u".dart") &&
                FindAudioExtensionReader(u".mid");
       })},
      {"audio/decoders/ChildDecodeJobs.h RegisterChildDecodeJobs", Registered([] {
         // Two things are checked: the helper names are in the registry, and the opener services
         // point at the function that runs such helper jobs.
         return FindHelper(u"DSSDecode") && FindHelper(u"DirectXAudioDecoding") &&
                GetAudioOpenerServices().runHelperJob == RunHelperJobForOpener;
       })},
      {"audio/decoders/HeadlessReaders.h RegisterDictationAndRawReaders", Registered([] {
         for (const char16_t* e : {u".raw", u".snd", u".vox", u".dct", u".ds2"})
           if (!FindAudioExtensionReader(e)) return false;
         return true;
       })},
      {"app/ProgramServices.h SetProgramServices",
       Registered([] { return ProgramServices().heartbeat != nullptr; })},
      {"ui/window/DragDrop.h RegisterExternalDrops", Registered([] { return PlatformExternalDropSink() != nullptr; })},
      {"ui/window/DragDrop.h Register", RunTime("each window that takes drops, once it exists")},
      {"ui/window/DragDrop.h RegisterOnItem", RunTime("each control that takes drops, once it exists")},
      {"ui/window/RecentFiles.h RegisterRecentFilesService",
       Registered([] { return ProgramServices().buildRecentFilesMenu == BuildMainWindowRecentFilesMenu; })},
      {"base/media/ImageStoreRelease.h SetImageStoreReleaseHook", Registered([] {
         LImageBuffer picture;
         // Allocated first, so that IsValid turning false afterwards is the work of the release
         // and not the state of a new buffer.
         picture.Allocate(LImageFormat(kPixelBgra32, 4, 4));
         ReleaseImageStore(&picture);
         return !picture.IsValid();
       })},
      {"project/file/MovieMakerMapping.h SetMovieMakerClipServices", Registered([] {
         LTextClip text;
         LMovieMakerTitleStyle style;
         // The line break at the end is part of the check: the text must reach the clip unchanged,
         // with both characters of the break.
         style.text.Assign(u"Title\r\n");
         GetMovieMakerClipServices().ApplyTextStyle(text, style);
         return std::u16string(text.document.text.c_str()) == u"Title\r\n";
       })},
      {"text/RichTextCodec.h RegisterRichTextCodec", Registered([] {
         LRichText document;
         document.text.Assign(u"abc");
         LStringA rtf;
         WriteRtf(document, &rtf);
         LRichText back;
         // A round trip in both directions. The written form is compared exactly, including its
         // length: the string literal stands for 16 characters with single backslashes. No space
         // is needed between \deff0 and abc, because in RTF the number of a control word ends at
         // the first character that is not a digit.
         return std::string(rtf.c_str(), rtf.length) == "{\\rtf1\\deff0abc}" && ReadRtf(rtf.c_str(), &back) &&
                back.text.Equals(u"abc");
       })},
      {"render/RenderHooks.h SetTextOverlayRenderHook", Registered([] {
         // A text clip's node is the overlay: its frame has the glyphs.
         LTextClip text;
         text.document.text.Assign(u"Hi");
         LRenderOutput output;
         output.width = 320;
         output.height = 240;
         // The node comes from the render node factory and not from the overlay class directly, so
         // the row fails if the factory is given no overlay or another kind of node.
         LFrameSourcePtr node = GetRenderNodeFactory()->CreateTextFrameSource(output, text, 1000, true);
         LSilentProgressSink sink;
         LVideoFrame frame;
         if (!dynamic_cast<LTextOverlaySource*>(node.get()) || !node->ReadFrame(sink, frame, 0)) return false;
         // Counts pixels with some alpha. The pixel format has four bytes with alpha last, hence x
         // * 4 + 3, and rows are stride0 bytes apart, which need not be 320 * 4. An empty frame
         // gives 0; more than 20 is enough to show that glyphs were drawn without depending on the
         // font.
         int inked = 0;
         for (int y = 0; y < 240; ++y)
           for (int x = 0; x < 320; ++x) inked += frame.buffer.GetBits()[y * frame.buffer.stride0 + x * 4 + 3] > 0;
         return inked > 20;
       })},
      {"render/RenderHooks.h SetTitleRenderHook", Registered([] {
         // A Count title's node is its generator: its last frame has the
         // digits.
         std::unique_ptr<LTitleClip> count(CreateTitleClip(kTitleCount));
         // The clip's out point, its length and its animation all end at 1000, so time 999 below
         // is the last one inside the clip and shows the animation near its end.
         count->out = count->length = 1000;
         count->animationDuration = 1000;
         LRenderOutput output;
         output.width = 320;
         output.height = 240;
         LFrameSourcePtr node = GetRenderNodeFactory()->CreateTitleFrameSource(output, *count, 1000);
         LSilentProgressSink sink;
         LVideoFrame frame;
         // The order counts: the node must be the title generator, then move to 999, and then
         // deliver the frame from there. A failure at one step leaves the frame unread and ends
         // the row.
         if (!dynamic_cast<LTitleFrameSource*>(node.get()) || !node->Seek(999) || !node->ReadFrame(sink, frame, 0))
           return false;
         int inked = 0;
         for (int y = 0; y < 240; ++y)
           for (int x = 0; x < 320; ++x) inked += frame.buffer.GetBits()[y * frame.buffer.stride0 + x * 4 + 3] > 0;
         return inked > 20;
       })},
      {"render/RenderHooks.h SetPatternRenderHook", Registered([] {
         // A pattern blank clip shows its tile at every frame time.
         LBlankClip blank;
         blank.blankType = kBlankPattern;
         blank.patternIndex = 1;
         blank.patternScale = 1.0;
         blank.out = blank.length = 1000;
         LRenderOutput output;
         output.width = 320;
         output.height = 180;
         LRenderSettings settings;
         LFrameSourcePtr node = blank.CreateSourceNode(nullptr, output, settings);
         LSilentProgressSink sink;
         LVideoFrame frame;
         int frames = 0;
         // The loop depends on the node ending by itself: ReadFrame returns false past the clip's
         // end. Byte 3 is the alpha of the top left pixel and must be 255 in each frame, which
         // shows that the pattern covers the picture and not just the first frame.
         while (node->ReadFrame(sink, frame, 0)) {
           if (frame.buffer.GetBits()[3] != 255) return false;
           ++frames;
         }
         // A clip of length 1000 has to give at least 25 frames; a node that stops after one
         // picture fails here.
         return frames >= 25;
       })},
      {"effects/masks/RegisterMaskEffects.h RegisterMaskEffects", Registered([] {
         // A circular mask makes a node of its own, not the pass-through.
         std::unique_ptr<LEffect> circle(MakeEffect(110));
         auto* mask = dynamic_cast<LMaskEffect*>(circle.get());
         if (!mask) return false;
         LFrameSourcePtr node(CreateMaskFilter(LFrameSourcePtr(), *mask));
         // typeid compares the exact class. A dynamic_cast to LMaskFilter would also succeed for a
         // class derived from it, and so could not tell the circle's own node from the plain
         // filter.
         return typeid(*node.get()) != typeid(LMaskFilter);
       })},
      {"effects/particles/ParticleEffects.h RegisterParticleEffects", Registered([] {
         // Snow is its own class now, with a render node that draws flakes.
         std::unique_ptr<LEffect> snow(MakeEffect(84));
         return dynamic_cast<LSnowEffect*>(snow.get()) != nullptr;
       })},
      {"text/TitleResources.h RegisterTitleResources", Registered([] {
         // Null is passed for the data and the size because the row just asks whether the
         // resources can be found.
         return PlatformFindResource(RT_RCDATA, 3029, nullptr, nullptr) &&
                PlatformFindResource(RT_RCDATA, 3085, nullptr, nullptr) &&
                PlatformFindResource(RT_RCDATA, 3105, nullptr, nullptr) &&
                PlatformFindResource(RT_RCDATA, 3106, nullptr, nullptr);
       })},
      {"ui/toolbar/ToolbarPictures.h RegisterToolbarPictures", Registered([] {
         return PlatformFindResource(RT_RCDATA, kToolbarHelpPicture, nullptr, nullptr) &&
                PlatformFindResource(RT_RCDATA, kToolbarCollapsePicture, nullptr, nullptr) &&
                PlatformFindResource(RT_RCDATA, kRecordCircleRedPicture, nullptr, nullptr);
       })},
      {"app/Settings.h RegisterSettingsStore", Registered([] { return kSettingsStoreRegistered; })},
      {"ui/control/LpcWindowClass.h RegisterLpcWindowClass", Registered([] {
         // A window is made from the class, since that needs the class to be registered. It is
         // message-only, so nothing appears on the screen, and it is destroyed at once.
         PlatformWindow w = PlatformCreateWindow(0, kLpcClassName, u"", 0, 0, 0, 10, 10, kWindowMessageOnly, 0, nullptr);
         const bool made = w != 0;
         if (w) PlatformDestroyWindow(w);
         return made;
       })},
      {"ui/element/ElementHostClass.h RegisterElementHostClass", Registered([] {
         PlatformWindow w = PlatformCreateWindow(0, kLpcClassName, u"", 0, 0, 0, 10, 10, kWindowMessageOnly, 0, nullptr);
         if (w) PlatformDestroyWindow(w);
         // The window above is of the LPC class; the element host class has a query of its own.
         // After the destroy, w serves as a plain number that tells whether the creation worked.
         return w != 0 && ElementHostClassRegistered();
       })},
      {"ui/dark/DbLevelControl.h RegisterDBEditClass", Registered([] {
         PlatformWindow w = PlatformCreateWindow(0, kDbEditClassName, u"", 0, 0, 0, 100, 10, kWindowMessageOnly, 0, nullptr);
         const bool made = w != 0;
         if (w) PlatformDestroyWindow(w);
         return made;
       })},
      {"ui/dark/DarkPushButton.h SetupPressReleaseButton", RunTime("dialogs with a press-release button (control 10008)")},
      {"ui/dark/DarkPushButton.h SetEyedropperButtonBitmap", RunTime("the colour picker dialog")},
      {"ui/res/DialogResources.h RegisterUiDialogs", Registered([] {
         // Start-up has already called this function, so it runs here a second time and must
         // return true again. The dialog and the menu numbered 1 must then be found among the
         // resources.
         return RegisterUiDialogs() && PlatformFindResource(RT_DIALOG, 1, nullptr, nullptr) &&
                PlatformFindResource(RT_MENU, 1, nullptr, nullptr);
       })},

      // Seams with no way to ask: the registrar main() calls fills them.
      {"app/ProcessEntry.h SetEntryHooks", Via("RegisterProgramEntryHooks")},
      {"app/GpuProbe.h SetGpuServices", Via("RegisterGpuHooks")},
      {"project/ClipAudioServices.h SetClipAudioServices", Via("RegisterProgramAudioServices")},
      {"render/RenderHooks.h SetTransitionRenderHook", Via("RegisterTransitions")},
      {"render/RenderHooks.h SetEffectChainRenderHook", Via("RegisterEffectServices")},
      {"project/clips/FileClip.h RegisterFileClipRecordWriter", Via("RegisterProjectHooks")},
      {"app/diagnostics/DumpRoles.h RegisterCrashHelpers", Via("InstallCrashHandling")},
      {"base/containers/CheckedAlloc.h SetAllocationFailureHook", Via("RunProcessEntry")},
      {"app/AppWindowHost.h SetAppDisplayOpener", Via("RegisterDisplayServices")},
      {"app/AppWindowHost.h SetAppWindowHost", Via("RegisterDisplayServices")},
      {"project/EditKeys.h SetEditKeyQuery", Via("RegisterDisplayServices")},
      {"audio/files/AcmEncoder.h SetAcmStreamOpener", Via("RegisterMediaServices")},
      {"audio/cache/AudioAnalysisJob.h SetAnalysisSourceOpener", Via("RegisterAudioCacheServices")},

      // Seams whose empty state is the program's own default; tests put
      // doubles in them.
      {"app/diagnostics/ReportServices.h SetReportPageOpener", Default("the desktop's default browser")},
      {"audio/SoundBackEnd.h SetSoundOutputOpener", Default("the platform's sound output")},
      {"audio/record/CaptureDevice.h SetSoundInputOpener", Default("the platform's sound input")},
      {"project/file/ProjectBackup.h SetBackupFreeSpaceQuery", Default("the platform's free-space answer")},

      // Registrations made while the program runs, not at start-up.
      {"base/threads/ThreadTable.h RegisterThreadName", RunTime("each thread as it starts")},
      {"base/files/IniFile.h RegisterIniFile", RunTime("each settings file as it is opened")},
      {"ui/element/Element.h SetBeamCursor", RunTime("text input elements as the pointer enters them")},
      {"base/system/HelperRegistry.h RegisterHelper", RunTime("the helper roles (the crash helpers)")},
      {"audio/cache/AudioCacheStore.h RegisterAudioCacheListener", RunTime("the windows that show sound")},
      {"render/preview/PlayerRegistry.h RegisterPlayer", RunTime("each preview player")},

      // Waiting for their subsystems.
      {"ui/toolbar/ProgramToolbar.h SetProgramToolbar", RunTime("the main window, once its tabbed toolbar exists")},
      {"mainwindow/ClipPlacement.h SetClipPlacementHost", Waiting("sequence editing (the placement engine)")},
      {"mainwindow/MainWindow.h SetDockPanelFactory", Default("the stand-in panels, their names centred, until the panels land")},
      {"ui/toolbar/ToolbarTables.h SetToolbarMainTables", Waiting("the main window's toolbar, command and key tables")},
      {"audio/decoders/AudioExtensionTables.h SetRawAudioOptionsDialogHook", Registered([] {
         return GetRawAudioOptionsDialogHook() == &AskRawAudioOptions;
       })},
      {"ui/window/AudioCdImportHook.h SetLoadAudioCdDialog", Via("RegisterAudioDialogServices")},
      {"ui/control/Hyperlink.h SetLinkOpenerHook", Registered([] { return GetLinkOpenerHook() == &ShellOpen; })},
      {"ui/window/SubtitleEditorHook.h SetSubtitleEditorOpener", Registered([] {
         return GetSubtitleEditorOpener() == &OpenSubtitleEditor;
       })},
      {"ui/window/SubtitleEditorHook.h SetSpeechToTextStyleDialog", Registered([] {
         return GetSpeechToTextStyleDialog() == &ShowSpeechToTextSubtitleDialog;
       })},
      {"subtitleui/SubtitleEditorHost.h SetSubtitleSpeechJob",
       Waiting("the speech-to-text job of the AI tools (automatic subtitles fail with their message until then)")},
      {"media/open/StreamListing.h SetStreamSelectorHook", Waiting("the Select Stream dialog's window layer")},
      {"audio/decoders/Ds2Decoder.h SetDssSpeechSynthesisHook", Waiting("the dictation speech codec's tables")},
      {"text/TemplateSceneHook.h SetTemplateSceneHook", Waiting("template scenes")},
      {"app/InstallServices.h SetInstallServices", Waiting("install")},
      {"app/InstallServices.h RegisterToastActivator", Waiting("install")},
      {"export/jobs/UploadServices.h SetUploadServices", Waiting("upload")},
      {"export/jobs/DiscServices.h SetDiscServices", Waiting("disc")},
      {"media/ffmpeg/DiscByteSource.h SetDiscReaderServices", Waiting("disc")},
      {"render/audio/SequenceAudioMix.h SetDuckingStreamFactory", Waiting("ducking")},
      {"effects/EffectNodes.h SetEffectNodeFactory", Via("RegisterEffectServices")},
      {"effects/TimingRotateEffects.h SetFrameInterpolationFactory", Waiting("AI tools (the frame interpolation network)")},
      {"render/RenderHooks.h SetSubtitleCueHook", Registered([] {
         // A cue of the main subtitle track draws its text at its time.
         LSequence sequence;
         auto* cue = new LSubtitleClip();
         // The cue starts at 1000 and is 2000 long, so it must be listed as running from 1000 to
         // 3000. The sequence receives the raw pointer, and the test does not delete it.
         cue->SetOffset(1000);
         cue->length = cue->out = 2000;
         cue->SetText(u"Hi there");
         sequence.AddMainSubtitleClip(cue);
         std::vector<LOverlayCue> cues = CurrentSubtitleCues(sequence, nullptr);
         // The count is checked before the element is read, so an empty list gives a failure and
         // not a read outside the vector.
         if (cues.size() != 1 || cues[0].start != 1000 || cues[0].end != 3000) return false;
         LVideoFormat format;
         format.image.Set(kPixelBgra32, 320, 240);
         // The cue carries a function that makes its picture for a given format. The frame is then
         // judged by its alpha, as in the text overlay's row.
         LFrameSourcePtr picture = cues[0].render(format);
         LSilentProgressSink sink;
         LVideoFrame frame;
         if (!picture->ReadFrame(sink, frame, 0)) return false;
         int inked = 0;
         for (int y = 0; y < 240; ++y)
           for (int x = 0; x < 320; ++x) inked += frame.buffer.GetBits()[y * frame.buffer.stride0 + x * 4 + 3] > 0;
         return inked > 20;
       })},
      {"export/settings/ExportComponents.h SetFfmpegEncoderQuery", Waiting("the FFmpeg writer's encoder query")},
      {"effects/EffectClassTable.h RegisterEffectClass", Via("RegisterAudioClipEffects")},
      {"audio/effects/BuiltInEffects.h SetEqualizerStreamFactory", Via("RegisterAudioEffectClasses")},
      {"audio/effects/BuiltInEffects.h SetVibratoStreamFactory", Waiting("audio effects II (the vibrato stream)")},
      {"audio/effects/Normalize.h SetAudioLevelMeterHook", Waiting("audio IX (the level analysis)")},
      {"project/AudioEnhanceService.h SetAudioEnhanceRun", Via("RegisterAudioEnhancement")},
      {"gpu/NeuralNet.h SetNoisyVoiceNetFactory", Waiting("the neural-network runtime (the noisy-voice networks)")},
      {"base/math/PolygonFill.h SetPolygonFillHook", Waiting("stereoscopic output masks")},
      // Seams that take a table or a function of the program's own types.
      {"base/system/Components.h SetComponentService", Via("RegisterMediaServices", "InstallComponentStore")},
      {"frame/ComponentLookup.h SetComponentLookup", Registered([] {
         // The component is looked up by name, and a path that is not empty shows that the lookup
         // is connected and knows it.
         char16_t path[kComponentPathCapacity];
         LookUpInstalledComponent(u"ffmpeg23x64", path);
         return path[0] != 0;
       })},
      {"media/open/MediaOpen.h SetMediaOpenReaders", Via("RegisterMediaServices")},
      {"media/decoders/PcmSampleConverters.h SetPcmConverterProvider", Via("RegisterMediaServices")},
      {"audio/WavReader.h SetWavCodecReaders", Via("RegisterMediaServices")},
      {"audio/WavWriter.h SetWavCodecWriter", Via("RegisterMediaServices")},
      {"audio/AcmFormats.h SetAcmFormatLister", Via("RegisterMediaServices")},
      {"export/settings/CompressorSearch.h SetVideoCompressorEnumerator", Via("RegisterMediaServices")},
      {"base/system/RegistryHelpers.h SetStartProcessFunction", Via("RegisterProgramServices")},
      {"audio/EncoderBundle.h SetEncoderBundleBackend", Via("InstallExportBundleBackend")},
      {"frame/ImageGpu.h SetImageGpuBackend", Via("RegisterGpuHooks")},
      {"frame/ImageGpuConvert.h SetImageGpuConverter", Via("RegisterGpuHooks")},
      {"frame/GpuScaleHooks.h SetGpuImageScalers", Via("RegisterGpuHooks")},
      {"app/FailureRecord.h SetCallStackRecorder", Via("RegisterDiagnosticServices")},
      {"app/UsageQuery.h SetUsageQuerySources", Via("RegisterDiagnosticServices")},
      {"app/SplashArtwork.h SetSplashArtworkLoader", Via("RegisterSvgArtwork")},
      {"project/file/ProjectFileWriter.h SetRelativeClipRecordWriter",
       Via("RegisterProjectHooks", "RegisterFileClipRecordWriter")},
      {"project/clips/RichText.h SetRichTextCodec", Via("RegisterRichTextCodec")},
      {"project/subtitles/SubtitleStream.h SetSsaHeaderWriter", Via("RegisterSubtitleServices")},
      {"project/subtitles/SubtitleClip.h SetSubtitleCueRenderer", Via("RegisterSubtitleServices")},
      {"project/MediaProbe.h SetMediaProbe", Via("RegisterProgramMediaProbe")},
      {"project/SoundCacheFolder.h SetSoundAnalysisCache", Via("RegisterAudioCacheServices")},
      {"project/AudioInfo.h SetAudioCacheHolders", Via("RegisterAudioCacheServices")},
      {"project/VideoCache.h SetVideoCacheAccess", Via("RegisterRenderHooks")},
      {"base/system/SettingsAccess.h SetSettingsFunctions", RunTime("the process entry, before settings are read")},
      {"project/ProjectLookups.h SetProjectLookups", RunTime("each project as it is made")},
      {"frame/SwscaleHook.h SetSwscaleCalls", RunTime("the FFmpeg binding once its libraries load")},
      {"platform/MessageQueueInternal.h SetSynthesizedMessageSource", RunTime("the window layer as the first window is made")},
      {"platform/WindowInternal.h SetMoveSizeHandover", RunTime("the X11 backend while its display is open")},
      {"platform/WindowInternal.h SetWindowSurfaceMaker", RunTime("the X11 backend while its display is open")},
      {"platform/optical/OpticalDevice.h SetOpticalDriveSet", Default("the system's drives, /dev/sr0 to /dev/sr15")},
      {"platform/GpuBackend.h SetGpuAdapterList", Default("the platform's adapter list")},
      {"platform/KeyStore.h SetKeyStoreDamageHandler", Default("one line on standard error")},
      {"audio/SourceFormatAdapter.h SetSourceFormatConverter", Default("ConvertAudioSourceFormat")},
      {"audio/SoundDevice.h SetSoundHintLister", Default("the sound system's hints")},
      {"audio/cache/AudioAnalysers.h SetTrimDetector", Default("DetectTrimRegions")},
      {"media/mediafoundation/MfGpuAdmission.h SetMfGpuUsableTest", Default("no GPU decoding")},
      {"project/file/ProjectBackup.h SetImageSequenceCopier", Default("the clip's own file copied")},
      {"audio/cache/AudioCacheStore.h SetAudioAnalyserWaker", Waiting("the main window's first display, which starts the audio analysers")},
      {"audio/cache/AudioAnalysers.h SetDereverbEstimator", Waiting("the audio tools' dereverb estimate")},
      {"effects/MaskFilter.h SetMaskFilterMaker", Via("RegisterEffectServices", "RegisterMaskEffects")},
      {"app/UserConfirmation.h SetConfirmHandler", Via("RegisterDisplayServices", "RegisterMessageBoxQuestions")},
      {"app/diagnostics/ReportServices.h SetYesNoQuestion", Via("RegisterDisplayServices", "RegisterMessageBoxQuestions")},
      {"ui/window/MessageBoxes.h RegisterMessageBoxQuestions", RunTime("the display opener, once a display opens")},
      {"export/jobs/ExportPromptsHost.h SetExportPrompts", Via("RegisterDisplayServices", "RegisterWindowExportPrompts")},
      {"ui/window/WindowExportPrompts.h RegisterWindowExportPrompts", RunTime("the display opener, once a display opens")},
      {"app/diagnostics/ReportServices.h SetDumpUploader", Waiting("upload")},
      {"base/editing/CaptureQueries.h SetCaptureQueries", Waiting("capture devices")},
      {"base/system/RegistryHelpers.h SetClipboardFormatReader", Via("RegisterClipboardReader")},
      {"export/jobs/RunExportJob.h SetLosslessExport", Registered([] { return GetLosslessExport() == &RunLosslessExport; })},
      {"export/settings/WindowsMediaRuntime.h SetWindowsMediaRuntime", Waiting("the Windows Media writer")},
      {"export/tags/TagFiles.h SetTagFormatHandlers", Via("RegisterContainerTagFormats")},
      {"project/TransitionDialogs.h SetTransitionDurationDialog", Registered([] {
         // The duration dialog opens with its title (cancelled here).
         bool seen = false;
         // Opening the dialog does not return until it is closed, so the script is set up
         // beforehand and runs while the dialog is active. It notes the title and then sends
         // Cancel; without that the call would wait for a user. The captured variables live in
         // this function, which is still running at that time.
         PlatformScriptInput([&] {
           char16_t title[64] = {};
           const PlatformWindow dialog = PlatformGetActiveWindow();
           PlatformGetWindowText(dialog, title, 64);
           seen = std::u16string(title) == u"Transition Duration";
           PlatformSendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
         });
         int64_t duration = 1500;
         const bool changed = EditTransitionDuration(nullptr, &duration, 5000);
         PlatformClearInputScript();
         // Three things must hold: the dialog was really shown, the call reports no change, and
         // the duration is still 1500. The script was cleared first, so it cannot act on a dialog
         // of a later row.
         return seen && !changed && duration == 1500;
       })},
      {"effectsui/TransitionDialogTemplates.h RegisterTransitionDialogTemplates", Via("RegisterEffectsUiServices")},
      {"ui/window/EffectDialogHooks.h SetTitleTypePickerOpener", Registered([] {
         // The picker opens over a window of its own and lists its entries.
         const PlatformWindow owner = PlatformCreateWindow(0, u"Static", u"", 0, 0, 0, 10, 10, 0, 0, nullptr);
         const bool opened = OpenTitleTypePicker(owner);
         bool listed = false;
         // The callback captures nothing, because it has to be a plain function pointer; the
         // address of the result travels in the integer parameter instead. It looks through this
         // thread's windows for one with a control 1000 that answers 18, and returns true so that
         // the enumeration goes on.
         PlatformEnumThreadWindows(
             PlatformCurrentThreadId(),
             [](PlatformWindow window, int64_t param) {
               const PlatformWindow list = PlatformGetDlgItem(window, 1000);
               if (list && PlatformSendMessage(list, 0x1004, 0, 0) == 18) *reinterpret_cast<bool*>(param) = true;
               return true;
             },
             reinterpret_cast<int64_t>(&listed));
         // With the seam emptied the same call must return false, which shows that the first
         // success came through the seam. RegisterEffectsUiServices then fills it again, since
         // other rows and tests in this process use the same registrations.
         SetTitleTypePickerOpener(nullptr);
         const bool none = !OpenTitleTypePicker(owner);
         RegisterEffectsUiServices();
         PlatformDestroyWindow(owner);
         return opened && listed && none;
       })},
      {"ui/window/EffectDialogHooks.h SetVideoEffectPluginsOpener", Registered([] {
         // The plug-ins dialog opens with its title (cancelled here).
         bool seen = false;
         PlatformScriptInput([&] {
           char16_t title[64] = {};
           const PlatformWindow dialog = PlatformGetActiveWindow();
           PlatformGetWindowText(dialog, title, 64);
           seen = std::u16string(title) == u"Video Effect Plugins";
           PlatformSendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
         });
         // This opener gives back no value, so the title seen by the script is the row's evidence.
         // An opener that does nothing never runs the script, and seen stays false.
         OpenVideoEffectPlugins(0);
         PlatformClearInputScript();
         return seen;
       })},
      {"ui/window/EffectDialogHooks.h SetStabiliserOptionsOpener", Registered([] {
         // The options dialog opens over a description and Cancel keeps it.
         std::string description = "data=x&name=Deshaker";
         bool seen = false;
         PlatformScriptInput([&] {
           char16_t title[64] = {};
           const PlatformWindow dialog = PlatformGetActiveWindow();
           PlatformGetWindowText(dialog, title, 64);
           seen = std::u16string(title) == u"Deshaker Options";
           PlatformSendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
         });
         // The description is passed by address, so the dialog could change it. After Cancel it
         // must be the same text, with its fields in the same order.
         const bool changed = OpenStabiliserOptions(0, &description);
         PlatformClearInputScript();
         return seen && !changed && description == "data=x&name=Deshaker";
       })},
      {"effectsui/VideoEffectPluginsDialog.h SetPluginFileChooser", Default("the dialog's own open-file dialog")},
      {"effectsui/TransitionColourSwatch.h SetTransitionColourPick", Registered([] { return HasTransitionColourPick(); })},
      {"ui/window/FeatureSearchBox.h SetFeatureSearchBoxFactory", Waiting("the main window's feature search")},
      {"project/TransitionDialogs.h SetTransitionPropertiesDialog", Registered([] {
         // A page flip's editor opens its corner dialog (cancelled here).
         std::unique_ptr<LTransition> flip(CreateTransition(56));
         if (!flip) return false;
         // The data is set before the dialog opens, so there is a known value to compare with
         // after Cancel. Checking it against a new transition's default could miss a change back
         // to that default.
         flip->SetData(u"01");
         bool seen = false;
         PlatformScriptInput([&] {
           char16_t title[64] = {};
           const PlatformWindow dialog = PlatformGetActiveWindow();
           PlatformGetWindowText(dialog, title, 64);
           seen = std::u16string(title) == u"Page Flip Properties";
           PlatformSendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
         });
         const bool changed = EditTransitionProperties(nullptr, *flip, 5000);
         PlatformClearInputScript();
         return seen && !changed && std::u16string(flip->GetData()) == u"01";
       })},
      {"ui/window/DialogRunners.h RegisterImportFilesJob", Waiting("device item import (the add-files job)")},
      {"ui/window/DialogRunners.h RegisterFileCheckJob", Waiting("device item import (the media-file check job)")},
      // The model's own clip render is the fallback until then.
      {"render/RenderHooks.h SetClipRenderHook", Waiting("clip preview")},
      {"ui/control/ColorPickerDialog.h SetColorPickerMainWindowSource", Via("RegisterControlsServices")},
      {"ui/preview/FramePresenter.h RegisterFramePresenterFactory", Waiting("Preview I (the preview panels' swap-chain presenter)")},
      // The capture layer registers the tape decks it finds.
      {"media/tape/TapeTransport.h RegisterTapeDevice", Waiting("recording and capture")},
      {"effects/vdfilter/VdFilterHost.h SetVdModuleFirstUseHook", Waiting("the main window's autosave")},
  };
  return rows;
}

class StartupSeams : public ::testing::Test {
 protected:
  // A fatal assertion here skips the test's body. Rows that open the World's video or the PNG
  // would otherwise fail one after another with messages that point at the seams and not at the
  // missing media.
  void SetUp() override {
    ASSERT_TRUE(World().mediaMade) << "ffmpeg could not make the media";
    ASSERT_FALSE(PicturePath().empty()) << "the image codecs could not write a picture";
  }
};

TEST_F(StartupSeams, EverySeamTheHeadersDeclareHasOneRowAndEveryRowOneSeam) {
  const std::set<std::string> declared = DeclaredSeams();
  // Guards against a wrong source folder: with no headers found, the first loop below would have
  // nothing to check and would pass.
  ASSERT_FALSE(declared.empty()) << "no headers under " << kSource;
  // The two loops compare the sets in both directions. This one catches a new registration
  // function without a row; the other catches a row left behind when its function was renamed,
  // removed or moved to another header. Non-fatal expectations list all the differences in one
  // run.
  for (const std::string& seam : declared)
    EXPECT_TRUE(Seams().count(seam)) << seam << " has no row: registered at start-up, or the subsystem that will";
  for (const auto& [seam, row] : Seams()) EXPECT_TRUE(declared.count(seam)) << seam << " is no longer declared";
}

TEST_F(StartupSeams, EachRegisteredSeamReachesTheProgramsImplementation) {
  for (const auto& [seam, row] : Seams()) {
    // Header paths hold no space, so the first space separates the path from the name:
    // "frame/FrameHooks.h RegisterFrameHooks" gives "RegisterFrameHooks".
    const std::string function = seam.substr(seam.find(' ') + 1);
    switch (row.kind) {
      case Kind::kRegistered:
        EXPECT_TRUE(row.reaches()) << seam;
        break;
      case Kind::kRegistrar:
        EXPECT_TRUE(CalledAtStartup(function)) << seam << " is never called at start-up";
        break;
      case Kind::kViaRegistrar:
        // For these rows the chain is followed through the sources, since the seam cannot be
        // asked. Its first link is that main/ calls the registrar; the links after it are looked
        // up in the files that define the functions.
        EXPECT_TRUE(CalledAtStartup(row.detail)) << row.detail << " is never called at start-up";
        if (row.inner.empty()) {
          // An open bracket without its partner is enough, because the setter is called with an
          // argument, unlike the registrars, which are searched for with "()".
          EXPECT_NE(DefinitionText(row.detail).find(function + "("), std::string::npos)
              << row.detail << " does not call " << function;
        } else {
          // SetMaskFilterMaker shows the longer chain: RegisterEffectServices is called at
          // start-up, its file must contain "RegisterMaskEffects()", and the file that defines
          // RegisterMaskEffects must contain "SetMaskFilterMaker(".
          EXPECT_NE(DefinitionText(row.detail).find(row.inner + "()"), std::string::npos)
              << row.detail << " does not call " << row.inner;
          EXPECT_NE(DefinitionText(row.inner).find(function + "("), std::string::npos)
              << row.inner << " does not call " << function;
        }
        break;
      // Nothing is called for these three kinds. The row has to say who fills the seam, what it
      // waits for or what is used in its place, so an empty text is a failure.
      case Kind::kRunTime:
      case Kind::kWaiting:
      case Kind::kDefault:
        EXPECT_FALSE(row.detail.empty()) << seam;
        break;
    }
  }
}

// The program's main window is the editor's own, made through the program
// services; until the command handlers land it opens no files and says so.
TEST_F(StartupSeams, MainWindowIsTheEditorsOwn) {
  // Checked fatally, because the next line calls through this pointer.
  ASSERT_NE(ProgramServices().createMainWindow, nullptr);
  LAppWindow* window = ProgramServices().createMainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_NE(dynamic_cast<LMainWindow*>(window), nullptr);
  // Creating the window also makes it the one that GetMainWindow returns; the end of the test
  // checks that destroying it takes that back, so later tests do not find a pointer to a dead
  // window.
  EXPECT_EQ(GetMainWindow(), window);
  const char16_t* arguments[] = {u"roduvido", u"clip.mp4"};
  ::testing::internal::CaptureStderr();
  // The arguments have the form of main()'s, with the program's name first. The message must name
  // clip.mp4 directly after its colon. Standard error is captured just around this call, so output
  // from making the window is not part of the text searched.
  window->OpenCommandLineFiles(arguments, 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("not available in this build: clip.mp4"), std::string::npos);
  ProgramServices().destroyMainWindow(window);
  EXPECT_EQ(GetMainWindow(), nullptr);
}

}  // namespace
