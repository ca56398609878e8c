// The export dialogs' record and presets: reading and writing the project
// line beside Python's parse_qsl and urlencode on the same line, and the
// start-up preset pass (unchanged, and the first write beside `cp -r` of
// the same tree), and a change of file format in the format panel.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/Settings.h"
#include "base/text/Strings.h"
#include "export/settings/BuiltInPresets.h"
#include "exportui/FormatPanelModel.h"
#include "platform/KeyStore.h"
#include "project/ExportConfig.h"

namespace {

// A private settings store and data folder for the whole run.
struct Scratch {
  std::string root;
  Scratch() {
    char pattern[] = "/tmp/exportdlg-bench-XXXXXX";
    root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    SetKeyStoreFolderForTesting(kKeyRootCurrentUser, (root + "/keys").c_str());
    RegisterSettingsStore();
  }
  ~Scratch() { std::system(("rm -rf '" + root + "'").c_str()); }
};

Scratch& World() {
  static Scratch scratch;
  return scratch;
}

std::string SampleLine() {
  World();
  std::unique_ptr<LExportConfig> c(CreateExportConfig());
  CopyMaxPathW(c->Youtube_Title, u"Holiday & friends = 100% é 日本語");
  c->Youtube_Description.Assign(u"A day out by the sea, with 50% more sun & more = fun. 海辺の一日");
  CopyMaxPathW(c->Youtube_Keywords, u"sea,holiday,夏");
  LStringA line;
  c->WriteParams(&line);
  return std::string(line.c_str(), line.length - 1);
}

void BM_ReadAndWriteStateLine(benchmark::State& state) {
  std::string line = SampleLine();
  std::unique_ptr<LExportConfig> c(CreateExportConfig());
  LStringA out;
  for (auto _ : state) {
    c->ReadParams(line.c_str());
    c->WriteParams(&out);
    benchmark::DoNotOptimize(out.c_str());
  }
}
BENCHMARK(BM_ReadAndWriteStateLine);

// Python's parse_qsl and urlencode(quote_via=quote) on the same line, timed
// by Python itself; each iteration reports its time per round trip.
void BM_PythonParseQslUrlencode(benchmark::State& state) {
  std::string line = SampleLine();
  std::string file = World().root + "/line.txt";
  std::ofstream(file) << line;
  std::string command =
      "python3 -c \"import sys,timeit,urllib.parse as u; s=open(sys.argv[1]).read(); n=2000; "
      "print(timeit.timeit(lambda: u.urlencode(u.parse_qsl(s, keep_blank_values=True), quote_via=u.quote), "
      "number=n)/n)\" '" + file + "'";
  double perLoop = 0;
  if (FILE* p = popen(command.c_str(), "r")) {
    if (std::fscanf(p, "%lf", &perLoop) != 1) perLoop = 0;
    pclose(p);
  }
  for (auto _ : state) state.SetIterationTime(perLoop);
}
BENCHMARK(BM_PythonParseQslUrlencode)->UseManualTime()->Iterations(10);

void BM_UnchangedPresetPass(benchmark::State& state) {
  World();
  WriteAllBuiltInPresets();
  for (auto _ : state) benchmark::DoNotOptimize(WriteAllBuiltInPresets());
}
BENCHMARK(BM_UnchangedPresetPass)->Unit(benchmark::kMillisecond);

void BM_FirstPresetWrite(benchmark::State& state) {
  World();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string data = World().root + "/first" + std::to_string(n++);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(WriteAllBuiltInPresets());
  }
  setenv("XDG_DATA_HOME", (World().root + "/data").c_str(), 1);
}
BENCHMARK(BM_FirstPresetWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

// `cp -r` of the tree the first write makes, each copy timed alone.
void BM_CopyPresetTree(benchmark::State& state) {
  World();
  WriteAllBuiltInPresets();
  std::string from = World().root + "/data/QVX Software";
  int n = 0;
  for (auto _ : state) {
    std::string to = World().root + "/copy" + std::to_string(n++);
    auto start = std::chrono::steady_clock::now();
    std::system(("cp -r '" + from + "' '" + to + "'").c_str());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_CopyPresetTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A change of file format on the computer page with its list refills (the
// format list choice, the settings reloaded, the resolution and frame-rate
// lists filled again, the estimate), alternating between two formats that
// refill (AVI and MP4).
void BM_FormatChangeWithRefills(benchmark::State& state) {
  World();
  std::unique_ptr<LExportConfig> config(CreateExportConfig());
  LExportContentInfo content;
  content.width = 1920;
  content.height = 1080;
  content.frameRate = 29.97;
  LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", &content, config.get());
  panel.Init();
  bool avi = false;
  for (auto _ : state) {
    avi = !avi;
    panel.formats.SelectText(avi ? u".avi" : u".mp4");
    panel.OnCommand(kPanelFormatChosen);
    benchmark::DoNotOptimize(panel.resolutions.Count());
  }
}
BENCHMARK(BM_FormatChangeWithRefills)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
