/*
 * Covers conversion between UTF-16, UTF-8 and code pages, into fixed arrays, into temporary
 * buffers and into the string classes. Much of it concerns sizes: when text stays inline, how much
 * heap is requested, and what remains when that request fails. Replaceable allocators record or
 * refuse requests to force those fallbacks, and they put the default back when they go out of
 * scope. The remaining tests check the ASCII block copies against expected stop positions, the
 * lenient UTF-8 check and the counting of surrogate pairs.
 */
#include "base/text/CharsetConversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FailingAllocator.h"
#include "Utf.h"
#include "base/containers/CheckedAlloc.h"

namespace {

// A string that has never held text may have null data, which is read here as empty.
std::u16string Text(const LStringW& s) { return s.data ? std::u16string(s.data, s.length) : u""; }
std::string Text(const LStringA& s) { return s.data ? std::string(s.data, s.length) : ""; }

// Records the size of every allocation and refuses those above a limit.
struct RecordingAllocator {
  // The allocator is installed as a plain function pointer and has no object to refer to, so its
  // state is static and shared by all instances.
  static std::atomic<size_t>& Last() {
    static std::atomic<size_t> last{0};
    return last;
  }
  static std::atomic<size_t>& Limit() {
    static std::atomic<size_t> limit{SIZE_MAX};
    return limit;
  }
  static void* Allocate(size_t n) {
    // The size is recorded before the limit is applied, so Last also shows a refused request.
    Last() = n;
    return n > Limit() ? nullptr : std::malloc(n);
  }
  explicit RecordingAllocator(size_t limit = SIZE_MAX) {
    Limit() = limit;
    SetRawAllocatorForTesting(&Allocate);
  }
  ~RecordingAllocator() { SetRawAllocatorForTesting(nullptr); }
};

TEST(LUtf8Buf, InlineUpTo85UnitsThenHeapOfSixPerUnit) {
  // Six bytes are reserved per unit plus one for the terminator. 85 units need 85 * 6 + 1 = 511
  // bytes and stay inline; 86 need 517, which is the heap request checked below.
  std::u16string short85(85, u'\u00E9');
  LUtf8Buf inlined(short85.c_str());
  EXPECT_EQ(inlined.heap, nullptr);
  EXPECT_EQ(std::string(inlined.text), U8(short85));

  std::u16string long86(86, u'\u00E9');
  RecordingAllocator recording;
  LUtf8Buf heaped(long86.c_str());
  EXPECT_NE(heaped.heap, nullptr);
  EXPECT_EQ(RecordingAllocator::Last(), 517u);
  EXPECT_EQ(std::string(heaped.text), U8(long86));

  LUtf8Buf empty{LStringW()};
  EXPECT_STREQ(empty.text, "");
}

TEST(LUtf8Buf, FallsBackToSmallerHeapThenCutInlineCopy) {
  std::u16string text(300, u'\u00E9');  // 600 bytes of UTF-8
  {
    // For 300 units the first request is 1801 bytes and the second 601. The limit of 1800 refuses
    // the first and lets the second through, which exactly holds the 600 bytes of text and the
    // terminator.
    RecordingAllocator refuseBig(text.size() * 6);  // 6n + 1 fails, 2n + 1 succeeds
    LUtf8Buf smaller(text.c_str());
    EXPECT_NE(smaller.heap, nullptr);
    EXPECT_EQ(std::strlen(smaller.text), 600u);
  }
  int32_t before = AllocationFailureCount();
  FailingAllocator failing(0);
  LUtf8Buf cut(text.c_str());
  // Three requests are counted as failed before the constructor gives up on the heap and uses the
  // inline array.
  EXPECT_EQ(AllocationFailureCount(), before + 3);
  EXPECT_EQ(cut.heap, nullptr);
  // The cut falls between characters: 255 two-byte characters make 510 bytes, and byte 511 would
  // be half of the next one.
  EXPECT_EQ(std::strlen(cut.text), 510u);  // whole characters within 511 bytes
}

TEST(LWideBuf, InlineUpTo259BytesThenHeap) {
  std::string bytes259(259, 'a');
  LWideBuf inlined(bytes259.c_str());
  EXPECT_EQ(inlined.heap, nullptr);
  EXPECT_EQ(std::u16string(inlined.text), U16(bytes259));

  std::string bytes260(260, 'b');
  LWideBuf heaped(bytes260.c_str());
  EXPECT_NE(heaped.heap, nullptr);
  EXPECT_EQ(std::u16string(heaped.text), U16(bytes260));

  FailingAllocator failing(0);
  LWideBuf cut(bytes260.c_str());
  // Without heap memory the text is cut to what fits inline, 259 units and the terminator, so the
  // last of the 260 characters is lost.
  EXPECT_EQ(std::char_traits<char16_t>::length(cut.text), 259u);
}

TEST(FixedArrays, ConversionsCutAtTheLastElementAndTerminate) {
  char16_t wide[4];
  // A return of 0 means the text was cut, yet the array still holds a terminated prefix. On
  // success the count includes the terminator, so "ab" gives 3.
  EXPECT_EQ(Utf8ToWideN(wide, "abcdef", 4), 0);
  EXPECT_EQ(std::u16string(wide), u"abc");
  EXPECT_EQ(Utf8ToWideN(wide, "ab", 4), 3);
  EXPECT_EQ(std::u16string(wide), u"ab");

  char bytes[4];
  EXPECT_EQ(WideToUtf8N(bytes, u"ab\u00E9", 4), 0);
  EXPECT_STREQ(bytes, "ab");  // the two bytes of U+00E9 do not fit with the NUL
  EXPECT_EQ(WideToUtf8N(bytes, u"\u00E9", 4), 3);
  EXPECT_STREQ(bytes, "\xC3\xA9");

  char16_t path[kMaxPath];
  Utf8ToWideMaxPath(path, std::string(400, 'x').c_str());
  EXPECT_EQ(std::char_traits<char16_t>::length(path), 259u);
}

TEST(WideToCodePage, TellsWhetherTextWasLost) {
  char bytes[16];
  EXPECT_FALSE(WideToCodePage(1252, bytes, u"a\u263Ab", 16));
  EXPECT_STREQ(bytes, "a?b");  // still written, with the default character
  EXPECT_TRUE(WideToCodePage(1252, bytes, u"caf\u00E9", 16));
  EXPECT_STREQ(bytes, "caf\xE9");
  EXPECT_TRUE(WideToCodePage(65001, bytes, u"\u263A", 16));
  EXPECT_STREQ(bytes, "\xE2\x98\xBA");
  // False has two meanings here. A character that the code page lacks still leaves converted text,
  // while a buffer that is too small leaves an empty string.
  EXPECT_FALSE(WideToCodePage(1252, bytes, u"too long for four", 4));
  EXPECT_STREQ(bytes, "");
}

TEST(StringConversions, SetUtf8) {
  LStringW s(u"old text");
  char16_t* buffer = s.data;
  s.SetUtf8("");
  EXPECT_EQ(s.data, buffer);  // emptied, buffer kept
  EXPECT_EQ(s.length, 0u);
  s.SetUtf8("h\xC3\xA9\xFF");
  EXPECT_EQ(Text(s), u"h\u00E9\uFFFD");
  EXPECT_EQ(s.data[s.length], 0);

  LStringW unchanged(u"keep");
  FailingAllocator failing(0);
  // The new text needs more room than the string has. When that allocation fails, the old text
  // stays whole.
  unchanged.SetUtf8(std::string(100, 'x').c_str());
  EXPECT_EQ(Text(unchanged), u"keep");
}

TEST(StringConversions, AssignWide) {
  LStringA s;
  // These are 4 units, as the last character is a surrogate pair, so the reservation is 6 * 4 + 1
  // = 25 even though the UTF-8 text takes only 7 bytes.
  s.AssignWide(u"h\u00E9\U0001F600", 4);
  EXPECT_EQ(Text(s), "h\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(s.capacity, 25u);  // 6n + 1
  s.AssignWide(u"ab", 2);      // fits in place
  EXPECT_EQ(s.capacity, 25u);
  EXPECT_EQ(Text(s), "ab");
  s.AssignWide(u"", 0);
  EXPECT_EQ(Text(s), "");

  // Six bytes per unit would be 240000 here. Past the threshold the exact length is measured
  // first, giving a capacity of 40000 + 1.
  std::u16string big(40000, u'a');  // 6n reaches 200000: measured size
  LStringA large;
  large.AssignWide(big.data(), big.size());
  EXPECT_EQ(large.capacity, 40001u);
  EXPECT_EQ(large.length, 40000u);

  // When the generous reservation fails, the exact one is tried.
  std::u16string hundred(100, u'z');
  LStringA retried;
  {
    // For 100 units the generous request of 601 bytes exceeds the limit of 200, while the exact
    // one of 101 passes.
    RecordingAllocator refuseBig(200);
    retried.AssignWide(hundred.data(), hundred.size());
  }
  EXPECT_EQ(Text(retried), std::string(100, 'z'));

  LStringA failed;
  FailingAllocator failing(0);
  failed.AssignWide(hundred.data(), hundred.size());
  EXPECT_EQ(failed.data, nullptr);
}

TEST(StringConversions, CodePagesAndAnsi) {
  LStringW s;
  s.SetFromCodePage(1252, LStringA("caf\xE9"));
  EXPECT_EQ(Text(s), u"caf\u00E9");
  LStringA withNul;
  // The explicit length of 5 is needed to get the embedded NUL into the string; a plain C string
  // would end after "ab".
  withNul.Append("ab\0cd", 5);
  s.SetFromCodePage(1252, withNul);
  EXPECT_EQ(Text(s), u"ab");  // the length stops at the first NUL

  LStringA ansi;
  ansi.SetAnsi(u"abc");
  EXPECT_EQ(ansi.length, 3u);
  EXPECT_EQ(Text(ansi), "abc");
}

// A non-ASCII unit at every position of an exactly sized heap buffer: the
// block copies must stop at the same place as a one-by-one loop and never
// read past the buffer.
TEST(AsciiPrefix, BlockCopiesMatchTheSimpleLoop) {
  for (size_t n = 0; n <= 40; ++n) {
    // When bad equals n no stopping unit is planted, and the whole run must be copied.
    for (size_t bad = 0; bad <= n; ++bad) {
      std::unique_ptr<char16_t[]> wide(new char16_t[n]);
      std::unique_ptr<char[]> bytes(new char[n]);
      for (size_t i = 0; i < n; ++i) {
        wide[i] = static_cast<char16_t>('a' + i % 26);
        bytes[i] = static_cast<char>('a' + i % 26);
      }
      if (bad < n) {
        // Even positions get a non-ASCII value and odd ones a NUL, since both must end the prefix.
        // 0x80 is the first value past ASCII, so it tests the boundary itself.
        wide[bad] = bad % 2 ? 0 : 0x80;
        bytes[bad] = bad % 2 ? 0 : static_cast<char>(0xC3);
      }
      std::unique_ptr<char[]> outBytes(new char[n]);
      std::unique_ptr<char16_t[]> outWide(new char16_t[n]);
      ASSERT_EQ(CopyAsciiPrefix(outBytes.get(), wide.get(), n), bad);
      ASSERT_EQ(CopyAsciiPrefixToWide(outWide.get(), bytes.get(), n), bad);
      for (size_t i = 0; i < bad; ++i) {
        ASSERT_EQ(outBytes[i], bytes[i]);
        ASSERT_EQ(outWide[i], wide[i]);
      }
    }
  }
  char out[32];
  EXPECT_EQ(CopyAsciiPrefix(out, u"abc\u00E9", 4), 3u);
  // The count ends the copy here: the source has 20 ASCII units, but only 10 may be taken.
  EXPECT_EQ(CopyAsciiPrefix(out, u"abcdefghijklmnopqrst", 10), 10u);
}

TEST(Utf8Checks, LenientValidity) {
  struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"", true},
      {"h\xC3\xA9", true},
      {"\xC3", false},
      {"\xC3\x28", false},
      {"\x80", false},
      {"\xFC\x80\x80\x80\x80\x80", true},  // the old six-byte form passes
      {"\xFC\x80\x80\x80\x80", false},     // runs past the end
      {"\xE2\x98\xBA", true},
      {"\xFE", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(Utf16Units, CountsPairsAndStopsAtTheEnd) {
  // Two code points are the letter, one unit, and the pair, two units, which makes 3. Asking for
  // 10 stops at the terminator after 4 units.
  EXPECT_EQ(CountUnitsForCodePoints(u"a\U0001F600b", 2), 3u);
  EXPECT_EQ(CountUnitsForCodePoints(u"a\U0001F600b", 10), 4u);
  // A lone surrogate right before the NUL never steps over it.
  std::unique_ptr<char16_t[]> text(new char16_t[3]{u'a', char16_t(0xD83D), 0});
  EXPECT_EQ(CountUnitsForCodePoints(text.get(), 5), 2u);

  char16_t high, low;
  // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
  // 0x200, to 0xDC00.
  CodePointToUtf16(0x1F600, &high, &low);
  EXPECT_EQ(high, 0xD83D);
  EXPECT_EQ(low, 0xDE00);
  // A code point that fits one unit comes back in `low`, with `high` set to 0 to show that there
  // is no pair.
  CodePointToUtf16('A', &high, &low);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(low, u'A');
}

}  // namespace
