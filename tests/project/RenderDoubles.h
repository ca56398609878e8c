// A frame node factory that records the chain it builds: every node is a
// TestNode with a label and its upstream, so a test reads the order and the
// values of the nodes as one text, outermost first.
#pragma once

#include <map>
#include <vector>
#include <string>

#include "ProjectDoubles.h"
#include "project/Effect.h"
#include "project/RenderNodes.h"
#include "project/VideoCache.h"

class TestNode : public LFrameSource {
 public:
  // Takes over format and length from upstream, so a wrapper looks like its source until a factory
  // method changes them. A default LFrameSourcePtr works here too, since it refers to the shared
  // null source, which Chain uses to recognise content nodes.
  TestNode(std::string what, const LFrameSourcePtr& from) : label(std::move(what)), upstream(from) {
    format = from->format;
    length = from->length;
  }
  // No picture is ever produced; tests look at how nodes are linked, not at frames.
  bool ReadFrame(LProgressSink&, LVideoFrame&, uint32_t) override { return false; }
  bool Seek(int64_t) override { return true; }

  // "label < upstream label < ..." down to the first node that is not a TestNode.
  static std::string Chain(const LFrameSourcePtr& source) {
    std::string text;
    for (LFrameSource* s = source.get(); s;) {
      // A node of another class has no label or upstream to read, so the walk ends there with
      // "null" or "?".
      auto* node = dynamic_cast<TestNode*>(s);
      if (!node) {
        text += s->IsNull() ? "null" : "?";
        break;
      }
      text += node->label;
      s = node->upstream.get();
      // Tested before the separator is added, so the text does not end in " < ". A resize over
      // cached id 5 reads "size 320x180 < cached 5".
      if (s == GetSharedNullFrameSource()) break;  // a content node
      text += " < ";
    }
    return text;
  }

  std::string label;
  LFrameSourcePtr upstream;
};

// A content node: a source of the size, format and length.
inline LFrameSourcePtr MakeContentNode(const std::string& label, int32_t width, int32_t height, int64_t length,
                                       int32_t pixelFormat = kPixelBgr24) {
  // The constructor copies the null source's values, so kind, format and length have to be set
  // afterwards.
  auto* node = new TestNode(label, LFrameSourcePtr());
  node->nullKind = kFrameNullNone;
  node->format.image.Set(pixelFormat, width, height);
  node->length = length;
  node->upstream = LFrameSourcePtr();
  return LFrameSourcePtr(node);
}

// A video cache whose ids carry the flags set here; it records what it is
// asked to schedule and render.
class FakeVideoCache : public LVideoCacheAccess {
 public:
  uint8_t GetFlags(uint16_t id) override {
    // Uses find rather than the index operator, so asking about an unknown id gives 0 without
    // adding it to the map.
    auto it = flags.find(id);
    return it == flags.end() ? 0 : it->second;
  }
  double GetRequestProgress(uint16_t id) override { return progress; }
  void ScheduleRequest(uint16_t id) override { scheduled.push_back(id); }
  void Wake() override { ++wakes; }
  void SubmitRender(uint16_t id, const LFrameSourcePtr& source, bool isVideo) override {
    // Keeps the source itself, in call order and with repeats, so a test can pass it to
    // TestNode::Chain afterwards.
    submitted.push_back({id, source, isVideo});
  }

  struct Submission {
    uint16_t id;
    LFrameSourcePtr source;
    bool isVideo;
  };
  std::map<uint16_t, uint8_t> flags;
  double progress = 0.0;
  std::vector<uint16_t> scheduled;
  int wakes = 0;
  std::vector<Submission> submitted;
};

// Methods that start a picture return a content node, those that change one wrap their source.
// Labels carry the arguments tests compare; arguments left out of a label cannot be checked
// through the chain. Only range changes the length, and only resize, crop, pad and pixel format
// conversion change the format; other wrappers report their source's values.
class RecordingNodeFactory : public LRenderNodeFactory {
 public:
  LFrameSourcePtr CreateCachedFrameSource(uint16_t id) override {
    return MakeContentNode("cached " + std::to_string(id), cachedWidth, cachedHeight, cachedLength);
  }
  LFrameSourcePtr WrapWithVideoCache(uint16_t id, const LFrameSourcePtr& source) override {
    // Id 0 means no caching, so the source comes back unwrapped and no "cache 0" appears in the
    // chain.
    if (id == 0) return source;
    return Wrap("cache " + std::to_string(id), source);
  }
  LFrameSourcePtr CreateRangeFilter(const LFrameSourcePtr& source, int64_t start, int64_t end) override {
    auto node = Wrap("range " + std::to_string(start) + "-" + std::to_string(end), source);
    // The range is half-open: 1000 to 4000 gives a length of 3000.
    node->length = end - start;
    return node;
  }
  LFrameSourcePtr CreateResizedFrameSource(const LFrameSourcePtr& source, int32_t w, int32_t h, uint8_t) override {
    auto node = Wrap("size " + std::to_string(w) + "x" + std::to_string(h), source);
    // Keeps the pixel format of the source and replaces only the size.
    node->format.image.Set(source->format.image.format, w, h);
    return node;
  }
  // The span appears in the label only; unlike a range filter, this leaves the length alone.
  LFrameSourcePtr AdaptFrameRate(const LFrameSourcePtr& source, double rate, int64_t start, int64_t end) override {
    return Wrap("keyrate " + Number(rate) + " " + std::to_string(start) + "-" + std::to_string(end), source);
  }
  LFrameSourcePtr CreateFixedRateFrameSource(const LFrameSourcePtr& source, double rate, int64_t start) override {
    return Wrap("rate " + Number(rate) + "@" + std::to_string(start), source);
  }
  LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr& source, LEffect* effects,
                                          const LRenderOutput&) override {
    std::string types;
    // Joins the type ids in list order, with a comma before each but the first: types 5 and 7 give
    // "effects 5,7".
    for (const LEffect* e = effects; e; e = e->next) types += (types.empty() ? "" : ",") + std::to_string(e->typeId);
    // The factory takes over the effect list, so it must be read before this call and the caller
    // must not free it again.
    FreeEffectList(effects);
    return Wrap("effects " + types, source);
  }
  LFrameSourcePtr CreateSpeedFrameSource(const LFrameSourcePtr& source, double speed, bool insert,
                                         int32_t rate) override {
    // Speed does not shorten the node: at speed 2 the length is still that of the source.
    return Wrap("speed " + Number(speed) + (insert ? " insert" : "") + " " + std::to_string(rate), source);
  }
  LFrameSourcePtr ConvertPixelFormat(const LFrameSourcePtr& source, int32_t format) override {
    auto node = Wrap("format " + std::to_string(format), source);
    node->format.image.Set(format, source->format.image.width, source->format.image.height);
    return node;
  }
  LFrameSourcePtr CreateFadeInFilter(const LFrameSourcePtr& source, int64_t fadeMs) override {
    return Wrap("fadein " + std::to_string(fadeMs), source);
  }
  LFrameSourcePtr CreateFileClipFrameSource(const char16_t*, int32_t format, int32_t mode, bool stretch,
                                            int64_t duration) override {
    // The path is not part of the label; an "s" after the mode marks stretching.
    return MakeContentNode("file " + std::to_string(format) + "/" + std::to_string(mode) + (stretch ? "s" : "") + " " +
                               std::to_string(duration),
                           640, 360, duration);
  }
  LFrameSourcePtr CreateSolidFrameSource(const LRenderOutput&, uint32_t colour, uint8_t alpha,
                                         int64_t duration) override {
    // Colours print in decimal, so 0x336699 shows as 3368601.
    return MakeContentNode("solid " + std::to_string(colour) + "/" + std::to_string(alpha) + " " +
                               std::to_string(duration),
                           640, 360, duration);
  }
  LFrameSourcePtr CreateGradientFrameSource(const LRenderOutput&, const uint32_t* colours, const float* positions,
                                            int32_t count, const float*, const float*, int64_t duration,
                                            int32_t type) override {
    std::string text = "gradient " + std::to_string(type);
    // Each stop adds its colour and position, as in "gradient 1 255@0 0@1" for two stops at the
    // ends. Both arrays must hold at least count entries.
    for (int32_t i = 0; i < count; ++i) text += " " + std::to_string(colours[i]) + "@" + Number(positions[i]);
    return MakeContentNode(text, 640, 360, duration);
  }
  LFrameSourcePtr CreatePatternFrameSource(const LRenderOutput&, int32_t id, double scale, bool smooth,
                                           int64_t duration) override {
    return MakeContentNode("pattern " + std::to_string(id) + " " + Number(scale) + (smooth ? " smooth" : ""), 640,
                           360, duration);
  }
  LFrameSourcePtr CreateCaptionFrameSource(const LRenderOutput&, uint32_t background, const char16_t* text,
                                           int32_t secondLine, int32_t size1, int32_t size2, int64_t duration) override {
    std::string narrow;
    // Line breaks become a bar to keep the label on one line. Other characters are narrowed to one
    // byte, so only ASCII text stays readable.
    for (const char16_t* p = text; *p; ++p) narrow += *p == u'\n' ? '|' : static_cast<char>(*p);
    return MakeContentNode("caption " + std::to_string(background) + " " + narrow + " " + std::to_string(secondLine) +
                               " " + std::to_string(size1) + "/" + std::to_string(size2) + " " +
                               std::to_string(duration),
                           640, 360, duration);
  }
  LFrameSourcePtr CreateTransitionSource(const LFrameSourcePtr& a, const LFrameSourcePtr& b, const LTransition&,
                                         const LRenderOutput&, int64_t lengthA) override {
    // A node has a single upstream, so the chain goes on through a, while b is written out whole
    // inside the label. Format and length also come from a.
    auto node = Wrap("transition(" + TestNode::Chain(b) + ") length " + std::to_string(lengthA), a);
    return node;
  }
  LFrameSourcePtr CreateCropNode(const LFrameSourcePtr& source, int32_t x, int32_t y, int32_t w, int32_t h) override {
    auto node = Wrap("crop " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                         std::to_string(h),
                     source);
    // The offset shows in the label only; the format takes the cropped size.
    node->format.image.Set(source->format.image.format, w, h);
    return node;
  }
  LFrameSourcePtr CreatePadNode(const LFrameSourcePtr& source, int32_t w, int32_t h, uint32_t colour) override {
    auto node = Wrap("pad " + std::to_string(w) + "x" + std::to_string(h), source);
    node->format.image.Set(source->format.image.format, w, h);
    return node;
  }
  LFrameSourcePtr CreateTextFrameSource(const LRenderOutput&, const LTextClip&, int64_t duration, bool still) override {
    return MakeContentNode(std::string("text ") + std::to_string(duration) + (still ? " still" : ""), 640, 360,
                           duration);
  }
  LFrameSourcePtr CreateTitleFrameSource(const LRenderOutput&, const LTitleClip&, int64_t duration) override {
    return MakeContentNode("title " + std::to_string(duration), 640, 360, duration);
  }
  LFrameSourcePtr CreateTransitionSpanSource(LProject*, const LTransitionCacheJob& job, const LRenderOutput& output,
                                             double) override {
    // Size comes from the requested output and length from transitionLength; the job itself is not
    // recorded.
    return MakeContentNode("transition " + std::to_string(output.width) + "x" + std::to_string(output.height),
                           output.width, output.height, transitionLength);
  }
  LFrameSourcePtr CreateTimeWindow(const LFrameSourcePtr& source, int64_t start, int64_t duration) override {
    // Keeps the length of the source, even though the label names a duration.
    return Wrap("window " + std::to_string(start) + "+" + std::to_string(duration), source);
  }
  LFrameSourcePtr LimitFrameRate(const LFrameSourcePtr& source, double rate) override {
    return Wrap("limit " + Number(rate), source);
  }

  // Tests set these before building a chain, since the nodes copy them when they are created.
  int32_t cachedWidth = 640, cachedHeight = 360;
  int64_t cachedLength = 0;
  int64_t transitionLength = 0;

 private:
  static LFrameSourcePtr Wrap(const std::string& label, const LFrameSourcePtr& source) {
    return LFrameSourcePtr(new TestNode(label, source));
  }
  static std::string Number(double v) {
    std::string s = std::to_string(v);
    // std::to_string gives six decimals, so trailing zeros go first and then a bare point:
    // 29.970000 becomes 29.97, and 100.000000 becomes 100. The point stops the trimming before the
    // zeros of the whole part.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
};

// A real project with the recording factory and the fake cache registered.
class RenderProjectTest : public OpenProjectTest {
 protected:
  void SetUp() override {
    OpenProjectTest::SetUp();
    SetRenderNodeFactory(&nodes);
    SetVideoCacheAccess(&cache);
  }
  void TearDown() override {
    // Both registrations point at members of this fixture, so they must be withdrawn before it is
    // destroyed.
    SetRenderNodeFactory(nullptr);
    SetVideoCacheAccess(nullptr);
    OpenProjectTest::TearDown();
  }
  RecordingNodeFactory nodes;
  FakeVideoCache cache;
};
