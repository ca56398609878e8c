// LSvgReader: turns a parsed SVG document into an LSvgPicture. Two passes
// over the element tree: CollectIds keeps a deep copy of every element
// with an id, BuildChildren walks the tree with a stack of style records
// (one per open element, each a copy of its parent's) and appends a shape
// per drawable element. References (use, gradients, clips, tref,
// textPath) are resolved by copying, bounded by the element budget, the use
// depth and the tref budgets; results are 0 done, 1 cancelled, 2 failed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/formats/XmlElement.h"
#include "image/svg/SvgPicture.h"
#include "platform/gdi/GdiPlus.h"

class LProgressSink;

struct LSvgLength {
  float value = 0;
  bool rel = false;  // a percentage, scaled by a reference box later
};

struct LSvgStop {
  uint32_t color = 0;
  float offset = 0;
  float opacity = 1;
};

// The five position lists of text: x, y, dx, dy, rotate.
struct LSvgPositionLists {
  std::vector<float> list[5];
};

struct LSvgDocInfo {
  bool valid = false;
  int32_t width = 0, height = 0;
  std::u16string title;
  float viewBox[4] = {};
};

struct LSvgStyle {
  LSvgLength width, height;
  float viewBox[4] = {};
  bool hasViewBox = false;
  int32_t mode = 2;  // 0 skip, 1 collect geometry into the working path, 2 draw
  int32_t units = -1;
  std::u16string id, href, refId, fillRef, strokeRef;
  bool hrefIsLocal = false;
  bool clipped = false;
  bool fillOn = true, fillIsRef = false, strokeOn = false, strokeIsRef = false;
  uint32_t fillColor = 0;
  uint8_t fillAlpha = 255;
  int32_t fillRule = 0;
  uint32_t strokeColor = 0;
  uint8_t strokeAlpha = 255;
  LSvgLength strokeWidth{1, false};
  float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  LSvgLength x, y;
  float rotate = 0;
  int32_t lineJoin = 0;
  float miterLimit = 4;
  int32_t lineCap = 0;
  int32_t dashStyle = 0;
  std::vector<float> dashes;
  LSvgLength cx, cy, r, fx, fy, rx, ry, x1, y1, x2, y2;
  bool inText = false, inTextPath = false;
  int32_t textAnchor = 0;
  std::u16string fontFamily = u"MS Shell Dlg 2";
  int32_t fontWeight = 400;
  float fontSize = 16;
  bool underline = false, italic = false, lineThrough = false, preserveSpace = false;
  float textPathState[3] = {};
  LSvgPositionLists given, pending, inherited;
  std::vector<LSvgStop> stops;
  LSvgPaint fillPaint, strokePaint;
  int32_t paintServerKind = 0;
  int32_t spreadMethod = 0;
  float gradientTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int32_t align = 0;
  bool defer = false, meet = true;
  bool embeddedImage = false;
  int32_t imageType = -1;
  float bbox[4] = {};

  // The record an element starts with: everything of the parent but the
  // paints and the position lists; inside text the inherited lists are the
  // parent's pending ones.
  static LSvgStyle ChildOf(const LSvgStyle& parent);
};

class LSvgReader {
 public:
  static constexpr uint64_t kElementBudget = 4096;
  static constexpr uint64_t kTrefNodeBudget = 16384;
  static constexpr uint64_t kTrefCharBudget = 1048576;
  static constexpr uint64_t kMaxUseDepth = 32;
  static constexpr int kMaxTreeDepth = 256;

  LSvgReader();
  ~LSvgReader();
  LSvgReader(const LSvgReader&) = delete;
  LSvgReader& operator=(const LSvgReader&) = delete;

  // Parses UTF-8 text into the tree: 0, 1 cancelled, 2 not XML.
  int32_t ReadSvgText(const uint8_t* data, uint64_t size, LProgressSink* progress);
  // The passes in order into the picture (its size and viewBox set on
  // success): 0, 1 or 2.
  int32_t Build(LSvgPicture* picture, LProgressSink* progress);

  // The passes, for those who drive them one by one.
  int32_t CollectIds(const LXmlElement* element, int depth);
  const LSvgDocInfo& GetDocInfo();
  int32_t BuildChildren(const LXmlElement* element);
  void FinishDocInfo();

  // Attribute values (also used alone by the tests).
  void SetAttribute(const std::u16string& name, const std::u16string& value, const std::u16string& elementName,
                    bool isStop);
  void ApplyDeclarations(const std::u16string& text, const std::u16string& elementName, bool isStop);
  void ParseStyleSheet(const std::u16string& text);
  // Characters consumed; found tells whether a number was read.
  size_t ParseLength(const char16_t* text, float* value, bool* found, bool* relative) const;
  static bool ParseColor(const char16_t* text, uint32_t* color, uint8_t* alpha);
  void ParseTransform(const char16_t* text, float* target) const;

  LSvgStyle& Style() { return *stack_.back(); }
  void PushStyle();
  void PopStyle();
  const LSvgDocInfo& DocInfo() const { return docInfo_; }
  LSvgPicture* Picture() { return picture_; }
  bool Aborted() const { return abort_; }

  // Shared with the path data, text and image builders.
  LGpPath& WorkingPath() { return workingPath_; }
  void ExtendExtent(float x, float y);
  void AppendShape(std::unique_ptr<LSvgShape> shape);
  void InitShapeFromStyle(LSvgShape* shape);
  LGpPointF MapPoint(float x, float y) const;

 private:
  struct IdEntry {
    std::u16string id;
    std::unique_ptr<LXmlElement> element;
  };

  const LXmlElement* FindId(const std::u16string& id) const;
  bool AddId(const std::u16string& id, const LXmlElement* element);
  bool Cancelled();
  void ApplyAttributes(const LXmlElement* element, bool isStop);
  int32_t Dispatch(const LXmlElement* element, const std::u16string& name, bool* visit);

  void ReadSvgElement(const LXmlElement* element);
  int32_t ReadGroup(const LXmlElement* element);
  int32_t ReadUse(const LXmlElement* element);
  void ReadPath(const LXmlElement* element);
  void ReadLine(const LXmlElement* element);
  void ReadRect(const LXmlElement* element);
  void ReadCircle(const LXmlElement* element, bool ellipse);
  void ReadPoints(const LXmlElement* element, bool closed);
  void ReadStyleElement(const LXmlElement* element);
  void ApplyClassRules(const std::u16string& value, const std::u16string& elementName, bool isStop);

  // Paint servers and clips.
  void ResolvePaints();
  void ResolvePaintServers();
  void LoadPaintServer(bool fill);
  void BuildPaintFromGradient(bool fill);
  int32_t ReadGradient(const LXmlElement* element, bool radial);
  void ReadStop(const LXmlElement* element);
  int32_t ReadClipPath(const LXmlElement* element);
  void SetClipPath(const std::u16string& value);
  void ParseUrlReference(const std::u16string& text);

  // Values.
  void ResolveRelativeUnits();
  void SetFill(const std::u16string& value, bool fill);
  void SetPositions(int list, const std::u16string& value);
  void SetDashArray(const std::u16string& value);
  void SetHref(const std::u16string& value);

  // Text and images.
  void ReadText(const LXmlElement* element);
  void ReadTref(const LXmlElement* element);
  void ReadTextPath(const LXmlElement* element);
  bool CollectTrefText(const LXmlElement* node, std::u16string* buffer, int depth);
  void CollapseWhitespace(std::u16string* text, bool preserve);
  void EmitText();
  void EmitTextOnPath();
  void ReadImage(const LXmlElement* element);
  void BuildImage();

  std::unique_ptr<LXmlElement> document_;
  LSvgDocInfo docInfo_;
  std::vector<std::unique_ptr<LSvgStyle>> stack_;
  std::vector<IdEntry> ids_;
  std::map<std::u16string, std::u16string> styleSheet_;
  LSvgPicture* picture_ = nullptr;
  LGpPath workingPath_;
  std::u16string textBuffer_;
  LGpPath elementClip_;
  float extent_[4] = {};
  int32_t resolution_ = 96;
  LProgressSink* progress_ = nullptr;
  uint64_t useDepth_ = 0;
  bool abort_ = false;
  uint64_t elementBudget_ = kElementBudget;
  uint64_t copyBudget_ = kElementBudget;  // nodes the id table may still copy
  uint64_t trefNodes_ = kTrefNodeBudget;
  uint64_t trefChars_ = kTrefCharBudget;
  bool textStarted_ = false;
  bool lastWasSpace_ = false;
};
