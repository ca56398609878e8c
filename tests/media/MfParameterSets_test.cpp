// avcC and hvcC records into start-code parameter sets, and length-prefixed
// packets into start codes: sizes measured before writing, lengths that run
// past their data refused.
#include "media/mediafoundation/MfParameterSets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Avcc(const std::vector<Bytes>& sps, const std::vector<Bytes>& pps) {
  Bytes r = {1, 100, 0, 40, 0xFF, static_cast<uint8_t>(0xE0 | sps.size())};
  for (const Bytes& s : sps) {
    r.push_back(static_cast<uint8_t>(s.size() >> 8));
    r.push_back(static_cast<uint8_t>(s.size()));
    r.insert(r.end(), s.begin(), s.end());
  }
  r.push_back(static_cast<uint8_t>(pps.size()));
  for (const Bytes& p : pps) {
    r.push_back(0);
    r.push_back(static_cast<uint8_t>(p.size()));
    r.insert(r.end(), p.begin(), p.end());
  }
  return r;
}

Bytes AsVector(const LAnnexBBlock& b) { return Bytes(b.data, b.data + b.size); }

TEST(MfParameterSets, AvccWithTwoSpsBeforeThePps) {
  Bytes record = Avcc({{0x67, 1, 2}, {0x67, 3}}, {{0x68, 9}});
  EXPECT_EQ(AvccNalLengthSize(record.data(), record.size()), 4);
  LAnnexBBlock out;
  ASSERT_TRUE(ConvertAvccToAnnexB(record.data(), record.size(), &out));
  EXPECT_EQ(AsVector(out), (Bytes{0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x67, 3, 0, 0, 1, 0x68, 9}));

  // An SPS length one past the record, and records of six bytes or less.
  Bytes overrun = record;
  overrun[7] = 4;
  EXPECT_FALSE(ConvertAvccToAnnexB(overrun.data(), overrun.size(), &out));
  EXPECT_EQ(out.size, 0u);
  EXPECT_FALSE(ConvertAvccToAnnexB(record.data(), 6, &out));
  // Cut before the PPS count.
  EXPECT_FALSE(ConvertAvccToAnnexB(record.data(), 14, &out));
  EXPECT_EQ(AvccNalLengthSize(record.data(), 4), 0);
}

TEST(MfParameterSets, HvccKeepsVpsSpsPpsAndChecksCounts) {
  Bytes record(22, 0);
  record[21] = 0x03;  // NAL lengths of 4 bytes
  record.push_back(3);  // three arrays
  auto array = [&](uint8_t type, std::vector<Bytes> units) {
    record.push_back(type);
    record.push_back(0);
    record.push_back(static_cast<uint8_t>(units.size()));
    for (const Bytes& u : units) {
      record.push_back(0);
      record.push_back(static_cast<uint8_t>(u.size()));
      record.insert(record.end(), u.begin(), u.end());
    }
  };
  array(0x20, {{0x40, 1}});
  array(0x27, {{0x4E, 7, 7}});  // SEI: skipped
  array(0xA1, {{0x42, 2}, {0x42, 3}});  // SPS, two of them (type 33 with the completeness bit)
  EXPECT_EQ(HvccNalLengthSize(record.data(), record.size()), 4);
  LAnnexBBlock out;
  ASSERT_TRUE(ConvertHvccToAnnexB(record.data(), record.size(), &out));
  EXPECT_EQ(AsVector(out), (Bytes{0, 0, 1, 0x40, 1, 0, 0, 1, 0x42, 2, 0, 0, 1, 0x42, 3}));

  Bytes noArrays(23, 0);
  EXPECT_TRUE(ConvertHvccToAnnexB(noArrays.data(), noArrays.size(), &out));
  EXPECT_EQ(out.size, 0u);
  Bytes missingArray = record;
  missingArray[22] = 4;  // announces one array more than it holds
  EXPECT_FALSE(ConvertHvccToAnnexB(missingArray.data(), missingArray.size(), &out));
  Bytes zeroCount = record;
  zeroCount[25] = 0;  // the first array's NAL count
  EXPECT_FALSE(ConvertHvccToAnnexB(zeroCount.data(), zeroCount.size(), &out));
  EXPECT_FALSE(ConvertHvccToAnnexB(record.data(), 22, &out));
}

TEST(MfParameterSets, PacketsGrowByTheirStartCodes) {
  // Two NALs with 2-byte lengths.
  Bytes packet = {0, 2, 0x65, 0xAA, 0, 1, 0x41};
  Bytes sets = {0, 0, 1, 0x67, 0, 0, 1, 0x68};
  EXPECT_EQ(AnnexBPacketSize(packet.data(), packet.size(), 2, 0), 4u + 2 + 4 + 1);
  EXPECT_EQ(AnnexBPacketSize(packet.data(), packet.size(), 2, sets.size()), 11u + 8);
  Bytes out(19, 0xEE);
  ASSERT_EQ(WriteAnnexBPacket(packet.data(), packet.size(), 2, sets.data(), sets.size(), out.data(), out.size()), 19u);
  EXPECT_EQ(out, (Bytes{0, 0, 1, 0x67, 0, 0, 1, 0x68, 0, 0, 0, 1, 0x65, 0xAA, 0, 0, 0, 1, 0x41}));
  // Too little room, a length past the end, a stray byte, an odd length size.
  EXPECT_EQ(WriteAnnexBPacket(packet.data(), packet.size(), 2, sets.data(), sets.size(), out.data(), 18), 0u);
  Bytes overrun = {0, 5, 0x65, 0xAA};
  EXPECT_EQ(AnnexBPacketSize(overrun.data(), overrun.size(), 2, 0), 0u);
  Bytes stray = {0, 1, 0x65, 0};
  EXPECT_EQ(AnnexBPacketSize(stray.data(), stray.size(), 2, 0), 0u);
  EXPECT_EQ(AnnexBPacketSize(packet.data(), packet.size(), 3, 0), 0u);
  Bytes one = {1, 0x09};
  EXPECT_EQ(AnnexBPacketSize(one.data(), one.size(), 1, 0), 5u);
}

}  // namespace
