// Writing RTF: LRtfWriter over a 1 MB styled document against unrtf reading
// the same text (timed around the process), and the RTF round trip of a
// text clip editor keystroke over 1 KB of text (write out, read back).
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

const LRichText& MegabyteDocument() {
  static LRichText d;
  if (d.text.length == 0) StyledRtfDocument(580000, d);
  return d;
}

void BM_WriteRtfMegabyte(benchmark::State& state) {
  const LRichText& d = MegabyteDocument();
  size_t bytes = 0;
  for (auto _ : state) {
    LStringA out;
    benchmark::DoNotOptimize(LRtfWriter(d, &out).WriteDocument());
    bytes = out.length;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteRtfMegabyte)->Unit(benchmark::kMillisecond);

void BM_UnrtfReadsTheMegabyte(benchmark::State& state) {
  if (std::system("command -v unrtf >/dev/null 2>&1") != 0) {
    state.SkipWithError("unrtf is not installed");
    return;
  }
  LStringA rtf;
  LRtfWriter(MegabyteDocument(), &rtf).WriteDocument();
  char folder[] = "/tmp/roduvido-bench-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  const std::string path = std::string(folder) + "/text.rtf";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(rtf.c_str(), 1, rtf.length, f);
  std::fclose(f);
  const std::string command = "unrtf --text '" + path + "' >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.length));
  unlink(path.c_str());
  rmdir(folder);
}
BENCHMARK(BM_UnrtfReadsTheMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text half of a keystroke commit: the editor's RTF out and the owner's
// read back into the clip's document.
void BM_KeystrokeRtfRoundTrip1K(benchmark::State& state) {
  LRichText d;
  StyledRtfDocument(1024, d);
  for (auto _ : state) {
    LStringA out;
    LRtfWriter(d, &out).WriteDocument();
    LRichText back;
    benchmark::DoNotOptimize(ReadRtfDocument(out.c_str(), &back));
  }
}
BENCHMARK(BM_KeystrokeRtfRoundTrip1K)->Unit(benchmark::kMicrosecond);

}  // namespace
