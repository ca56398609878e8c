// Test helpers for the demultiplexers: the files made with ffmpeg for this
// build tree, ffprobe's packet list of one stream, a reader's packets, and
// the comparison of both (sizes and key flags equal, time stamps equal up
// to one constant shift), and the MD5 of an I420 frame as framemd5 hashes it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ffprobe.h"
#include "Utf.h"
#include "base/digests/Md5.h"
#include "frame/VideoFrame.h"
#include "media/containers/ContainerReader.h"

// A file of testdata/media (made by tests/media/make_fixtures.sh).
inline std::string MediaFixture(const std::string& name) {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/media/" + name;
}

struct PacketFacts {
  int64_t pts = kNoTimestamp;
  int64_t dts = kNoTimestamp;
  int64_t size = 0;
  bool key = false;
};

// ffprobe's packets of one stream ("v:0", "a:0"); N/A stamps stay kNoTimestamp.
inline std::vector<PacketFacts> ProbePackets(const std::string& file, const std::string& stream) {
  std::string text =
      RunFfprobe("-select_streams " + stream + " -show_entries packet=pts,dts,size,flags -of csv=p=0", file);
  std::vector<PacketFacts> packets;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, ',')) fields.push_back(field);
    if (fields.size() < 4) continue;
    PacketFacts p;
    if (fields[0] != "N/A") p.pts = std::stoll(fields[0]);
    if (fields[1] != "N/A") p.dts = std::stoll(fields[1]);
    p.size = std::stoll(fields[2]);
    p.key = fields[3].find('K') != std::string::npos;
    packets.push_back(p);
  }
  return packets;
}

// Every packet the reader delivers from its position on (at most limit).
inline std::vector<PacketFacts> ReadPackets(LContainerReader& reader, size_t limit = 100000) {
  std::vector<PacketFacts> packets;
  LMediaPacket packet;
  while (packets.size() < limit && reader.ReadPacket(packet)) {
    PacketFacts p;
    p.pts = packet.pts;
    p.dts = packet.dts;
    p.size = packet.size;
    p.key = packet.keyFrame != 0;
    packets.push_back(p);
  }
  return packets;
}

// Sizes and key flags equal; each stamp that ffprobe knows differs from
// ours by the same amount throughout (one amount for pts and dts alike).
// A presentation stamp the reader raised from below zero (its decode stamp
// stays negative) is not compared.
inline void ExpectSamePackets(const std::vector<PacketFacts>& ours, const std::vector<PacketFacts>& probe,
                              const std::string& what) {
  ASSERT_FALSE(probe.empty()) << what << ": ffprobe listed no packets";
  ASSERT_EQ(ours.size(), probe.size()) << what;
  bool haveShift = false;
  int64_t shift = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].size, probe[i].size) << what << " packet " << i;
    EXPECT_EQ(ours[i].key, probe[i].key) << what << " packet " << i;
    bool raised = ours[i].dts < 0 && ours[i].pts >= 0 && ours[i].pts != ours[i].dts;
    for (auto [mine, theirs] : {std::pair{ours[i].pts, probe[i].pts}, std::pair{ours[i].dts, probe[i].dts}}) {
      if (theirs == kNoTimestamp || (raised && mine == ours[i].pts)) continue;
      if (!haveShift) {
        shift = mine - theirs;
        haveShift = true;
      }
      EXPECT_EQ(mine - theirs, shift) << what << " packet " << i << " (stamps " << mine << ", " << theirs << ")";
    }
  }
  EXPECT_TRUE(haveShift) << what;
}

// MD5 of the visible planes, tightly packed, as rawvideo yuv420p hashes them.
inline std::string HashI420(LVideoFrame& frame) {
  LImageBuffer& b = frame.buffer;
  LMd5 md5;
  int w = b.width, h = b.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (int y = 0; y < h; ++y) md5.Update(b.GetBits() + y * b.stride0, static_cast<uint32_t>(w));
  for (int y = 0; y < ch; ++y) md5.Update(b.GetPlane1Bits() + y * b.stride1, static_cast<uint32_t>(cw));
  for (int y = 0; y < ch; ++y) md5.Update(b.GetPlane2Bits() + y * b.stride2, static_cast<uint32_t>(cw));
  char16_t hex[33];
  md5.FinalHex(hex);
  return U8(hex);
}
