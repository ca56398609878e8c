// Dropping 10,000 files: our text/uri-list reading (decoding, local-host
// check, sorting by name) beside GLib's g_filename_from_uri over the same
// list, which only decodes.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/window/DroppedFiles.h"

namespace {

// Times two readers on one URI list built before the timed loop: FilesFromUriList takes the whole
// list as bytes and a length and gives UTF-16 paths, while the GLib side splits it, converts URI
// by URI and collects byte strings.
std::string TenThousandUris() {
  std::string list;
  char line[160];
  for (int i = 0; i < 10000; ++i) {
    // Doubled percent signs print as one, giving escapes like %20. 7919 shares no factor with
    // 10000, so each clip number appears once, out of order: 0, 7919, 5838 and so on.
    std::snprintf(line, sizeof line, "file:///home/user/Videos/Holiday%%20%d/Clip%%20%05d%%20%%C3%%A9t%%C3%%A9.mp4\r\n",
                  i % 37, (i * 7919) % 10000);
    list += line;
  }
  return list;
}

void BM_FilesFromUriList(benchmark::State& state) {
  const std::string list = TenThousandUris();
  for (auto _ : state) {
    std::vector<std::u16string> paths =
        FilesFromUriList(reinterpret_cast<const uint8_t*>(list.data()), list.size());
    benchmark::DoNotOptimize(paths.data());
  }
}
BENCHMARK(BM_FilesFromUriList)->Unit(benchmark::kMillisecond);

void BM_GlibFilenameFromUri(benchmark::State& state) {
  const std::string list = TenThousandUris();
  for (auto _ : state) {
    gchar** uris = g_uri_list_extract_uris(list.c_str());
    std::vector<std::string> paths;
    for (gchar** u = uris; *u; ++u) {
      if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
    benchmark::DoNotOptimize(paths.data());
  }
}
BENCHMARK(BM_GlibFilenameFromUri)->Unit(benchmark::kMillisecond);

}  // namespace
