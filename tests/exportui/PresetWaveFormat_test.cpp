// The wave-format file copied with a stored AVI preset: only a regular
// file of at most 1028 bytes is copied, written anew beside the presets.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "PanelFixture.h"
#include "exportui/PresetWaveFormat.h"

namespace {

class PresetWaveFormat : public PanelStore {};

TEST_F(PresetWaveFormat, OnlySmallRegularFilesAreCopied) {
  ScratchFolder sources;
  auto file = [&](const char* name, size_t bytes) {
    const std::string path = sources.Native(name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it,
    // so the file has its full size before the path is returned.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'w');
    return path;
  };
  // Opening a pipe for reading normally blocks until a writer appears, and none does here, so the
  // copy has to refuse it without waiting.
  const std::string fifo = sources.Native("pipe.wff");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The target holds 100 bytes and would pass on size, so this row is refused for being a link.
  const std::string link = sources.Native("link.wff");
  ASSERT_EQ(symlink(file("target.wff", 100).c_str(), link.c_str()), 0);
  const struct {
    std::string path;
    bool copied;
  } cases[] = {
      {file("exact.wff", 1028), true}, {file("big.wff", 1029), false}, {file("empty.wff", 0), false},
      {sources.Native(""), false},     {fifo, false},                  {link, false},
      {sources.Native("missing.wff"), false},
  };
  char16_t expected[260];
  ASSERT_TRUE(PresetWaveFormatPath(u"ComputerPresets", expected));
  EXPECT_TRUE(U8(expected).ends_with("/ComputerPresets_Custom_AVI.wff"));
  for (const auto& c : cases) {
    std::u16string path = U16(c.path);
    char16_t field[260] = {};
    // Stopping at 259 leaves the last element zero, so the field stays terminated.
    for (size_t i = 0; i < path.size() && i < 259; ++i) field[i] = path[i];
    EXPECT_EQ(CopyPresetWaveFormat(u"ComputerPresets", field), c.copied) << c.path;
    EXPECT_EQ(U8(field), c.copied ? U8(expected) : c.path) << "the path moves only with a copy";
  }
  struct stat copy {};
  // Only the 1028-byte row copies, and it runs first, so this size also shows that the later
  // refusals left the stored file alone.
  ASSERT_EQ(stat(U8(expected).c_str(), &copy), 0);
  EXPECT_EQ(copy.st_size, 1028);
  // The copy itself is the target already: nothing to do.
  char16_t same[260];
  ASSERT_TRUE(PresetWaveFormatPath(u"ComputerPresets", same));
  EXPECT_TRUE(CopyPresetWaveFormat(u"ComputerPresets", same));
}

}  // namespace
