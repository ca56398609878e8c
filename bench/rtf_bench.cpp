// Reading RTF: ReadRtfDocument over 1 MB of styled text with Unicode, as
// our writer lays it out, against unrtf's text conversion of the same file
// (timed around the process).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "StyledRtfDocument.h"
#include "project/clips/RichText.h"
#include "text/RtfReader.h"
#include "text/RtfWriter.h"

namespace {

// 1 MB of RTF from a document of styled lines, written once per run.
const std::string& RtfText() {
  static std::string rtf;
  if (rtf.empty()) {
    LRichText d;
    StyledRtfDocument(580000, d);
    LStringA out;
    LRtfWriter(d, &out).WriteDocument();
    rtf.assign(out.c_str(), out.length);
  }
  return rtf;
}

void BM_ReadRtf(benchmark::State& state) {
  const std::string& rtf = RtfText();
  for (auto _ : state) {
    LRichText d;
    benchmark::DoNotOptimize(ReadRtfDocument(rtf.c_str(), &d));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_UnrtfText(benchmark::State& state) {
  if (std::system("command -v unrtf >/dev/null 2>&1") != 0) {
    state.SkipWithError("unrtf is not installed");
    return;
  }
  char folder[] = "/tmp/roduvido-bench-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  const std::string path = std::string(folder) + "/text.rtf";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(RtfText().data(), 1, RtfText().size(), f);
  std::fclose(f);
  const std::string command = "unrtf --text '" + path + "' >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * RtfText().size()));
  unlink(path.c_str());
  rmdir(folder);
}
BENCHMARK(BM_UnrtfText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
