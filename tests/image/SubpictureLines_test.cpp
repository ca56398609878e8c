// The DVD subpicture line coder: the four code lengths, the fill to the
// line end, byte alignment, the output capacity, and libavcodec's dvdsub
// decoder reading a subpicture unit built around our lines.
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "RasterTestSupport.h"
#include "image/codecs/SubpictureLines.h"
#include "image/codecs/SubpictureUnit.h"

namespace {

struct Codes {
  uint8_t table[256];
  Codes() {
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i & 3);
  }
};

Bytes Code(const Bytes& pixels, int32_t width, int32_t lines, uint64_t capacity = 4096) {
  Codes codes;
  Bytes out(capacity);
  int64_t n = EncodeSubpictureLines(out.data(), capacity, pixels.data(), width, width, lines, codes.table);
  if (n < 0) return {0xEE};
  out.resize(size_t(n));
  return out;
}

TEST(SubpictureLines, CodeLengthsAndAlignment) {
  EXPECT_EQ(Code(Bytes(720, 2), 720, 1), (Bytes{0x00, 0x02}));
  EXPECT_EQ(Code({1, 1, 1, 2, 2, 2, 2, 2}, 8, 1), (Bytes{0xD1, 0x60}));
  // 300 that does not reach the end: 255 in 16 bits, 45 in 12 bits, then
  // the last pixel in 4.
  Bytes long_(301, 3);
  long_.back() = 0;
  EXPECT_EQ(Code(long_, 301, 1), (Bytes{0x03, 0xFF, 0x0B, 0x74}));
  // 63 at the end of a line: 12 bits, not the fill code.
  Bytes tail(64, 1);
  tail[0] = 2;
  EXPECT_EQ(Code(tail, 64, 1), (Bytes{0x60, 0xFD}));
  // Every line starts on a byte boundary.
  EXPECT_EQ(Code({1, 2, 3, 1, 2, 3}, 3, 2), (Bytes{0x56, 0x70, 0x56, 0x70}));
  EXPECT_EQ(Code({}, 5, 0), Bytes{});
}

TEST(SubpictureLines, KeepsToItsCapacity) {
  Bytes pixels{1, 2, 3, 1, 2, 3};
  Codes codes;
  Bytes out(3, 0xAA);
  EXPECT_EQ(EncodeSubpictureLines(out.data(), 2, pixels.data(), 3, 3, 2, codes.table), -1);
  EXPECT_EQ(out[2], 0xAA);
  EXPECT_EQ(EncodeSubpictureLines(out.data(), 3, pixels.data(), 3, 3, 2, codes.table), -1);
  EXPECT_EQ(EncodeSubpictureLines(out.data(), 0, pixels.data(), 3, 3, 0, codes.table), 0);
}

// A subpicture unit: the two fields' lines, then one control sequence that
// starts the display with palette, contrast, area and field addresses.
Bytes SubpictureUnit(const Bytes& bitmap, int32_t w, int32_t h) {
  Codes codes;
  Bytes unit(4);
  Bytes field(bitmap.size() * 2 + 16);
  const uint16_t top = uint16_t(unit.size());
  int64_t n = EncodeSubpictureLines(field.data(), field.size(), bitmap.data(), 2 * w, w, (h + 1) / 2, codes.table);
  unit.insert(unit.end(), field.begin(), field.begin() + n);
  const uint16_t bottom = uint16_t(unit.size());
  n = EncodeSubpictureLines(field.data(), field.size(), bitmap.data() + w, 2 * w, w, h / 2, codes.table);
  unit.insert(unit.end(), field.begin(), field.begin() + n);
  const uint16_t control = uint16_t(unit.size());
  PutBE(unit, 0, 2);        // delay
  PutBE(unit, control, 2);  // the last sequence points at itself
  unit.push_back(0x01);     // start display
  unit.insert(unit.end(), {0x03, 0x32, 0x10});  // colours of codes 3, 2, 1, 0
  unit.insert(unit.end(), {0x04, 0xFF, 0xFF});  // all opaque
  const int x2 = w - 1, y2 = h - 1;
  unit.insert(unit.end(), {0x05, 0, uint8_t(x2 >> 8), uint8_t(x2), 0, uint8_t(y2 >> 8), uint8_t(y2)});
  unit.push_back(0x06);
  PutBE(unit, top, 2);
  PutBE(unit, bottom, 2);
  unit.push_back(0xFF);
  unit[0] = uint8_t(unit.size() >> 8), unit[1] = uint8_t(unit.size());
  unit[2] = uint8_t(control >> 8), unit[3] = uint8_t(control);
  return unit;
}

TEST(SubpictureLines, LibavcodecDecodesTheSameBitmap) {
  const int32_t w = 300, h = 7;
  Bytes bitmap(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bitmap[size_t(y) * w + x] = uint8_t(y == 3 ? 2 : x < 70 ? 1 : x < 70 + y * 20 ? 3 : (x / 5) % 4);
  Bytes unit = SubpictureUnit(bitmap, w, h);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
  ASSERT_NE(codec, nullptr);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  ASSERT_EQ(avcodec_open2(context, codec, nullptr), 0);
  AVPacket* packet = av_packet_alloc();
  ASSERT_EQ(av_new_packet(packet, int(unit.size())), 0);
  std::copy(unit.begin(), unit.end(), packet->data);
  AVSubtitle subtitle{};
  int got = 0;
  EXPECT_GT(avcodec_decode_subtitle2(context, &subtitle, &got, packet), 0);
  ASSERT_TRUE(got);
  ASSERT_EQ(subtitle.num_rects, 1u);
  const AVSubtitleRect* rect = subtitle.rects[0];
  ASSERT_EQ(rect->w, w);
  ASSERT_EQ(rect->h, h);
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) wrong += rect->data[0][y * rect->linesize[0] + x] != bitmap[size_t(y) * w + x];
  EXPECT_EQ(wrong, 0);
  avsubtitle_free(&subtitle);
  av_packet_free(&packet);
  avcodec_free_context(&context);
}

// A whole unit for a 720 x 80 band from row 400 of a frame: libavcodec
// places it there and reads the pixel values back as their colour codes.
TEST(SubpictureUnit, LibavcodecDecodesTheBand) {
  const int32_t w = 720, h = 80, top = 400;
  Bytes frame(size_t(w) * 576, 0);
  for (int y = top; y < top + h; ++y)
    for (int x = 0; x < w; ++x) frame[size_t(y) * w + x] = uint8_t((x / 40 + y) % 4);
  Bytes unit(65536);
  int64_t n = EncodeSubpictureUnit(unit.data(), unit.size(), frame.data() + size_t(top) * w, w, 0, top, w, h);
  ASSERT_GT(n, 0);
  EXPECT_EQ(EncodeSubpictureUnit(unit.data(), 20, frame.data() + size_t(top) * w, w, 0, top, w, h), 0);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
  ASSERT_NE(codec, nullptr);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  ASSERT_EQ(avcodec_open2(context, codec, nullptr), 0);
  AVPacket* packet = av_packet_alloc();
  ASSERT_EQ(av_new_packet(packet, int(n)), 0);
  std::copy(unit.begin(), unit.begin() + n, packet->data);
  AVSubtitle subtitle{};
  int got = 0;
  EXPECT_GT(avcodec_decode_subtitle2(context, &subtitle, &got, packet), 0);
  ASSERT_TRUE(got);
  ASSERT_EQ(subtitle.num_rects, 1u);
  const AVSubtitleRect* rect = subtitle.rects[0];
  EXPECT_EQ(rect->x, 0);
  EXPECT_EQ(rect->y, top);
  ASSERT_EQ(rect->w, w);
  ASSERT_EQ(rect->h, h);
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      wrong += rect->data[0][y * rect->linesize[0] + x] != 3 - frame[size_t(top + y) * w + x];
  EXPECT_EQ(wrong, 0);
  avsubtitle_free(&subtitle);
  av_packet_free(&packet);
  avcodec_free_context(&context);
}

}  // namespace
