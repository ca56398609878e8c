// LBufferedFile against the C library: ReadLine over a 100 MB text against
// getline(3), and 4-byte reads against fread of 4 bytes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/files/BufferedFile.h"

namespace {

// The 100 MB text, written once per run: lines of 1 to 120 characters.
const std::string& TextFile() {
  static std::string path;
  if (path.empty()) {
    char folder[] = "/tmp/roduvido-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    path = std::string(folder) + "/text.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::string line;
    uint32_t seed = 12345;
    size_t written = 0;
    // The size is checked before each line, so the last one may pass 100 MiB by up to 121 bytes.
    while (written < 100u << 20) {
      // The fixed first seed and the unsigned wrap-around give the same text on every run.
      seed = seed * 1103515245 + 12345;
      // The high bits choose the length, the remainder by 26 the letter: the first seed here,
      // 3554416254, gives 117 times 'm', and its clear bit 8 a plain line feed.
      line.assign(1 + (seed >> 16) % 120, 'a' + seed % 26);
      line += (seed & 0x100) ? "\r\n" : "\n";
      std::fwrite(line.data(), 1, line.size(), f);
      written += line.size();
    }
    std::fclose(f);
    // Registered after path was constructed, so it runs before path is destroyed; rmdir needs an
    // empty folder, hence unlink first.
    std::atexit([] {
      unlink(path.c_str());
      rmdir(path.substr(0, path.rfind('/')).c_str());
    });
  }
  return path;
}

// Widens byte by byte, which suits ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void BM_ReadLine(benchmark::State& state) {
  // Fetched before the timed loop, so that writing the text is not measured.
  const std::u16string path = Wide(TextFile());
  for (auto _ : state) {
    LBufferedFile file;
    file.Open(path.c_str(), 0);
    char line[1024];
    size_t lines = 0;
    while (file.ReadLine(line, sizeof line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * (100 << 20));
}
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond);

void BM_Getline(benchmark::State& state) {
  const std::string& path = TextFile();
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    // Null and 0 let getline allocate the buffer and grow it; one free per pass releases it.
    char* line = nullptr;
    size_t capacity = 0;
    size_t lines = 0;
    while (getline(&line, &capacity, f) >= 0) ++lines;
    std::free(line);
    std::fclose(f);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * (100 << 20));
}
BENCHMARK(BM_Getline)->Unit(benchmark::kMillisecond);

void BM_SmallReads(benchmark::State& state) {
  const std::u16string path = Wide(TextFile());
  for (auto _ : state) {
    LBufferedFile file;
    file.Open(path.c_str(), 0);
    uint32_t value = 0;
    // Unsigned, so the sum may wrap without harm.
    uint32_t sum = 0;
    while (file.Read(&value, 4) == 4) sum += value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * (100 << 20));
}
BENCHMARK(BM_SmallReads)->Unit(benchmark::kMillisecond);

void BM_Fread(benchmark::State& state) {
  const std::string& path = TextFile();
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    uint32_t value = 0;
    // A tail shorter than 4 bytes makes fread return 0, which ends the loop without adding it.
    uint32_t sum = 0;
    while (std::fread(&value, 4, 1, f) == 1) sum += value;
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * (100 << 20));
}
BENCHMARK(BM_Fread)->Unit(benchmark::kMillisecond);

}  // namespace
