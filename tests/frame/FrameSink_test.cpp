// Sink handles, the null sink and the pass-through sink node.
#include <gtest/gtest.h>

#include "FrameTestSupport.h"
#include "frame/FrameSinkFilter.h"

namespace {

// Counts its own destruction.
class CountedSink : public RecordingSink {
 public:
  // The counter belongs to the test and must outlive the sink, as the destructor writes to it.
  explicit CountedSink(int* destroyed) : destroyed_(destroyed) {}
  ~CountedSink() override { ++*destroyed_; }
  void SetDuration(int64_t lengthMs) override { duration = lengthMs; }
  // Starts at -1 so that a call that never arrived differs from any duration the tests send.
  int64_t duration = -1;

 private:
  int* destroyed_;
};

TEST(FrameSinkRef, EmptyHandlesHoldNullSinks) {
  LFrameSinkRef byDefault;
  LFrameSinkRef fromNull(nullptr);
  LFrameSinkRef made = LFrameSinkRef::CreateNull(kFrameNullOutOfMemory);
  for (LFrameSinkRef* ref : {&byDefault, &fromNull}) {
    EXPECT_TRUE((*ref)->IsNull());
    EXPECT_EQ((*ref)->GetNullKind(), kFrameNullUnusable);
  }
  EXPECT_EQ(made->GetNullKind(), kFrameNullOutOfMemory);
  // The handle that CreateNull returns holds the one reference to its new null sink.
  EXPECT_EQ(made->refCount.load(), 1);
  LVideoFrame frame;
  EXPECT_FALSE(made->PutFrame(frame));
  EXPECT_FALSE(made->IsCallbackSink());
  // Each is a fresh object, not a shared one.
  EXPECT_NE(byDefault.get(), fromNull.get());
}

TEST(FrameSinkRef, CountsTheSecondCounterAndDestroysOnce) {
  int destroyed = 0;
  auto* sink = new CountedSink(&destroyed);
  {
    LFrameSinkRef a(sink);
    LFrameSinkRef b = a;
    EXPECT_EQ(sink->refCount.load(), 2);
    EXPECT_EQ(sink->sourceCounter.load(), 0);  // handles leave the first counter alone
    EXPECT_EQ(sink->GetSourceCounter(), &sink->sourceCounter);
    // Both handles already hold this sink, so the count must neither rise nor drop.
    b.Assign(a);
    EXPECT_EQ(sink->refCount.load(), 2);
    // Gives up one of the two references and leaves a null sink behind, so b can still be
    // dereferenced on the next line.
    b.ResetToNull();
    EXPECT_EQ(b->GetNullKind(), kFrameNullUnusable);
    EXPECT_EQ(sink->refCount.load(), 1);
    a.SetDuration(9000);
    EXPECT_EQ(sink->duration, 9000);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(FrameSinkFilter, PassesFramesOnAndTakesTheWrittenTime) {
  int destroyed = 0;
  auto* target = new CountedSink(&destroyed);
  // Set before the node is built, because the checks below expect the node to show its
  // downstream's format.
  target->format.frameRate = 24.0;
  target->format.image = MakeFormat(kPixelNv12, 64, 32);
  {
    LFrameSinkRef node(new LFrameSinkFilter(LFrameSinkRef(target)));
    EXPECT_EQ(node->format.frameRate, 24.0);
    EXPECT_EQ(node->format.image.format, kPixelNv12);
    EXPECT_FALSE(node->IsNull());
    LVideoFrame frame;
    frame.Prepare(MakeFormat(kPixelBgra32, 2, 2), 1234, true);
    EXPECT_TRUE(node->PutFrame(frame));
    EXPECT_EQ(node->writtenTime, 1234);
    EXPECT_EQ(target->times, (std::vector<int64_t>{1234}));
    // Called on the handle, this goes through the node and reaches the target.
    node.SetDuration(5000);
    EXPECT_EQ(target->duration, 5000);
    // Changed after the node was built, and the node's own kind is not touched, so the node has to
    // ask its downstream at the time of the call.
    target->nullKind = kFrameNullEncoder;
    EXPECT_TRUE(node->IsNull());
    EXPECT_EQ(node->GetNullKind(), kFrameNullEncoder);
  }
  // The node kept the only reference to its downstream.
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
