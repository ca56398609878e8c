// Compiles resource-script text with windres and reads the .res file it
// writes, so tests can judge resource bytes against the real tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ProgramOutput.h"
#include "ScratchFolder.h"

inline constexpr const char* kWindres = "/usr/bin/x86_64-w64-mingw32-windres";

inline bool WindresInstalled() { return std::filesystem::exists(kWindres); }

// The resources with ordinal type and name, by (type, name); what windres
// said lands in *said.
inline std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> WindresCompile(const std::string& script,
                                                                                     std::string* said) {
  ScratchFolder folder;
  const std::string rc = folder.Native("judge.rc"), res = folder.Native("judge.res");
  {
    std::ofstream out(rc);
    out << script;
  }
  std::string output = ProgramOutput({kWindres, "-J", "rc", "-O", "res", "-i", rc, "-o", res});
  if (said) *said = output;
  std::ifstream in(res, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto dword = [&](size_t p) {
    return static_cast<uint32_t>(file[p] | (file[p + 1] << 8) | (file[p + 2] << 16) | (uint32_t{file[p + 3]} << 24));
  };
  auto word = [&](size_t p) { return static_cast<uint16_t>(file[p] | (file[p + 1] << 8)); };
  std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> out;
  size_t at = 0;
  while (at + 16 <= file.size()) {
    const uint32_t dataSize = dword(at), headerSize = dword(at + 4);
    const size_t data = at + headerSize;
    if (headerSize < 16 || data + dataSize > file.size()) break;
    if (word(at + 8) == 0xFFFF && word(at + 12) == 0xFFFF)
      out[{word(at + 10), word(at + 14)}].assign(file.begin() + static_cast<std::ptrdiff_t>(data),
                                                 file.begin() + static_cast<std::ptrdiff_t>(data + dataSize));
    at = (data + dataSize + 3) / 4 * 4;
  }
  return out;
}
