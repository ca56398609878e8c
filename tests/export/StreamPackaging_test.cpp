// The stream packaging routines on hand-made inputs: PES headers, the PCR
// packet, avcC/hvcC to Annex B, length-prefixed units, ADTS headers and the
// Blu-ray LPCM encoder.
#include <gtest/gtest.h>

#include <vector>

#include "export/jobs/AdtsHeader.h"
#include "export/jobs/LpcmEncoder.h"
#include "export/jobs/NalConversion.h"
#include "export/jobs/PesPacket.h"
#include "export/jobs/TransportPacket.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies n bytes into a vector, so that raw output can be compared and printed as a whole. The
// caller must make sure that n bytes can be read at p.
Bytes Of(const uint8_t* p, uint64_t n) { return Bytes(p, p + n); }

TEST(PesPacket, LengthFieldAndTimeStamps) {
  Bytes payload(70000, 0xAB);
  LPesPacket pes;
  ASSERT_TRUE(BuildPesPacket(&pes, payload.data(), payload.size(), 0xE0, 90000, 87000));
  // The 19 bytes are 6 for start code, stream id and length, 3 for flags and header length, and
  // two time stamps of 5 each.
  EXPECT_EQ(pes.totalLength, 70000 + 19);
  EXPECT_EQ(pes.data.bytes[4], 0);  // too long for the field: left open
  EXPECT_EQ(pes.data.bytes[5], 0);
  EXPECT_EQ(pes.data.bytes[6], 0x84);
  // The top two bits announce PTS and DTS. The smaller packet below has only a PTS and shows 0x80,
  // and without either the byte is 0.
  EXPECT_EQ(pes.data.bytes[7], 0xC0);
  EXPECT_EQ(pes.data.bytes[8], 10);
  // PTS 90000 = 0x15F90 with prefix 0011, DTS 87000 = 0x153D8 with 0001.
  EXPECT_EQ(Of(pes.data.bytes + 9, 10), (Bytes{0x31, 0x00, 0x05, 0xBF, 0x21, 0x11, 0x00, 0x05, 0xA7, 0xB1}));
  EXPECT_EQ(pes.data.bytes[19], 0xAB);

  // Audio of the same size would need a length the field cannot hold.
  EXPECT_FALSE(BuildPesPacket(&pes, payload.data(), payload.size(), 0xC0, 90000, -1));

  uint8_t small[100] = {};
  ASSERT_TRUE(BuildPesPacket(&pes, small, sizeof small, 0xBD, 1, -1));
  EXPECT_EQ(pes.totalLength, 114);
  // The length field counts what follows it: 114 in total less the first 6 bytes, or 3 + 5 + 100 =
  // 108.
  EXPECT_EQ((pes.data.bytes[4] << 8) | pes.data.bytes[5], 108);
  EXPECT_EQ(pes.data.bytes[7], 0x80);
  // A PTS on its own carries the prefix 0010, not the 0011 used when a DTS follows.
  EXPECT_EQ(pes.data.bytes[9] >> 4, 2);
  // A time of -1 means none, so both stamps are left out and the header data length is 0.
  ASSERT_TRUE(BuildPesPacket(&pes, small, sizeof small, 0xBD, -1, -1));
  EXPECT_EQ(pes.data.bytes[7], 0);
  EXPECT_EQ(pes.data.bytes[8], 0);
}

TEST(TransportPacket, PcrPacketFillsTheBody) {
  LTsPacket packet;
  InitTransportPacket(&packet, 3);
  EXPECT_EQ(packet.streamSlot, 3);
  EXPECT_TRUE(packet.hasPayload);
  // The clock runs at 27 MHz and is sent as base * 300 + extension: 450000 * 300 + 299 =
  // 135000299. The extension is at its highest value here, so a carry into the base would show.
  const uint64_t pcr = 27000000ull * 5 + 299;  // base 450000, extension 299
  AddPcrAdaptationField(&packet, pcr);
  uint8_t out[188];
  ASSERT_EQ(SerializeTsPacketHeader(packet, out), 188);
  // The fourth byte, 0x20, announces an adaptation field and no payload, although the packet
  // started with hasPayload set. The field's length is 188 - 4 - 1 = 183, which fills the packet.
  EXPECT_EQ(Of(out, 6), (Bytes{0x47, 0x10, 0x01, 0x20, 183, 0x10}));
  // The base has 33 bits: four whole bytes and the top bit of a fifth. The first byte is widened
  // before its shift by 25, as the result can pass 32 bits.
  uint64_t base = (uint64_t{out[6]} << 25) | (out[7] << 17) | (out[8] << 9) | (out[9] << 1) | (out[10] >> 7);
  uint32_t ext = ((out[10] & 1) << 8) | out[11];
  EXPECT_EQ(base, 450000u);
  EXPECT_EQ(ext, 299u);
  // The six reserved bits between base and extension are sent as ones.
  EXPECT_EQ(out[10] & 0x7E, 0x7E);
  for (int i = 12; i < 188; ++i) ASSERT_EQ(out[i], 0xFF) << i;
}

TEST(NalConversion, AvcRecordBecomesThreeByteStartCodes) {
  Bytes sps(20, 0x67), pps(4, 0x68);
  // The low two bits of 0xFF give the length size less one, so 3 means 4 bytes. The low five bits
  // of 0xE1 count one SPS, and the next two bytes give its length, 20.
  Bytes record = {1, 0x64, 0, 0x1F, 0xFF, 0xE1, 0, 20};
  record.insert(record.end(), sps.begin(), sps.end());
  record.insert(record.end(), {1, 0, 4});
  record.insert(record.end(), pps.begin(), pps.end());
  LPacketBuffer out;
  // Starts at -1, so that the 4 expected below must have been written by the call.
  int32_t nalLength = -1;
  ASSERT_TRUE(DecoderConfigToAnnexB(kNalCodecH264, record.data(), record.size(), &out, &nalLength));
  EXPECT_EQ(nalLength, 4);
  Bytes want = {0, 0, 1};
  want.insert(want.end(), sps.begin(), sps.end());
  want.insert(want.end(), {0, 0, 1});
  want.insert(want.end(), pps.begin(), pps.end());
  EXPECT_EQ(Of(out.bytes, out.length), want);

  // A unit running past the record, an unknown codec: refused, output empty.
  Bytes cut(record.begin(), record.end() - 1);
  EXPECT_FALSE(DecoderConfigToAnnexB(kNalCodecH264, cut.data(), cut.size(), &out, &nalLength));
  EXPECT_EQ(out.length, 0u);
  EXPECT_FALSE(DecoderConfigToAnnexB(7, record.data(), record.size(), &out, &nalLength));
  // Already Annex B: copied as it stands.
  Bytes annexB = {0, 0, 0, 1, 0x67, 0x42};
  ASSERT_TRUE(DecoderConfigToAnnexB(kNalCodecH264, annexB.data(), annexB.size(), &out, &nalLength));
  // A length size of 0 tells the caller that the units already have start codes.
  EXPECT_EQ(nalLength, 0);
  EXPECT_EQ(Of(out.bytes, out.length), annexB);
}

TEST(NalConversion, HevcRecordKeepsParameterSetArrays) {
  // The fixed part of an hvcC record is 23 bytes. Byte 21 holds the length size less one in its
  // low bits, and byte 22 counts the arrays. Each array has a type byte, a 16-bit unit count and
  // then units with 16-bit lengths.
  Bytes record(23, 0);
  record[0] = 1;
  record[21] = 0x03;
  record[22] = 2;
  record.insert(record.end(), {0x20, 0, 1, 0, 2, 0x40, 0x01});  // VPS
  record.insert(record.end(), {0x27, 0, 1, 0, 1, 0x4E});        // SEI: checked, skipped
  LPacketBuffer out;
  int32_t nalLength = 0;
  ASSERT_TRUE(DecoderConfigToAnnexB(kNalCodecH265, record.data(), record.size(), &out, &nalLength));
  EXPECT_EQ(nalLength, 4);
  // These units get four-byte start codes, where the AVC record gave three-byte ones.
  EXPECT_EQ(Of(out.bytes, out.length), (Bytes{0, 0, 0, 1, 0x40, 0x01}));
  record[22] = 0;
  // With no arrays there are no parameter sets to write, and the call fails instead of returning
  // an empty success.
  EXPECT_FALSE(DecoderConfigToAnnexB(kNalCodecH265, record.data(), record.size(), &out, &nalLength));
}

TEST(NalConversion, LengthPrefixedUnitsAndKeyFrames) {
  Bytes data = {0, 0, 0, 2, 0x65, 0x88, 0, 0, 0, 1, 0x41};
  Bytes sets = {0, 0, 1, 0x67, 0, 0, 1, 0x68};
  LStreamPacket in;
  in.data = data.data();
  in.size = static_cast<int64_t>(data.size());
  in.pts = 7;
  in.dts = 5;
  in.timeBaseDen = 90000;
  in.flags = kStreamPacketKey;
  LPacketBuffer buffer;
  LStreamPacket out;
  ASSERT_TRUE(LengthPrefixedToAnnexB(4, in, sets.data(), sets.size(), &buffer, &out));
  Bytes want = sets;
  // Each four-byte length is replaced by a four-byte start code, so the 11 bytes of data keep
  // their size. The key flag puts the 8 bytes of parameter sets in front.
  want.insert(want.end(), {0, 0, 0, 1, 0x65, 0x88, 0, 0, 0, 1, 0x41});
  EXPECT_EQ(Of(out.data, static_cast<uint64_t>(out.size)), want);
  EXPECT_EQ(out.pts, 7);
  EXPECT_EQ(out.dts, 5);
  EXPECT_EQ(out.timeBaseDen, 90000);

  in.flags = 0;
  ASSERT_TRUE(LengthPrefixedToAnnexB(4, in, sets.data(), sets.size(), &buffer, &out));
  // Without the key flag the sets are left out, though they are still passed in.
  EXPECT_EQ(out.size, 11);

  // Goes through each refused call below, and its pts must still be 99 at the end: a failure does
  // not touch the output packet.
  LStreamPacket untouched;
  untouched.pts = 99;
  Bytes zeroUnit = {0, 0, 0, 0, 1};
  Bytes overrun = {0, 0, 0, 9, 1};
  for (const Bytes& bad : {zeroUnit, overrun}) {
    in.data = bad.data();
    in.size = static_cast<int64_t>(bad.size());
    EXPECT_FALSE(LengthPrefixedToAnnexB(4, in, nullptr, 0, &buffer, &untouched));
  }
  in.size = 0;
  EXPECT_FALSE(LengthPrefixedToAnnexB(4, in, nullptr, 0, &buffer, &untouched));
  in.data = data.data();
  in.size = 4;
  EXPECT_FALSE(LengthPrefixedToAnnexB(0, in, nullptr, 0, &buffer, &untouched));
  EXPECT_EQ(untouched.pts, 99);
}

TEST(NalConversion, AnnexBLengthPrefixedSize) {
  Bytes stream = {0, 0, 0, 1, 0x65, 0x88, 0, 0, 0, 0, 1, 0x41, 0x9A};
  // Each of the two units has 2 bytes and a 4-byte length, so 2 * (4 + 2) = 12. The extra zero
  // before the second start code is not counted as part of the first unit.
  EXPECT_EQ(AnnexBLengthPrefixedSize(stream.data(), stream.size()), 12);
  Bytes plain = {0x11, 0x22, 0x33, 0x44, 0x55};
  // Data without a start code keeps its own size.
  EXPECT_EQ(AnnexBLengthPrefixedSize(plain.data(), plain.size()), 5);
  Bytes emptyUnits = {0, 0, 1, 0, 0, 1, 0x09, 0x10};
  // Nothing lies between the two start codes, so that unit is dropped and only 4 + 2 remain.
  EXPECT_EQ(AnnexBLengthPrefixedSize(emptyUnits.data(), emptyUnits.size()), 6);
  EXPECT_EQ(AnnexBLengthPrefixedSize(nullptr, 0), 0);
}

TEST(AdtsHeader, AacLcStereo44100) {
  const uint8_t config[2] = {0x12, 0x10};
  Bytes frame(300, 0x21);
  LStreamPacket in;
  in.data = frame.data();
  in.size = 300;
  in.pts = 1024;
  LPacketBuffer buffer;
  LStreamPacket out;
  ASSERT_TRUE(AddAdtsHeader(config, 2, in, &buffer, &out));
  // The ADTS length includes its own 7-byte header: 300 + 7. Its 13 bits are spread over three
  // bytes, with 307 >> 3 = 38 in the fifth and the low three bits, 3, at the top of the sixth.
  const uint32_t length = 307;
  EXPECT_EQ(Of(out.data, 7), (Bytes{0xFF, 0xF1, 0x50, 0x80, static_cast<uint8_t>(length >> 3),
                                    static_cast<uint8_t>(((length << 5) | 0x1F) & 0xFF), 0xFC}));
  EXPECT_EQ(out.size, 307);
  EXPECT_EQ(out.pts, 1024);
  EXPECT_FALSE(AddAdtsHeader(config, 1, in, &buffer, &out));
  in.size = 0;
  EXPECT_FALSE(AddAdtsHeader(config, 2, in, &buffer, &out));
}

TEST(LpcmEncoder, PacketsOf480StereoFramesPaddedAtTheEnd) {
  LLpcmEncoder refused;
  EXPECT_FALSE(refused.Configure(44100, 2));
  EXPECT_FALSE(refused.Configure(48000, 6));

  LLpcmEncoder encoder;
  ASSERT_TRUE(encoder.Configure(48000, 2));
  // 1000 stereo frames make two full packets of 480 and leave 40 over.
  std::vector<float> samples(2 * 1000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = i == 0 ? 0.5f : i == 1 ? -1.0f : 0.25f;
  ASSERT_TRUE(encoder.EncodeSamples(samples.data(), 1000));
  LStreamPacket p;
  ASSERT_TRUE(encoder.ReceivePacket(&p));
  // 480 frames * 2 channels * 3 bytes = 2880, plus a 4-byte header. The header's first two bytes,
  // 0x0B40, are that 2880.
  EXPECT_EQ(p.size, 2884);
  EXPECT_EQ(Of(p.data, 4), (Bytes{0x0B, 0x40, 0x31, 0xE0}));
  // Samples are big-endian and scaled by 8388607, not 8388608, so -1.0 becomes 0x800001. 0.5 comes
  // to 4194303.5 and is rounded up to 0x400000.
  EXPECT_EQ(Of(p.data + 4, 6), (Bytes{0x40, 0x00, 0x00, 0x80, 0x00, 0x01}));  // 0.5, -1.0 as 24-bit
  EXPECT_EQ(p.pts, 0);
  EXPECT_EQ(p.timeBaseDen, 48000);
  EXPECT_TRUE(p.IsKeyFrame());
  ASSERT_TRUE(encoder.ReceivePacket(&p));
  EXPECT_EQ(p.data[3], 0xC0);
  // Time stamps count frames at 48000 per second, so they advance by 480 with each packet.
  EXPECT_EQ(p.pts, 480);
  // 40 frames are left: held back until the stream is drained, then padded.
  EXPECT_FALSE(encoder.ReceivePacket(&p));
  encoder.Drain();
  ASSERT_TRUE(encoder.ReceivePacket(&p));
  EXPECT_EQ(p.pts, 960);
  // The 40 real frames take 6 bytes each and end at offset 4 + 240 = 244. The last sample
  // therefore lies at 241 to 243, and the padding starts right after it.
  EXPECT_EQ(p.data[4 + 40 * 6 - 1], 0x00);
  EXPECT_EQ(p.data[4 + 40 * 6 - 3], 0x20);  // 0.25 = 0x200000
  for (int i = 4 + 40 * 6; i < 2884; ++i) ASSERT_EQ(p.data[i], 0) << i;
  EXPECT_FALSE(encoder.ReceivePacket(&p));
  // The ring holds one second: more is refused, nothing is half-taken.
  std::vector<float> tooMany(2 * 48001, 0.0f);
  EXPECT_FALSE(encoder.EncodeSamples(tooMany.data(), 48001));
}

}  // namespace
