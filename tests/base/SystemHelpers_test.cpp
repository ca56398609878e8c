// The small independent helpers: processor features, start-code conversion,
// CSV fields, command counts and the little containers of media code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/formats/AnnexB.h"
#include "base/editing/CommandUse.h"
#include "platform/CpuFeatures.h"
#include "base/text/CsvField.h"
#include "base/containers/MediaArrays.h"
#include "base/containers/SharedHolder.h"
#include "base/containers/SortCompare.h"

namespace {

TEST(CpuFeatures, TestedBeforeMainWithTheBaselineOfThisMachine) {
  const LCpuFeatures& f = GetCpuFeatures();
  EXPECT_TRUE(f.tested);
#if defined(__x86_64__)
  // Every x86-64 processor has these.
  EXPECT_TRUE(f.mmx);
  EXPECT_TRUE(f.sse);
  EXPECT_TRUE(f.sse2);
  // The compiler's own processor query serves as an independent second opinion, since these two
  // features are not part of the x86-64 baseline.
  EXPECT_EQ(f.sse3, static_cast<bool>(__builtin_cpu_supports("sse3")));
  EXPECT_EQ(f.ssse3, static_cast<bool>(__builtin_cpu_supports("ssse3")));
#endif
}

std::vector<uint8_t> Convert(const std::vector<uint8_t>& in, size_t units) {
  // A three-byte start code becomes a four-byte length, so the output can grow by one byte per
  // unit. The extra byte gives even empty input a real buffer.
  std::vector<uint8_t> out(in.size() + units + 1, 0xEE);
  uint8_t* cursor = out.data();
  EXPECT_TRUE(AnnexBToLengthPrefixed(in.data(), in.size(), &cursor));
  // The converter moves the cursor past the last byte written, and its distance from the start is
  // the output size.
  out.resize(static_cast<size_t>(cursor - out.data()));
  return out;
}

TEST(AnnexBToLengthPrefixed, Table) {
  // In the first row the zero after 0xBB is not part of the unit, so its length is 2. In the
  // second row three short start codes turn 15 bytes into 18, and the empty unit is kept with
  // length 0.
  struct Case {
    std::vector<uint8_t> in, out;
    size_t units;
  } cases[] = {
      {{0, 0, 0, 1, 0x65, 0xAA, 0, 0, 0, 1, 0x41, 0xBB, 0},
       {0, 0, 0, 2, 0x65, 0xAA, 0, 0, 0, 2, 0x41, 0xBB},
       2},
      // Three-byte start codes, an empty unit between two start codes.
      {{0, 0, 1, 0x67, 1, 2, 3, 0, 0, 1, 0, 0, 1, 0x68, 9},
       {0, 0, 0, 4, 0x67, 1, 2, 3, 0, 0, 0, 2, 0x68, 9},
       3},
      // No start code: copied byte for byte.
      {{0x65, 0, 0, 2, 0xFF}, {0x65, 0, 0, 2, 0xFF}, 0},
      {{}, {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.in, c.units), c.out);
}

TEST(AppendCsvField, QuotesDoublesAndBlanks) {
  LStringW line;
  AppendCsvField(&line, u"say \"hi\"");
  EXPECT_EQ(std::u16string(line.c_str()), u"\"say \"\"hi\"\"\"");
  // A comma is put before a field if the line already has text, and the tab and the line break
  // each become a blank.
  AppendCsvField(&line, u"a\tb\nc");
  AppendCsvField(&line, u"");
  EXPECT_EQ(std::u16string(line.c_str()), u"\"say \"\"hi\"\"\",\"a b c\",\"\"");
  EXPECT_EQ(line.length, std::u16string(line.c_str()).size());
}

TEST(CountCommandUse, CountsInOrderOfFirstUseAndGrows) {
  ClearCommandUses();
  // Command 0 is not counted and makes no entry.
  CountCommandUse(0);
  EXPECT_EQ(CommandUses().count, 0u);
  // 65 different commands push the table past 64 entries, so the pairs must survive its growth to
  // 128. Command 20 is counted once here and twice below, which makes 3.
  for (int32_t id = 1; id <= 65; ++id) CountCommandUse(id * 10);
  CountCommandUse(20);
  CountCommandUse(20);
  const LCommandUseTable& t = CommandUses();
  EXPECT_EQ(t.count, 65u);
  EXPECT_EQ(t.capacity, 128u);
  EXPECT_EQ(t.pairs[0].command, 10);
  EXPECT_EQ(t.pairs[0].count, 1);
  EXPECT_EQ(t.pairs[1].command, 20);
  EXPECT_EQ(t.pairs[1].count, 3);
  EXPECT_EQ(t.pairs[64].command, 650);
  ClearCommandUses();
}

TEST(MediaArrays, RingWrapsAround) {
  uint64_t store[3];
  LItemRing ring{3, store, 0, 0};
  uint64_t out[3];
  ring.PushOne(1);
  ring.PushOne(2);
  ring.Read(out, 2);
  // Both positions stand at 2 after two pushes and two reads. The 3 goes into slot 2 and the 4
  // into slot 0, so writing goes on at 1, and reading two items brings the read position to 1 as
  // well.
  ring.PushOne(3);
  ring.PushOne(4);  // wraps to the start
  EXPECT_EQ(ring.write, 1u);
  ring.Read(out, 2);
  EXPECT_EQ(out[0], 3u);
  EXPECT_EQ(out[1], 4u);
  EXPECT_EQ(ring.read, 1u);

  int from[3] = {1, 2, 3}, to[3] = {0, 0, 0};
  CopyElements(to, from, 3);
  // A null target has to be tolerated even with a count of 3.
  CopyElements<int>(nullptr, from, 3);
  EXPECT_EQ(to[2], 3);
}

int g_destroyed = 0;
struct Counted : LRefCountedObject {
  // Counts actual destructions, so the test can tell a dropped reference from a deleted object.
  ~Counted() override { ++g_destroyed; }
};

TEST(ResetSharedHolder, ReleasesTheOldAndHoldsTheNew) {
  g_destroyed = 0;
  LSharedHolder holder;
  auto* a = new Counted;
  ResetSharedHolder(&holder, a);
  EXPECT_EQ(a->refCount.load(), 1);
  ResetSharedHolder(&holder, a);  // the same object stays
  EXPECT_EQ(g_destroyed, 0);
  // This second reference keeps the object alive when the holder lets go of it, and the test must
  // give it back itself with Release.
  a->AddRef();  // another owner
  ResetSharedHolder(&holder, new Counted);
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(a->refCount.load(), 1);
  a->Release();
  EXPECT_EQ(g_destroyed, 1);
  ResetSharedHolder(&holder, nullptr);
  EXPECT_EQ(g_destroyed, 2);
}

TEST(CompareAscending, SortsByTheLeadingKey) {
  struct R {
    // The key has to come first, because the comparison receives bare record addresses and reads
    // the 64 bits found there.
    int64_t key;
    int tag;
  } records[] = {{5, 0}, {-1, 1}, {3, 2}, {INT64_MIN, 3}};
  // INT64_MIN is among the keys because a comparison by subtraction would overflow on it.
  std::qsort(records, 4, sizeof(R), CompareAscending64);
  EXPECT_EQ(records[0].tag, 3);
  EXPECT_EQ(records[1].tag, 1);
  EXPECT_EQ(records[3].tag, 0);
  int32_t a = 1, b = 1, c = 2;
  EXPECT_EQ(CompareAscending32(&a, &b), -1);  // equal keys compare as less
  EXPECT_EQ(CompareAscending32(&c, &a), 1);
}

}  // namespace
