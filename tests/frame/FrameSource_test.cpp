// Frame source handles (counting, the shared null source, copying across
// threads) and the pass-through filter.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "FrameTestSupport.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/FrameFilter.h"
#include "frame/NullFrameSource.h"

namespace {

LSilentProgressSink g_sink;

// Each case builds its handle in a function and returns it by value, so the handle under test has
// also passed through a return.
struct NullHandleCase {
  const char* name;
  std::function<LFrameSourcePtr()> make;
};

TEST(FrameSourcePtr, EveryEmptyHandleHoldsTheSharedNullSource) {
  const NullHandleCase cases[] = {
      {"default", [] { return LFrameSourcePtr(); }},
      {"from null", [] { return LFrameSourcePtr(nullptr); }},
      {"attach null",
       [] {
         // This case and the two after it start from a real source, so the handle must let go of
         // that source and fall back to the shared null one.
         LFrameSourcePtr p(new ScriptedFrameSource({0}, 10));
         p.Attach(nullptr);
         return p;
       }},
      {"cleared",
       [] {
         LFrameSourcePtr p(new ScriptedFrameSource({0}, 10));
         p.Clear();
         return p;
       }},
      {"GetNullFrameSource",
       [] {
         LFrameSourcePtr p(new ScriptedFrameSource({0}, 10));
         GetNullFrameSource(&p);
         return p;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LFrameSourcePtr p = c.make();
    // Compares addresses: an equal but separate null source would not do.
    EXPECT_EQ(p.get(), GetSharedNullFrameSource());
    EXPECT_TRUE(p->IsNull());
    EXPECT_EQ(p->GetNullKind(), kFrameNullNoSource);
    LVideoFrame frame;
    EXPECT_FALSE(p->ReadFrame(g_sink, frame, 0));
    EXPECT_FALSE(p->Seek(100));
    EXPECT_FALSE(p->SeekWithMargin(100, 0, 0));
    // Questions are refused both with a data block and without one.
    LFrameQuery query;
    EXPECT_FALSE(p->Query(kQueryNextFrameTime, &query, 0));
    EXPECT_FALSE(p->Query(kQueryCanPeekTime, nullptr, 0));
    int64_t clock = 0;
    // Start and Stop succeed although reads and seeks fail, so a caller can run the null source
    // like any other.
    EXPECT_TRUE(p->Start(&clock, 1000));
    EXPECT_TRUE(p->Stop());
    EXPECT_EQ(p->length, 0);
    EXPECT_EQ(p.GetFormat()->image.format, kPixelNone);
    EXPECT_EQ(p.GetFormat()->image.width, 0);
    EXPECT_EQ(p.GetFormat()->frameRate, 30.0);
  }
}

TEST(FrameSourcePtr, SharedNullSourceSurvivesUnmatchedReleases) {
  LFrameSource* shared = GetSharedNullFrameSource();
  // More releases than the count it starts with: it must neither be freed
  // (which the address sanitizer would catch, as it is not heap memory) nor
  // stop working.
  for (int i = 0; i < 3000; ++i) ReleaseReference(shared);
  LFrameSourcePtr p;
  EXPECT_TRUE(p->IsNull());
  // Gives back the 3000 references released above, so the count of this process-wide object is
  // level again for later tests.
  for (int i = 0; i < 3000; ++i) AddReference(shared);
}

TEST(FrameSourcePtr, CountsAndDestroysExactlyOnce) {
  int destroyed = 0;
  auto* source = new ScriptedFrameSource({0}, 10, false, &destroyed);
  // A new source starts at 0 and the first handle raises the count to 1, so the creator has no
  // reference of its own to release.
  EXPECT_EQ(source->refCount.load(), 0);
  {
    LFrameSourcePtr a(source);
    EXPECT_EQ(source->refCount.load(), 1);
    LFrameSourcePtr b = a;
    EXPECT_EQ(source->refCount.load(), 2);
    // None of the three operations changes which source a handle holds, so the count stays at 2.
    b.Assign(a);  // the same source: nothing changes
    a = a;
    a.Attach(source);
    EXPECT_EQ(source->refCount.load(), 2);
    LFrameSourcePtr moved = std::move(b);  // a copy: b is never left empty
    EXPECT_EQ(b.get(), source);
    EXPECT_EQ(source->refCount.load(), 3);
  }
  // Leaving the block released a, b and moved, taking the count from 3 to 0 with a single
  // destruction.
  EXPECT_EQ(destroyed, 1);

  // Assigning the last handle of a source another source destroys the first
  // one once, and the second one lives on in the handle.
  int firstGone = 0, secondGone = 0;
  LFrameSourcePtr a(new ScriptedFrameSource({0}, 10, false, &firstGone));
  LFrameSourcePtr b(new ScriptedFrameSource({0}, 10, false, &secondGone));
  // The first source drops from 1 to 0 and is destroyed here, while the second rises from 1 to 2.
  // Clearing a brings it back to 1, and only clearing b destroys it.
  a = b;
  EXPECT_EQ(firstGone, 1);
  EXPECT_EQ(secondGone, 0);
  a.Clear();
  EXPECT_EQ(secondGone, 0);
  b.Clear();
  EXPECT_EQ(firstGone, 1);
  EXPECT_EQ(secondGone, 1);
}

TEST(FrameSourcePtr, CopiesAndReleasesFromSeveralThreads) {
  int destroyed = 0;
  LFrameSourcePtr shared(new ScriptedFrameSource({0}, 10, false, &destroyed));
  LFrameSourcePtr nullSource;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Captured by value, so each thread owns handles of its own and the threads share only the
    // reference counts.
    threads.emplace_back([shared, nullSource] {
      for (int i = 0; i < 5000; ++i) {
        LFrameSourcePtr a = shared;
        LFrameSourcePtr b;
        b = a;
        a.Clear();
        // Does the same with the shared null source, whose count all threads change at once.
        LFrameSourcePtr c = nullSource;
        c.Attach(nullptr);
      }
    });
  }
  // The counts mean something only after the joins, when the handles of the threads are gone and
  // shared holds the last reference.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared->refCount.load(), 1);
  EXPECT_EQ(destroyed, 0);
  shared.Clear();
  EXPECT_EQ(destroyed, 1);
}

TEST(NullFrameSource, PrivateInstancesCarryTheirReason) {
  LFrameSourcePtr empty(new LNullFrameSource(kFrameNullEmptySize));
  EXPECT_TRUE(empty->IsNull());
  EXPECT_EQ(empty->GetNullKind(), kFrameNullEmptySize);
  // A null source built directly is an object of its own, which lets it carry another reason than
  // the shared one.
  EXPECT_NE(empty.get(), GetSharedNullFrameSource());
  EXPECT_EQ(empty->length, 0);

  // Error 26 maps to 104 + 26 = 130. The neighbouring 27 and the negative -1 fall back to 104, the
  // value for error 0.
  EXPECT_EQ(NullKindOfReaderError(0), 104);
  EXPECT_EQ(NullKindOfReaderError(26), 130);
  EXPECT_EQ(NullKindOfReaderError(27), 104);
  EXPECT_EQ(NullKindOfReaderError(-1), 104);
}

// Returns true with a frame of width 0.
class InvalidFrameSource : public LFrameSource {
 public:
  // A real length, so that a filter wrongly learning it from a failed read would show 5000.
  InvalidFrameSource() { length = 5000; }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    // An emptied buffer has width 0, although the read reports success.
    frame.buffer.Reset();
    return true;
  }
  bool Seek(int64_t) override { return true; }
};

TEST(FrameFilter, NullKindComesFromItselfFirstThenTheUpstream) {
  LFrameFilter overNull{LFrameSourcePtr()};
  EXPECT_TRUE(overNull.IsNull());
  EXPECT_EQ(overNull.GetNullKind(), kFrameNullNoSource);
  // The filter's own kind now hides the one of its upstream.
  overNull.nullKind = kFrameNullUnusable;
  EXPECT_EQ(overNull.GetNullKind(), kFrameNullUnusable);

  LFrameFilter overSource{LFrameSourcePtr(new ScriptedFrameSource({0}, 10))};
  EXPECT_FALSE(overSource.IsNull());
  // 0 stands for a source that is not null.
  EXPECT_EQ(overSource.GetNullKind(), 0);
  // The upstream stays usable, yet the filter turns null and its format falls back to no pixel
  // format at 30 frames a second.
  overSource.BecomeNull(kFrameNullConversion);
  EXPECT_TRUE(overSource.IsNull());
  EXPECT_EQ(overSource.GetNullKind(), kFrameNullConversion);
  EXPECT_EQ(overSource.format.image.format, kPixelNone);
  EXPECT_EQ(overSource.format.frameRate, 30.0);
}

TEST(FrameFilter, CopiesFormatAndLengthAndForwardsEverything) {
  auto* source = new ScriptedFrameSource({0, 40, 80}, 120, /*canPeek=*/true);
  // Changed before the filter is built, because the filter takes over format and length in its
  // constructor.
  source->format.frameRate = 25.0;
  LFrameSourcePtr upstream(source);
  LFrameFilter filter(upstream);
  EXPECT_EQ(filter.length, 120);
  EXPECT_EQ(filter.format.frameRate, 25.0);
  EXPECT_EQ(filter.format.image.width, 2);

  // The source does not override the seek with margins, so it records one plain seek to 40 and the
  // margins of 500 are dropped.
  EXPECT_TRUE(filter.SeekWithMargin(40, 500, 500));
  EXPECT_EQ(NextFrameTime(filter, g_sink), 40);  // a question the filter does not know
  // Starts at 40 again, which shows that asking for the next time consumed no frame.
  EXPECT_EQ(ReadTimes(filter, g_sink), (std::vector<int64_t>{40, 80}));
  // The base form of a seek with margins is the plain seek.
  EXPECT_EQ(source->seeks, (std::vector<int64_t>{40}));
}

TEST(FrameFilter, ReadUpstreamFrameLearnsTheLengthAtTheEnd) {
  LFrameFilter unknown{LFrameSourcePtr(new ScriptedFrameSource({0}, 5000))};
  // The constructor copied 5000 from the upstream, so the length has to be made unknown by hand.
  unknown.length = kFrameLengthUnknown;
  LVideoFrame frame;
  EXPECT_TRUE(unknown.ReadUpstreamFrame(g_sink, frame, 0));
  EXPECT_EQ(unknown.length, kFrameLengthUnknown);
  // The list has one entry, so the second read meets the end, and only then does the filter take
  // the upstream's length.
  EXPECT_FALSE(unknown.ReadUpstreamFrame(g_sink, frame, 0));
  EXPECT_EQ(unknown.length, 5000);

  // With an empty list the very first read meets the end. The length of 4000 differs from the
  // upstream's 5000 to show that a known length is not replaced.
  LFrameFilter known{LFrameSourcePtr(new ScriptedFrameSource({}, 5000))};
  known.length = 4000;
  EXPECT_FALSE(known.ReadUpstreamFrame(g_sink, frame, 0));
  EXPECT_EQ(known.length, 4000);

  // A true read of a frame without width is a failed read; the length stays.
  LFrameFilter invalid{LFrameSourcePtr(new InvalidFrameSource)};
  invalid.length = kFrameLengthUnknown;
  EXPECT_FALSE(invalid.ReadUpstreamFrame(g_sink, frame, 0));
  EXPECT_EQ(invalid.length, kFrameLengthUnknown);
}

}  // namespace
