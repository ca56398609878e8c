// The main window's hot paths against GLib's equivalents: a command round
// (base handling, dispatch, count) against activating an action of an
// 850-action group; a settings accessor read against a GKeyFile load and
// lookup; comparing two equal 256 MiB files against `cmp -s`.
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/files/FileCompare.h"
#include "base/system/SettingsAccess.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SettingsAccessors.h"
#include "platform/KeyStore.h"
#include "platform/WindowConstants.h"

// Three pairs of benchmarks set a path of the main window beside a plain equivalent: command
// dispatch, reading one setting, and comparing two large files. The window and settings benchmarks
// first point the current user's key store at a scratch folder and clear that redirection at the
// end. The file pair shares two equal files made on first use, before its timed loops. The
// declaration here gives the spawned process this program's environment, and it stands outside the
// unnamed namespace so that it names the C library's variable.
extern char** environ;

namespace {

// The handler value is kept from being optimized away, and false is returned, so a command passes
// through the whole dispatch without doing any work at its end.
class BenchCommands final : public LMainWindowCommands {
 public:
  bool Run(const LHandlerCall& call) override {
    benchmark::DoNotOptimize(call.handler);
    return false;
  }
  bool ProjectHasMediaClip() override { return true; }
  int64_t CurrentSequence() override { return 0; }
  bool IsEmptySequenceClip(int64_t) override { return false; }
  bool IsProjectClip(int64_t) override { return false; }
  int32_t ExportDestination(uint16_t) override { return -1; }
  int64_t Query(const char*, int64_t, int64_t) override { return 0; }
  void OpenCommandLineFiles(const char16_t* const*, int32_t) override {}
};

class BenchParts final : public LMainWindowParts {
 public:
  LMainPart* Create(LMainPartKind) override { return new LMainPart; }
};

// A toolbar of 850 items, none of them the measured command.
class BenchToolbar final : public LMainToolbarItems {
 public:
  // Knows the ids 20000 to 20849, which makes 850 items. Command 213 lies outside that range, so
  // it gets false and the output arguments stay untouched.
  bool GetItem(uint16_t id, bool* enabled, char16_t* label) override {
    if (id < 20000 || id >= 20850) return false;
    *enabled = true;
    label[0] = u'T';
    label[1] = 0;
    return true;
  }
};

std::string ScratchFolder() {
  char pattern[] = "/tmp/mainwindow-bench-XXXXXX";
  const char* made = mkdtemp(pattern);
  // The name is copied into the returned string before the local array goes away. If no folder
  // could be made, /tmp itself is used.
  return made ? made : "/tmp";
}

void BM_CommandRound(benchmark::State& state) {
  std::string folder = ScratchFolder();
  // The folder is set before the window is constructed, so that settings read from then on come
  // from the scratch store.
  SetKeyStoreFolderForTesting(kKeyRootCurrentUser, folder.c_str());
  BenchCommands commands;
  BenchParts parts;
  BenchToolbar toolbar;
  LMainWindow window(&commands, &parts, &toolbar);
  for (auto _ : state) {
    // Split Clip: base handling, the command table, the usage lookup.
    benchmark::DoNotOptimize(window.DialogProc(WM_COMMAND, 213, 0));
  }
  SetKeyStoreFolderForTesting(kKeyRootCurrentUser, nullptr);
}
BENCHMARK(BM_CommandRound);

void BM_GlibActionActivate(benchmark::State& state) {
  GSimpleActionGroup* group = g_simple_action_group_new();
  int activations = 0;
  for (int i = 0; i < 850; ++i) {
    std::string name = "cmd" + std::to_string(1000 + i);
    GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
    // The plus sign turns the lambda into a plain function pointer, which the G_CALLBACK cast
    // needs. The counter's address is passed as user data, so the counter has to outlive the
    // group.
    g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer count) {
                       ++*static_cast<int*>(count);
                     }),
                     &activations);
    g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action));
    // The group took its own reference when the action was added, so dropping this one leaves the
    // group as the owner.
    g_object_unref(action);
  }
  // The names run from cmd1000 to cmd1849, so this one exists; it was added at i = 213.
  for (auto _ : state) g_action_group_activate_action(G_ACTION_GROUP(group), "cmd1213", nullptr);
  benchmark::DoNotOptimize(activations);
  g_object_unref(group);
}
BENCHMARK(BM_GlibActionActivate);

void BM_AccessorRead(benchmark::State& state) {
  std::string folder = ScratchFolder();
  SetKeyStoreFolderForTesting(kKeyRootCurrentUser, folder.c_str());
  // The value is stored before the loop, so each read finds an entry to return.
  WriteSettingInt(u"Settings", u"AddClipPosition", 3);
  for (auto _ : state) benchmark::DoNotOptimize(GetAddClipPosition());
  SetKeyStoreFolderForTesting(kKeyRootCurrentUser, nullptr);
}
BENCHMARK(BM_AccessorRead);

void BM_GKeyFileLoadAndLookup(benchmark::State& state) {
  std::string path = ScratchFolder() + "/settings.ini";
  FILE* file = std::fopen(path.c_str(), "w");
  if (file) {
    std::fputs("[Settings]\nAddClipPosition=3\nShowWelcomeDialog=1\nSingleClipPreview=1\n", file);
    std::fclose(file);
  }
  for (auto _ : state) {
    // A new key file is loaded in each pass, so opening and parsing the file is timed together
    // with the lookup.
    GKeyFile* keys = g_key_file_new();
    g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, nullptr);
    benchmark::DoNotOptimize(g_key_file_get_integer(keys, "Settings", "AddClipPosition", nullptr));
    g_key_file_free(keys);
  }
}
BENCHMARK(BM_GKeyFileLoadAndLookup);

// Two equal files of 256 MiB, made once.
const std::string& EqualFiles() {
  static const std::string folder = [] {
    std::string made = ScratchFolder();
    std::vector<char> block(1 << 20);
    // Each byte is bits 24 to 31 of the product, which scatters the values: byte 0 is 0 and byte 1
    // is 0x9E. The pattern depends only on the index.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u >> 24);
    for (const char* name : {"/a", "/b"}) {
      FILE* file = std::fopen((made + name).c_str(), "wb");
      if (!file) continue;
      // Writing the 1 MiB block 256 times gives 268,435,456 bytes without holding a whole file in
      // memory. Both files get the same block, so a comparison finds no difference that would let
      // it stop early.
      for (int i = 0; i < 256; ++i) std::fwrite(block.data(), 1, block.size(), file);
      std::fclose(file);
    }
    return made;
  }();
  return folder;
}

void BM_FilesAreIdentical256MiB(benchmark::State& state) {
  const std::string& folder = EqualFiles();
  std::u16string a(u"/a");
  std::u16string b(u"/b");
  // The folder name is widened char by char, which is correct for the ASCII path made above.
  std::u16string base(folder.begin(), folder.end());
  for (auto _ : state) benchmark::DoNotOptimize(FilesAreIdentical(nullptr, (base + a).c_str(), (base + b).c_str()));
}
// The count is fixed at five, because each pass goes through 256 MiB in both files.
BENCHMARK(BM_FilesAreIdentical256MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CmpSilent256MiB(benchmark::State& state) {
  const std::string& folder = EqualFiles();
  std::string a = folder + "/a";
  std::string b = folder + "/b";
  for (auto _ : state) {
    // The list must end with a null pointer. The casts are there because the spawn call takes
    // pointers to non-const char.
    char* argv[] = {const_cast<char*>("cmp"), const_cast<char*>("-s"), a.data(), b.data(), nullptr};
    pid_t pid = 0;
    int status = -1;
    // Waiting for the child puts its whole run into the measured time, process start included, and
    // also collects it. If the spawn fails, nothing is waited for and status stays -1.
    if (posix_spawnp(&pid, "cmp", nullptr, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_CmpSilent256MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
