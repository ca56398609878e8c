// The transport stream tables judged outside: FFmpeg's CRC over a section
// with its CRC is zero, and ffprobe finds program 1 with its PMT on PID
// 0x100 in a stream of our PAT and PMT packets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/crc.h>
}

#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "export/jobs/TsTables.h"

namespace {

TEST(TsTableJudges, OneProgramPatAndItsPmtReadAsProgramOne) {
  uint8_t pat[188], pmt[188];
  const LTsProgram program = {1, 0x0100};
  BuildPat(pat, &program, 1, 0);
  const int sectionLength = ((pat[6] & 0x0F) << 8) | pat[7];
  EXPECT_EQ(sectionLength, 13);
  // Pointer field, 3 header bytes and the section: the rest is fill.
  const int end = 5 + 3 + sectionLength;
  int fill = 0;
  for (int i = end; i < 188; ++i) fill += pat[i] == 0xFF;
  EXPECT_EQ(fill, 167);
  EXPECT_EQ(end + 167, 188);
  const AVCRC* table = av_crc_get_table(AV_CRC_32_IEEE);
  EXPECT_EQ(av_crc(table, 0xFFFFFFFF, pat + 5, static_cast<size_t>(3 + sectionLength)), 0u);

  const LTsStream streams[] = {{0x02, 0x1011}};
  BuildPmt(pmt, 0x0100, nullptr, 0, streams, 1, 0);
  const int pmtLength = ((pmt[6] & 0x0F) << 8) | pmt[7];
  EXPECT_EQ(av_crc(table, 0xFFFFFFFF, pmt + 5, static_cast<size_t>(3 + pmtLength)), 0u);

  ScratchFolder folder;
  const std::string path = folder.Native("tables.ts");
  std::string bytes;
  for (int i = 0; i < 8; ++i) {
    pat[3] = static_cast<uint8_t>(0x10 | (i & 15));
    pmt[3] = static_cast<uint8_t>(0x10 | (i & 15));
    bytes.append(reinterpret_cast<char*>(pat), 188);
    bytes.append(reinterpret_cast<char*>(pmt), 188);
  }
  WriteBytes(path, bytes);
  const std::string probe = RunFfprobe("-show_programs -of compact=nk=0", path);
  EXPECT_NE(probe.find("program_id=1"), std::string::npos) << probe;
  EXPECT_NE(probe.find("pmt_pid=256"), std::string::npos) << probe;
}

}  // namespace
