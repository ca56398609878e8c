// Memory reuse, wrapping, moving, swapping and copying of image buffers, and
// what the first read of a buffer without pixels gives.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FailingAllocator.h"
#include "ImageTestSupport.h"
#include "base/media/ImageStoreRelease.h"
#include "frame/FrameHooks.h"
#include "frame/ImageBuffer.h"

namespace {

// Decoder-owned pixels: a block the buffer may only borrow.
struct DecoderFrame {
  // The bytes count up from the seed and wrap at 256, so a shifted or partial copy shows up in a
  // comparison.
  std::vector<uint8_t> pixels;
  LImageFormat format;
  DecoderFrame(int32_t w, int32_t h, uint8_t seed) : format(MakeFormat(kPixelBgra32, w, h)) {
    pixels.resize(format.rowBytes0 * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(seed + i);
  }
  // The store only points at the vector, so the frame must outlive reads through the buffer. The
  // tests declare the frame before the buffers, which destroys it after them.
  void WrapInto(LImageBuffer& b) { b.WrapStore(format, NewImageExternalMemory(pixels.data())); }
};

// It only counts and never deletes itself, so it can live on the stack. Starting from 0, the count
// equals the references the stores hold.
class CountingHolder : public LMemoryHolder {
 public:
  void AddRef() override { ++references; }
  void Release() override { --references; }
  int references = 0;
};

TEST(ImageBuffer, MemoryIsKeptWhileTheNewImageNeedsHalfToAllOfIt) {
  struct Case {
    int32_t height;
    bool kept;
  } cases[] = {{100, true}, {60, true}, {50, true}, {40, false}, {101, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    LImageBuffer b;
    b.Allocate(MakeFormat(kPixelBgra32, 100, 100));
    const LImageStore* before = b.store;
    // The question is asked before Allocate, which may replace the store it is about.
    EXPECT_EQ(b.CanReuseStore(MakeFormat(kPixelBgra32, 100, c.height), 400, 0, 0), c.kept);
    b.Allocate(MakeFormat(kPixelBgra32, 100, c.height));
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.store == before, c.kept);
    EXPECT_EQ(b.height, c.height);
  }
}

TEST(ImageBuffer, ChromaPlanesMustFitToKeepMemory) {
  LImageBuffer b;
  b.Allocate(MakeFormat(kPixelNv12, 4, 4));  // 16 + 8 bytes
  // Plane 0 and plane 1 each fit judged alone, but the luma rows rounded up to
  // even push the chroma plane past the block.
  EXPECT_FALSE(b.CanReuseStore(MakeFormat(kPixelNv12, 4, 3), 5, 4, 0));
  // Three luma rows count as four, so stride 4 needs 16 + 2 x 4 = 24 bytes, exactly the block.
  // Stride 5 needs 20 + 8 = 28.
  EXPECT_TRUE(b.CanReuseStore(MakeFormat(kPixelNv12, 4, 3), 4, 4, 0));
  EXPECT_FALSE(b.CanReuseStore(MakeFormat(kPixelNv12, 6, 4), 4, 4, 0));  // rows shorter than the width
}

TEST(ImageBuffer, StridesShorterThanARowAreRefused) {
  LImageBuffer b;
  // Five BGR24 pixels take 15 bytes, so a stride of 14 is one short. The refusal leaves the buffer
  // without a format instead of falling back to a stride that fits.
  b.Allocate(MakeFormat(kPixelBgr24, 5, 2), 14);
  EXPECT_FALSE(b.IsValid());
  EXPECT_EQ(b.format, kPixelNone);
  // Each chroma row needs 3 bytes at width 6. The second plane's stride of 2 is enough to refuse
  // the whole image, although the other two strides fit.
  b.Allocate(MakeFormat(kPixelI420, 6, 2), 6, 2, 3);
  EXPECT_FALSE(b.IsValid());
  b.Allocate(MakeFormat(kPixelBgr24, 5, 2), 15);
  EXPECT_TRUE(b.IsValid());
  EXPECT_EQ(b.GetDataSize(), 30u);

  std::vector<uint8_t> outside(64);
  // Wrapping follows the same rule as allocating: four BGRA pixels need 16 bytes, not 12.
  b.WrapStoreWithStride(MakeFormat(kPixelBgra32, 4, 2), NewImageExternalMemory(outside.data()), 12);
  EXPECT_FALSE(b.IsValid());
}

TEST(ImageBuffer, OversizedAndRefusedAllocationsLeaveTheBufferReset) {
  LImageBuffer b;
  b.Allocate(MakeFormat(kPixelBgra32, 40000, 40000));  // 6.4 GB: past the image limit
  EXPECT_FALSE(b.IsValid());
  // Four rows of 2^62 bytes make 2^64, which is 0 in 64 bits. Checking only the product would let
  // this size pass as tiny.
  b.Allocate(MakeFormat(kPixelBgra32, 4, 4), uint64_t{1} << 62);  // a product that would wrap
  EXPECT_FALSE(b.IsValid());
  {
    FailingAllocator failing(0);
    b.Allocate(MakeFormat(kPixelBgra32, 4, 4));
  }
  EXPECT_FALSE(b.IsValid());
  EXPECT_EQ(b.store, nullptr);
}

TEST(ImageBuffer, ResetKeepsThePixelAspect) {
  LImageBuffer b;
  LImageFormat f = MakeFormat(kPixelBgra32, 4, 4);
  f.aspectNum = 4;
  f.aspectDen = 3;
  f.xPelsPerMeter = 2835;
  b.Allocate(f);
  // Everything but the aspect ratio goes back to its empty value, the resolution fields included.
  b.Reset();
  EXPECT_EQ(b.format, kPixelNone);
  EXPECT_EQ(b.width, 0);
  EXPECT_EQ(b.xPelsPerMeter, 0);
  EXPECT_EQ(b.stride0, 0u);
  EXPECT_EQ(b.store, nullptr);
  EXPECT_EQ(b.aspectNum, 4);
  EXPECT_EQ(b.aspectDen, 3);
}

TEST(ImageBuffer, MovingOwnMemoryTakesThePointer) {
  LImageBuffer a, b;
  a.Allocate(MakeFormat(kPixelBgra32, 3, 3));
  a.GetBits()[0] = 42;
  LImageStore* store = a.store;
  // The store pointer itself changes hands, so no pixel is copied, and the source is left without
  // store or format.
  b.MoveFrom(a);
  EXPECT_EQ(b.store, store);
  EXPECT_EQ(b.GetBits()[0], 42);
  EXPECT_EQ(a.store, nullptr);
  EXPECT_EQ(a.format, kPixelNone);

  LImageBuffer empty;
  b.MoveFrom(empty);  // moving from an empty buffer changes nothing
  EXPECT_EQ(b.store, store);
}

TEST(ImageBuffer, MovingDecoderMemoryCopiesThePixels) {
  DecoderFrame frame(3, 2, 7);
  LImageBuffer wrapped, owner;
  frame.WrapInto(wrapped);
  ASSERT_TRUE(wrapped.IsValid());
  // Borrowed memory cannot be handed over, so the pixels go into a heap block of the new owner.
  // The source still ends up empty, just as after a real move.
  owner.MoveFrom(wrapped);
  ASSERT_TRUE(owner.IsValid());
  EXPECT_EQ(owner.store->kind, kImageStoreHeap);
  EXPECT_EQ(std::memcmp(owner.GetBits(), frame.pixels.data(), frame.pixels.size()), 0);
  EXPECT_FALSE(wrapped.IsValid());
  EXPECT_EQ(wrapped.store, nullptr);
}

TEST(ImageBuffer, SwappingWithDecoderMemoryLeavesBothSidesInOwnMemory) {
  // The borrowed side is once the object and once the argument of Swap, and the copy out of
  // decoder memory must happen either way.
  for (bool decoderFirst : {true, false}) {
    SCOPED_TRACE(decoderFirst);
    DecoderFrame frame(4, 2, 100);
    LImageBuffer heap, wrapped;
    heap.Allocate(MakeFormat(kPixelBgr24, 2, 2));
    std::memset(heap.GetBits(), 9, heap.GetDataSize());
    frame.WrapInto(wrapped);
    if (decoderFirst) wrapped.Swap(heap);
    else heap.Swap(wrapped);
    ASSERT_TRUE(heap.IsValid());
    ASSERT_TRUE(wrapped.IsValid());
    EXPECT_EQ(heap.format, kPixelBgra32);
    EXPECT_EQ(heap.store->kind, kImageStoreHeap);
    // Equal bytes alone would not prove a copy; the address must also differ from the decoder's
    // block.
    EXPECT_NE(heap.GetBits(), frame.pixels.data());
    EXPECT_EQ(std::memcmp(heap.GetBits(), frame.pixels.data(), frame.pixels.size()), 0);
    EXPECT_EQ(wrapped.format, kPixelBgr24);
    EXPECT_EQ(wrapped.store->kind, kImageStoreHeap);
    EXPECT_EQ(wrapped.GetBits()[0], 9);
  }
}

TEST(ImageBuffer, HeldMemoryKeepsItsHolderReferencedUntilReleased) {
  CountingHolder holder;
  std::vector<uint8_t> pixels(16, 5);
  {
    // The holder and the pixels are declared outside this block, so they are still alive when the
    // buffers are destroyed at its end and drop the last reference.
    LImageBuffer a, b;
    a.WrapStore(MakeFormat(kPixelBgra32, 2, 2), NewImageHeldMemory(&holder, pixels.data()));
    EXPECT_EQ(holder.references, 1);
    b.MoveFrom(a);  // held memory is movable: no copy, the reference travels
    EXPECT_EQ(b.GetBits(), pixels.data());
    EXPECT_EQ(holder.references, 1);
    // A held store is recognised by its kind together with the holder's address passed as a
    // number.
    EXPECT_TRUE(b.store->CanReuse(kImageStoreHeld, reinterpret_cast<uint64_t>(&holder)));
  }
  EXPECT_EQ(holder.references, 0);
}

TEST(ImageBuffer, FirstReadsOfBuffersWithoutPixels) {
  LImageBuffer described;
  // SetFormat only describes the image. The first GetBits creates the memory and fills it with
  // opaque magenta, bytes 255, 0, 255, 255.
  described.SetFormat(MakeFormat(kPixelBgra32, 2, 2));
  EXPECT_EQ(described.store, nullptr);
  const uint8_t* p = described.GetBits();
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[4 * i + 0], 255);
    EXPECT_EQ(p[4 * i + 1], 0);
    EXPECT_EQ(p[4 * i + 2], 255);
    EXPECT_EQ(p[4 * i + 3], 255);
  }

  LImageBuffer lazy;
  // Unlike a buffer with only a format, one with a lazy store counts as valid before it has
  // memory. The first read replaces the store with a heap one and gives zeros, not magenta.
  lazy.WrapStore(MakeFormat(kPixelBgra32, 3, 2), NewLazyImageStore());
  EXPECT_TRUE(lazy.IsValid());
  p = lazy.GetBits();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(lazy.store->kind, kImageStoreHeap);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(p[i], 0);

  LImageBuffer nv12;
  nv12.WrapStore(MakeFormat(kPixelNv12, 4, 2), NewLazyImageStore());  // row bytes 0: default strides
  const uint8_t* y = nv12.GetBits();
  const uint8_t* uv = nv12.GetPlane1Bits();
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(nv12.stride0, 4u);
  // Blank video is luma 16 with chroma 128, which is black in limited range; zeros in all planes
  // would show as green.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(y[i], 16);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(uv[i], 128);
}

TEST(ImageBuffer, MemoryMadeAtFirstAccessFollowsTheBuffersStrides) {
  LImageFormat f = MakeFormat(kPixelBgra32, 3, 4);
  f.rowBytes0 = 64;  // padded rows
  LImageBuffer b;
  b.SetFormat(f);
  EXPECT_EQ(b.stride0, 64u);
  ASSERT_NE(b.GetBits(), nullptr);
  EXPECT_EQ(b.stride0, 64u);
  // Four rows of 64 bytes are 256. A block sized from the width alone would have 3 x 4 x 4 = 48
  // bytes, and code stepping by the stride would run past it.
  EXPECT_GE(static_cast<LImageMemory*>(b.store)->capacity, 256u);
  std::memset(b.GetBits(), 0, b.GetDataSize());  // the sanitizer checks the whole span
}

TEST(ImageBuffer, SetFormatKeepsOrReleasesTheStore) {
  LImageBuffer b;
  b.Allocate(MakeFormat(kPixelBgra32, 10, 10));
  const LImageStore* store = b.store;
  // The half-to-all rule applies here too: of 400 bytes, 10 x 8 needs 320 and keeps the store,
  // while 10 x 2 needs 80 and releases it.
  b.SetFormat(MakeFormat(kPixelBgra32, 10, 8));
  EXPECT_EQ(b.store, store);
  b.SetFormat(MakeFormat(kPixelBgra32, 10, 2));
  EXPECT_EQ(b.store, nullptr);
  EXPECT_EQ(b.stride0, 40u);

  b.Allocate(MakeFormat(kPixelBgra32, 10, 10));
  LImageFormat wider = b.Format();
  // Ten rows of 48 bytes are 480, more than the 400 there are.
  wider.rowBytes0 = 48;  // same image, longer rows: no longer fits
  b.SetFormat(wider);
  EXPECT_EQ(b.store, nullptr);
}

TEST(ImageBuffer, CopyPixelsBetweenLayouts) {
  LImageBuffer a, b;
  a.Allocate(MakeFormat(kPixelNv12, 5, 3));
  // The source rows are 5 and 6 bytes long and the destination's are 8, so the copy must go row by
  // row. An odd width of 5 still has three chroma pairs, and three rows have two chroma rows.
  b.Allocate(MakeFormat(kPixelNv12, 5, 3), 8, 8);
  for (uint64_t i = 0; i < a.GetDataSize(); ++i) a.GetBits()[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(b.CopyPixels(a));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.GetBits()[y * 8 + x], a.GetBits()[y * 5 + x]);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.GetPlane1Bits()[y * 8 + x], a.GetPlane1Bits()[y * 6 + x]);

  // I420 whose chroma rows are shorter than half the width cannot be copied.
  std::vector<uint8_t> outside(64);
  LImageBuffer narrow, i420;
  // The lazy store lets the short chroma strides through; real memory is put in afterwards. The
  // copy then refuses, because 2 bytes cannot supply the 3 samples a chroma row needs at width 6.
  narrow.WrapStoreWithStrides(MakeFormat(kPixelI420, 6, 2), NewLazyImageStore(), 6, 2, 2);
  narrow.SetStore(NewImageExternalMemory(outside.data()));
  i420.Allocate(MakeFormat(kPixelI420, 6, 2), 6, 3, 4);
  EXPECT_FALSE(i420.CopyPixels(narrow));
}

TEST(ImageBuffer, CopyFromGivesAnEqualIndependentCopy) {
  LImageBuffer source, copy;
  LImageFormat f = MakeFormat(kPixelRgb24, 3, 3);
  f.aspectNum = 16;
  f.aspectDen = 15;
  source.Allocate(f);
  for (uint64_t i = 0; i < source.GetDataSize(); ++i) source.GetBits()[i] = static_cast<uint8_t>(3 * i);
  ASSERT_TRUE(copy.CopyFrom(source));
  EXPECT_NE(copy.store, source.store);
  EXPECT_EQ(copy.aspectNum, 16);
  EXPECT_EQ(std::memcmp(copy.GetBits(), source.GetBits(), source.GetDataSize()), 0);

  LImageBuffer lazy, lazyCopy;
  lazy.WrapStore(MakeFormat(kPixelBgra32, 100, 100), NewLazyImageStore());
  lazyCopy.WrapStore(MakeFormat(kPixelBgra32, 2, 2), NewLazyImageStore());
  // The copy takes over the source's format and size, replacing its own 2 x 2. Only the read below
  // makes memory for it, and that gives the same zeros the source would.
  ASSERT_TRUE(lazyCopy.CopyFrom(lazy));
  EXPECT_TRUE(lazyCopy.IsLazy());  // a copy of a blank frame costs no memory
  EXPECT_EQ(lazyCopy.width, 100);
  EXPECT_EQ(lazyCopy.GetBits()[0], 0);

  LImageBuffer none;
  EXPECT_FALSE(copy.CopyFrom(none));
}

}  // namespace

namespace {

TEST(ImageBuffer, BaseCachesReleaseStoresThroughTheRegisteredHook) {
  // The hook has to be registered before ReleaseImageStore, which reaches the buffer's store
  // through it.
  RegisterFrameHooks();
  LImageBuffer b;
  b.Allocate(MakeFormat(kPixelBgra32, 2, 2));
  ReleaseImageStore(&b);
  EXPECT_EQ(b.store, nullptr);
  EXPECT_EQ(b.format, kPixelBgra32);  // the description stays with its owner
  // The hook is shared state that outlives the test, so it is cleared for whatever runs next.
  SetImageStoreReleaseHook(nullptr);
}

}  // namespace
