/*
 * Turns SVG bytes into a picture. ReadSvgText must succeed first to supply document_; Build then
 * copies the elements with ids, reads the document size, walks the tree and settles the size. The
 * walk puts each child between PushStyle and PopStyle, and Dispatch picks its reader, which
 * applies attributes, resolves units and paints and emits the result. The record's mode steers the
 * shape readers: in 0 they return early, in 1 they add outlines to workingPath_, in 2 they append
 * shapes. Codes are 0 for success, 1 for cancelled and 2 for failure; abort_ ends the whole build.
 */
#include "image/svg/SvgReader.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/threads/ProgressSink.h"
#include "base/formats/XmlReader.h"
#include "image/svg/SvgMatrix.h"
#include "image/svg/SvgPathData.h"

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

std::u16string NameOf(const LXmlElement* e) { return e && e->name ? std::u16string(e->name) : std::u16string(); }

// The attribute's value, or null when the element has none.
const char16_t* Attribute(const LXmlElement* e, const char16_t* name) {
  return e->attributes.Get(name, nullptr);
}

// UTF-8 to UTF-16, invalid bytes as U+FFFD.
std::u16string Widen(const uint8_t* s, uint64_t n) {
  std::u16string out;
  // Each UTF-16 unit written uses up at least one byte, so n units are always enough.
  out.reserve(n);
  for (uint64_t i = 0; i < n;) {
    uint32_t c = s[i], need = 0;
    if (c < 0x80) need = 0;
    else if ((c & 0xE0) == 0xC0) need = 1, c &= 0x1F;
    else if ((c & 0xF0) == 0xE0) need = 2, c &= 0x0F;
    else if ((c & 0xF8) == 0xF0) need = 3, c &= 0x07;
    else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // A sequence cut off by the end of the data becomes one U+FFFD and ends the text, so the loop
    // below cannot read past the buffer.
    if (i + need >= n + (need ? 0 : 1) && need) {
      out.push_back(0xFFFD);
      break;
    }
    bool bad = false;
    for (uint32_t k = 1; k <= need; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) bad = true;
      else c = (c << 6) | (s[i + k] & 0x3F);
    }
    if (bad) {
      out.push_back(0xFFFD);
      // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh: C3
      // 41 gives U+FFFD and then "A".
      ++i;
      continue;
    }
    i += need + 1;
    if (c >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose high bits 0x3D give D83D and
      // whose low bits 0x200 give DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace

// A child inherits the whole record except resolved paints, which each element works out from the
// inherited colours or reference, and the text position lists. Inside text it receives the
// parent's unused positions as inherited.
LSvgStyle LSvgStyle::ChildOf(const LSvgStyle& parent) {
  LSvgStyle child = parent;
  child.fillPaint = LSvgPaint();
  child.strokePaint = LSvgPaint();
  child.given = child.pending = child.inherited = LSvgPositionLists();
  if (parent.inText) child.inherited = parent.pending;
  return child;
}

LSvgReader::LSvgReader() = default;
LSvgReader::~LSvgReader() = default;

int32_t LSvgReader::ReadSvgText(const uint8_t* data, uint64_t size, LProgressSink* progress) {
  std::u16string text = Widen(data, size);
  if (progress && progress->IsCancelled()) return 1;
  document_ = std::make_unique<LXmlElement>();
  char16_t error[LXmlReader::kErrorUnits] = {};
  LXmlReader reader(text.c_str(), error, progress);
  reader.Parse(document_.get());
  // Checked before the error text, so a cancelled parse reports 1 whether or not the parser also
  // left a message.
  if (progress && progress->IsCancelled()) return 1;
  return error[0] ? 2 : 0;
}

int32_t LSvgReader::Build(LSvgPicture* picture, LProgressSink* progress) {
  if (!document_) return 2;
  picture_ = picture;
  progress_ = progress;
  elementBudget_ = kElementBudget;
  trefNodes_ = kTrefNodeBudget;
  trefChars_ = kTrefCharBudget;
  useDepth_ = 0;
  abort_ = false;
  // Counts the nodes with an explicit list, not recursion, because this runs before CollectIds has
  // checked the tree's depth.
  uint64_t nodes = 0;
  std::vector<const LXmlElement*> pending{document_.get()};
  while (!pending.empty()) {
    const LXmlElement* e = pending.back();
    pending.pop_back();
    ++nodes;
    for (const LXmlElement* c = e->firstChild; c; c = c->next) pending.push_back(c);
  }
  // Each node earns 64 copies, up to 31250 nodes: a document of 1000 nodes adds 64000 to the base
  // budget.
  copyBudget_ = kElementBudget + std::min<uint64_t>(nodes, 2000000 / 64) * 64;
  // Ids come first so that a reference can name an element further down the document. The size is
  // read before the walk, and FinishDocInfo runs after it because it may need the extent of what
  // was drawn.
  int32_t result = CollectIds(document_.get(), 0);
  if (result != 0) return result;
  GetDocInfo();
  result = BuildChildren(document_.get());
  // Some steps, such as SetClipPath, return no code and report failure only through abort_.
  if (result == 0 && abort_) result = 2;
  if (result == 0) FinishDocInfo();
  return result;
}

bool LSvgReader::Cancelled() { return progress_ && progress_->IsCancelled(); }

const LXmlElement* LSvgReader::FindId(const std::u16string& id) const {
  // The first entry with the id wins. Entries own their elements through a pointer, so the address
  // returned here stays good when AddId grows the list.
  for (const IdEntry& e : ids_)
    if (e.id.size() == id.size() && e.id == id) return e.element.get();
  return nullptr;
}

bool LSvgReader::AddId(const std::u16string& id, const LXmlElement* element) {
  // A repeated id is no error: the first element keeps it, and the later one costs nothing from
  // the budget.
  if (FindId(id)) return true;
  // The copies of elements with ids spend a budget of their own, as large
  // as the element budget the whole document earns, so ids nested in ids
  // cannot copy the document over and over.
  uint64_t nodes = 0;
  std::vector<const LXmlElement*> pending{element};
  while (!pending.empty()) {
    const LXmlElement* e = pending.back();
    pending.pop_back();
    if (++nodes > copyBudget_) {
      abort_ = true;
      return false;
    }
    for (const LXmlElement* c = e->firstChild; c; c = c->next) pending.push_back(c);
  }
  copyBudget_ -= nodes;
  auto copy = std::make_unique<LXmlElement>(*element);
  // The copy stands alone, so a walk from it cannot run on into the original's siblings.
  copy->next = nullptr;
  ids_.push_back({id, std::move(copy)});
  return true;
}

// Goes through the tree in document order, so the first of two equal ids is the one kept. Too deep
// a tree or a spent copy budget gives 2.
int32_t LSvgReader::CollectIds(const LXmlElement* element, int depth) {
  if (depth > kMaxTreeDepth) return 2;
  for (const LXmlElement* child = element->firstChild; child; child = child->next) {
    if (Cancelled()) return 1;
    const char16_t* id = child->name ? Attribute(child, u"id") : nullptr;
    // Each element also raises the budget for copies made by references, so larger documents may
    // refer to more; the growth stops at about 2000000.
    if (elementBudget_ < 2000000) elementBudget_ += 64;
    if (id && *id && !AddId(id, child)) return 2;
    if (int32_t r = CollectIds(child, depth + 1)) return r;
  }
  return 0;
}

void LSvgReader::PushStyle() {
  // Positions given on a text element are handed to its content.
  if (!stack_.empty() && stack_.back()->inText) {
    LSvgStyle& parent = *stack_.back();
    for (int k = 0; k < 5; ++k) {
      std::vector<float>& given = parent.given.list[k];
      if (given.empty()) continue;
      std::vector<float>& pending = parent.pending.list[k];
      // Newly given positions go ahead of those left over: given 10 20 and pending 30 make 10 20
      // 30. Clearing the given list afterwards keeps the next child from receiving them a second
      // time.
      pending.insert(pending.begin(), given.begin(), given.end());
      given.clear();
    }
  }
  stack_.push_back(std::make_unique<LSvgStyle>(stack_.empty() ? LSvgStyle() : LSvgStyle::ChildOf(*stack_.back())));
}

void LSvgReader::PopStyle() {
  if (stack_.empty()) return;
  std::unique_ptr<LSvgStyle> child = std::move(stack_.back());
  stack_.pop_back();
  if (stack_.empty()) return;
  LSvgStyle& parent = *stack_.back();
  if (parent.inText) {
    // What the child left of its inherited positions returns to the parent, along with the pen
    // position, so the next run carries on where this one ended.
    parent.pending = child->inherited;
    parent.x = child->x;
    parent.y = child->y;
  }
  if (parent.inTextPath) std::memcpy(parent.textPathState, child->textPathState, sizeof parent.textPathState);
  // A stop element adds its stop to its own record, which began with the parent's stops; copying
  // the list back is how the gradient's record gathers them all.
  parent.stops = child->stops;
}

const LSvgDocInfo& LSvgReader::GetDocInfo() {
  // Once the size is settled, further calls return the stored result without walking the document
  // again.
  if (docInfo_.valid || !document_) return docInfo_;
  for (const LXmlElement* child = document_->firstChild; child; child = child->next) {
    // Each top-level element is read on a record of its own, so nothing set here carries over into
    // the later drawing walk.
    PushStyle();
    const std::u16string name = NameOf(child);
    if (name == u"svg") {
      ReadSvgElement(child);
    } else if (name == u"title") {
      const char16_t* t = child->text ? child->text : child->firstChild && child->firstChild->text ? child->firstChild->text : u"";
      docInfo_.title = std::u16string(t).substr(0, 259);
    }
    PopStyle();
  }
  return docInfo_;
}

void LSvgReader::ReadSvgElement(const LXmlElement* element) {
  ApplyAttributes(element, false);
  ResolveRelativeUnits();
  LSvgStyle& s = Style();
  if (s.hasViewBox) {
    std::memcpy(docInfo_.viewBox, s.viewBox, sizeof s.viewBox);
    // A missing size comes from the viewBox: "0 0 300 150" without width or height gives 300 by
    // 150.
    if (std::fabs(s.width.value) <= kEpsilon) s.width.value = s.viewBox[2];
    if (std::fabs(s.height.value) <= kEpsilon) s.height.value = s.viewBox[3];
  }
  ResolvePaintServers();
  // The root is read twice, by GetDocInfo and by the walk; the first sizes found stay, including
  // the provisional ones below.
  if (docInfo_.valid || (docInfo_.width != 0 && docInfo_.height != 0)) return;
  docInfo_.width = static_cast<int32_t>(s.width.value);
  docInfo_.height = static_cast<int32_t>(s.height.value);
  if (docInfo_.width != 0 && docInfo_.height != 0) {
    docInfo_.valid = true;
  } else {
    // Provisional sizes: valid stays false, so FinishDocInfo later replaces both width and height
    // with the drawn extent.
    if (docInfo_.width == 0) docInfo_.width = 1024;
    if (docInfo_.height == 0) docInfo_.height = 768;
  }
}

void LSvgReader::FinishDocInfo() {
  if (!docInfo_.valid) {
    // Takes the right and bottom edges, not their distance from the left and top: a drawing from x
    // = 50 to x = 199.6 gets a width of 200.
    docInfo_.width = static_cast<int32_t>(std::round(extent_[2]));
    docInfo_.height = static_cast<int32_t>(std::round(extent_[3]));
    docInfo_.valid = true;
  }
  if (!picture_) return;
  // 25.4 mm divided by 96, the CSS size of one pixel.
  picture_->mmPerUnitX = picture_->mmPerUnitY = 0.26458332f;
  picture_->width = static_cast<float>(docInfo_.width);
  picture_->height = static_cast<float>(docInfo_.height);
  std::memcpy(picture_->viewBox, docInfo_.viewBox, sizeof docInfo_.viewBox);
  picture_->title = docInfo_.title;
}

int32_t LSvgReader::BuildChildren(const LXmlElement* element) {
  if (abort_) return 2;
  if (Cancelled()) return 1;
  int32_t code = 0;
  for (const LXmlElement* child = element->firstChild; child; child = child->next) {
    const std::u16string name = NameOf(child);
    // Nameless nodes hold character data, which matters only inside text; elsewhere they are
    // skipped before they cost a record or any budget.
    if (name.empty() && !(!stack_.empty() && Style().inText)) continue;
    // Only elements reached through a reference are charged; the document's own elements are
    // walked free.
    if (useDepth_ > 0) {
      // Copies made by references spend the element budget.
      if (elementBudget_ == 0) {
        abort_ = true;
        return 2;
      }
      --elementBudget_;
    }
    const bool hadParent = !stack_.empty();
    const bool parentInText = hadParent && Style().inText;
    const bool parentInTextPath = hadParent && Style().inTextPath;
    LSvgPaint parentFill, parentStroke;
    if (hadParent) {
      // Saved before PushStyle, since a child record starts with empty paints. A text run has no
      // attributes of its own and is drawn with the paints of the element around it.
      parentFill = Style().fillPaint;
      parentStroke = Style().strokePaint;
    }
    PushStyle();
    bool visit = false;
    if (name.empty() || name == u"![CDATA[") {
      if (hadParent && parentInText && (child->text || name == u"![CDATA[")) {
        const char16_t* t = child->text ? child->text
                            : child->firstChild && child->firstChild->text ? child->firstChild->text : u"";
        textBuffer_ = t;
        Style().fillPaint = parentFill;
        Style().strokePaint = parentStroke;
        if (parentInTextPath) EmitTextOnPath();
        else EmitText();
      }
    } else {
      int32_t r = Dispatch(child, name, &visit);
      // A reader that returns -1 leaves the code as it was; any other result replaces the one from
      // an earlier sibling.
      if (r >= 0) code = r;
    }
    if (Cancelled()) {
      // Early exits pop the record too, so the stack stays balanced for the callers above.
      PopStyle();
      return 1;
    }
    if (abort_) {
      PopStyle();
      return 2;
    }
    if (visit && code == 0) code = BuildChildren(child);
    const bool wasClipped = Style().clipped;
    PopStyle();
    if (name == u"textPath") workingPath_ = LGpPath();
    // The clip outline is one field shared by all records. Children inherit the clipped flag, so
    // the outline is dropped only when the record below is not clipped; otherwise a child's end
    // would take away its parent's clip.
    if (wasClipped && !stack_.empty() && !Style().clipped) elementClip_ = LGpPath();
  }
  return code;
}

// Returns the element's code, or -1 when it reports none.
int32_t LSvgReader::Dispatch(const LXmlElement* element, const std::u16string& name, bool* visit) {
  *visit = true;
  LSvgStyle& s = Style();
  if (name == u"svg") ReadSvgElement(element);
  else if (name == u"title" || name == u"metadata") {
  } else if (name == u"defs") s.mode = 0;
  else if (name == u"style") ReadStyleElement(element);
  else if (name == u"use") {
    *visit = false;
    return ReadUse(element);
  } else if (name == u"path") ReadPath(element);
  else if (name == u"line") ReadLine(element);
  else if (name == u"rect") ReadRect(element);
  else if (name == u"circle") ReadCircle(element, false);
  else if (name == u"ellipse") ReadCircle(element, true);
  else if (name == u"polyline") ReadPoints(element, false);
  else if (name == u"polygon") ReadPoints(element, true);
  else if (name == u"g") {
    *visit = false;
    // ReadGroup builds the children itself, so visit is off; otherwise BuildChildren would read
    // them a second time.
    return ReadGroup(element);
  } else if (name == u"text") {
    // Set before the content is reached: the flag lets BuildChildren accept character data and
    // makes PushStyle and PopStyle pass positions along.
    s.inText = true;
    ReadText(element);
  } else if (name == u"tspan") {
    s.inText = true;
    ApplyAttributes(element, false);
    if (s.mode == 1 || s.mode == 2) {
      ResolveRelativeUnits();
      ResolvePaints();
    }
  } else if (name == u"tref") ReadTref(element);
  else if (name == u"textPath") {
    s.inTextPath = true;
    ReadTextPath(element);
  } else if (name == u"clipPath") {
    // In modes 1 and 2 ReadClipPath has already built the children, so the caller descends only in
    // mode 0.
    int32_t r = ReadClipPath(element);
    *visit = Style().mode == 0;
    return r;
  } else if (name == u"linearGradient" || name == u"radialGradient") {
    *visit = false;
    // Outside mode 1 ReadGradient stops after the attributes. The full read happens in
    // LoadPaintServer, when an element refers to the gradient.
    return ReadGradient(element, name == u"radialGradient");
  } else if (name == u"stop") ReadStop(element);
  else if (name == u"mask") *visit = false;
  else if (name == u"image") ReadImage(element);
  else if (name == u"symbol") {
    *visit = false;
    ApplyAttributes(element, false);
    if (s.mode == 1 || s.mode == 2) {
      ResolveRelativeUnits();
      ResolvePaints();
      return BuildChildren(element);
    }
  }
  return -1;
}

void LSvgReader::ApplyAttributes(const LXmlElement* element, bool isStop) {
  const std::u16string elementName = NameOf(element);
  // The transform goes in ahead of the loop, which then skips it, so later attributes find it in
  // the record whatever order the map yields, and it is applied once.
  if (const char16_t* t = Attribute(element, u"transform")) SetAttribute(u"transform", t, elementName, isStop);
  const char16_t* href = Attribute(element, u"href");
  const bool hasHref = href && *href;
  for (auto* n = element->attributes.FirstNode(); n; n = LStringMap::NextNode(n)) {
    std::u16string name = n->key.c_str();
    if (name == u"transform") continue;
    // A non-empty href wins over xlink:href. It is renamed below, so SetAttribute sees a single
    // spelling.
    if (name == u"xlink:href" && hasHref) continue;
    const std::u16string value = n->value ? n->value->c_str() : u"";
    if (name == u"id" && !value.empty() && !FindId(value)) AddId(value, element);
    if (name == u"href") name = u"xlink:href";
    SetAttribute(name, value, elementName, isStop);
  }
}

int32_t LSvgReader::ReadGroup(const LXmlElement* element) {
  ApplyAttributes(element, false);
  if (Style().mode == 1 || Style().mode == 2) {
    ResolveRelativeUnits();
    ResolvePaints();
  }
  return BuildChildren(element);
}

int32_t LSvgReader::ReadUse(const LXmlElement* element) {
  if (abort_) return 2;
  // Two limits end the whole build: the depth stops a use that leads back to itself, and the
  // budget stops wide nesting, where ten levels of ten uses each would mean 10^10 elements.
  if (useDepth_ >= kMaxUseDepth || elementBudget_ == 0) {
    abort_ = true;
    return 2;
  }
  --elementBudget_;
  ApplyAttributes(element, false);
  if (Style().mode == 0) return 0;
  ResolveRelativeUnits();
  const LXmlElement* target = FindId(Style().href);
  if (!target) return 2;
  LXmlElement copy(*target);
  ++useDepth_;
  int32_t code = 0;
  const std::u16string name = NameOf(&copy);
  // No record is pushed for the target: its attributes land on top of those of the use, which act
  // as starting values. Records are held by pointer, so s stays valid while children push more.
  LSvgStyle& s = Style();
  if (name == u"path") ReadPath(&copy);
  else if (name == u"line") ReadLine(&copy);
  else if (name == u"rect") ReadRect(&copy);
  else if (name == u"polyline") ReadPoints(&copy, false);
  else if (name == u"polygon") ReadPoints(&copy, true);
  else if (name == u"circle") ReadCircle(&copy, false);
  else if (name == u"ellipse") ReadCircle(&copy, true);
  else if (name == u"use") code = ReadUse(&copy);
  else if (name == u"g") code = ReadGroup(&copy);
  else if (name == u"symbol") {
    ApplyAttributes(&copy, false);
    if (s.mode == 1 || s.mode == 2) {
      ResolveRelativeUnits();
      ResolvePaints();
      code = BuildChildren(&copy);
    }
  } else if (name == u"text") {
    s.inText = true;
    ReadText(&copy);
    // Dispatch turns visiting off for a use, so the text's content has to be built here.
    code = BuildChildren(&copy);
  } else if (name == u"textPath") {
    s.inTextPath = true;
    ReadTextPath(&copy);
  }
  --useDepth_;
  return code;
}

LGpPointF LSvgReader::MapPoint(float x, float y) const { return MapSvgPoint(stack_.back()->transform, x, y); }

void LSvgReader::ExtendExtent(float x, float y) {
  const LSvgStyle& s = *stack_.back();
  // Half the stroke is added on each side before mapping, so it scales with the transform: (10,
  // 10) with a stroke of 4 maps the corners (8, 8) and (12, 12).
  const float h = s.strokeWidth.value / 2;
  LGpPointF lo = MapPoint(x - h, y - h), hi = MapPoint(x + h, y + h);
  extent_[0] = std::fmin(extent_[0], lo.x);
  extent_[1] = std::fmin(extent_[1], lo.y);
  extent_[2] = std::fmax(extent_[2], hi.x);
  extent_[3] = std::fmax(extent_[3], hi.y);
}

void LSvgReader::AppendShape(std::unique_ptr<LSvgShape> shape) {
  if (picture_ && shape) picture_->shapes.push_back(std::move(shape));
}

// The caller sets kind first, because it decides whether the fill part is copied, and resolves the
// paints first, because they are copied as they stand.
void LSvgReader::InitShapeFromStyle(LSvgShape* shape) {
  if (!shape) return;
  const LSvgStyle& s = Style();
  std::memcpy(shape->transform, s.transform, sizeof s.transform);
  shape->id = s.id.substr(0, 259);
  shape->dashes = s.dashes;
  shape->stroke.CopyFrom(s.strokePaint);
  shape->lineJoin = s.lineJoin;
  shape->miterLimit = s.miterLimit;
  shape->lineCap = s.lineCap;
  shape->dashStyle = s.dashStyle;
  shape->strokeWidth = s.strokeWidth.value;
  if (shape->kind == kSvgLine || shape->kind == kSvgPolyline) return;  // never filled
  shape->fill.CopyFrom(s.fillPaint);
  shape->spreadMethod = s.spreadMethod;
  shape->fillRule = s.fillRule;
  shape->units = s.units;
  if (s.clipped) shape->clipPath = elementClip_;
}

void LSvgReader::ReadPath(const LXmlElement* element) {
  ApplyAttributes(element, false);
  LSvgStyle& s = Style();
  if (s.mode != 1 && s.mode != 2) return;
  ResolveRelativeUnits();
  const char16_t* d = Attribute(element, u"d");
  // Path data starts from the origin, whatever x and y the record holds.
  const LSvgLength x = s.x, y = s.y;
  s.x = s.y = LSvgLength();
  if (d && (s.fillIsRef || s.strokeIsRef)) {
    // Gradients in bounding-box units need the outline's box first.
    LGpPath working = std::move(workingPath_);
    float extent[4];
    std::memcpy(extent, extent_, sizeof extent);
    // A trial pass in collect mode finds the outline's box. It writes to the working path, the
    // extent and the record's x and y, so all of these are saved or reset around it, and the real
    // pass starts as if it had not run.
    const int32_t mode = s.mode;
    s.mode = 1;
    workingPath_ = LGpPath();
    BuildSvgPath(*this, d);
    const LGpRectF box = workingPath_.Bounds();
    const float bbox[4] = {box.x, box.y, box.width, box.height};
    std::memcpy(s.bbox, bbox, sizeof bbox);
    s.mode = mode;
    s.x = s.y = LSvgLength();
    workingPath_ = std::move(working);
    std::memcpy(extent_, extent, sizeof extent);
  }
  // Has to follow the trial pass, since a gradient in bounding-box units takes its origin from
  // s.bbox.
  ResolvePaints();
  if (!d) {
    s.x = x;
    s.y = y;
    return;
  }
  BuildSvgPath(*this, d);
  s.x = x;
  s.y = y;
  // In mode 1 the outline is the result and must stay for the caller; in mode 2 the working path
  // is cleared for the next element.
  if (s.mode == 2) workingPath_ = LGpPath();
}

void LSvgReader::ReadLine(const LXmlElement* element) {
  ApplyAttributes(element, false);
  LSvgStyle& s = Style();
  if (s.mode != 1 && s.mode != 2) return;
  ResolveRelativeUnits();
  float x1 = s.x1.value, y1 = s.y1.value, x2 = s.x2.value, y2 = s.y2.value;
  if (s.clipped) {
    LGpPointF a = MapPoint(x1, y1), b = MapPoint(x2, y2);
    x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  }
  ResolvePaints();
  // The end points are mapped already, so the transform becomes the identity; otherwise
  // ExtendExtent and the shape would apply it again.
  if (s.clipped) SetIdentityMatrix4(s.transform);
  ExtendExtent(x1, y1);
  ExtendExtent(x2, y2);
  if (s.mode == 1) {
    workingPath_.StartFigure();
    workingPath_.AddLine(x1, y1, x2, y2);
    return;
  }
  auto shape = std::make_unique<LSvgShape>();
  shape->kind = kSvgLine;
  float g[4] = {x1, y1, x2, y2};
  std::memcpy(shape->geometry, g, sizeof g);
  std::memcpy(shape->bounds, g, sizeof g);
  InitShapeFromStyle(shape.get());
  AppendShape(std::move(shape));
}

void LSvgReader::ReadRect(const LXmlElement* element) {
  ApplyAttributes(element, false);
  LSvgStyle& s = Style();
  if (s.mode != 1 && s.mode != 2) return;
  ResolveRelativeUnits();
  float x = s.x.value, y = s.y.value, w = s.width.value, h = s.height.value, rx = s.rx.value, ry = s.ry.value;
  if (s.clipped) {
    const float* m = s.transform;
    // Maps two opposite corners and takes the size from their distance. Scaled by 2 and moved by
    // 5, x = 10 and w = 20 give 25 and 65, so w becomes 40.
    LGpPointF a = MapPoint(x, y), b = MapPoint(x + w, y + h);
    x = a.x, y = a.y, w = b.x - a.x, h = b.y - a.y;
    // Corner radii are lengths, so they take no translation.
    const float vx = rx * m[0] + ry * m[4], vy = rx * m[1] + ry * m[5];
    rx = vx, ry = vy;
  }
  const float bbox[4] = {x, y, w, h};
  // Set before ResolvePaints, which places bounding-box gradients from it.
  std::memcpy(s.bbox, bbox, sizeof bbox);
  // The box itself: gradients in bounding-box units use x and y.
  s.x.value = x;
  s.y.value = y;
  ResolvePaints();
  if (s.clipped) SetIdentityMatrix4(s.transform);
  ExtendExtent(x, y);
  ExtendExtent(x + w, y);
  ExtendExtent(x, y + h);
  ExtendExtent(x + w, y + h);
  if (s.mode == 1) {
    workingPath_.AddRectangle(x, y, w, h);
    return;
  }
  auto shape = std::make_unique<LSvgShape>();
  shape->kind = kSvgRect;
  const float g[6] = {x, y, w, h, rx, ry};
  std::memcpy(shape->geometry, g, sizeof g);
  const float b[4] = {x, y, x + w, y + h};
  std::memcpy(shape->bounds, b, sizeof b);
  InitShapeFromStyle(shape.get());
  AppendShape(std::move(shape));
}

void LSvgReader::ReadCircle(const LXmlElement* element, bool ellipse) {
  ApplyAttributes(element, false);
  LSvgStyle& s = Style();
  if (s.mode != 1 && s.mode != 2) return;
  ResolveRelativeUnits();
  float cx = s.cx.value, cy = s.cy.value;
  float rx = ellipse ? s.rx.value : s.r.value, ry = ellipse ? s.ry.value : s.r.value;
  if (s.clipped) {
    // Maps the centre and a point one diameter away on both axes; halving the difference cancels
    // the translation. With a scale of 3, a radius of 4 becomes 12.
    LGpPointF c = MapPoint(cx, cy), e = MapPoint(cx + 2 * rx, cy + 2 * ry);
    const float ex = (e.x - c.x) / 2, ey = (e.y - c.y) / 2;
    cx = c.x, cy = c.y;
    if (ellipse) rx = ex, ry = ey;
    else rx = ry = std::fmax(ex, ey);
  }
  const float bbox[4] = {cx - rx, cy - ry, 2 * rx, 2 * ry};
  std::memcpy(s.bbox, bbox, sizeof bbox);
  ResolvePaints();
  if (s.clipped) SetIdentityMatrix4(s.transform);
  ExtendExtent(cx - rx, cy - ry);
  ExtendExtent(cx + rx, cy - ry);
  ExtendExtent(cx - rx, cy + ry);
  ExtendExtent(cx + rx, cy + ry);
  if (s.mode == 1) {
    // A zero radius adds nothing to the outline in collect mode.
    if (rx > 0 && ry > 0) workingPath_.AddEllipse(cx - rx, cy - ry, 2 * rx, 2 * ry);
    return;
  }
  auto shape = std::make_unique<LSvgShape>();
  shape->kind = ellipse ? kSvgEllipse : kSvgCircle;
  const float g[4] = {cx, cy, rx, ry};
  std::memcpy(shape->geometry, g, sizeof g);
  const float b[4] = {cx - rx, cy - ry, cx + rx, cy + ry};
  std::memcpy(shape->bounds, b, sizeof b);
  InitShapeFromStyle(shape.get());
  AppendShape(std::move(shape));
}

void LSvgReader::ReadPoints(const LXmlElement* element, bool closed) {
  ApplyAttributes(element, false);
  LSvgStyle& s = Style();
  if (s.mode != 1 && s.mode != 2) return;
  ResolveRelativeUnits();
  const char16_t* text = Attribute(element, u"points");
  if (!text) return;
  std::vector<LGpPointF> points;
  float lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
  for (;;) {
    float v[2];
    // Points count only as full pairs: "0,0 10,10 5" gives two points, and the odd number at the
    // end is dropped.
    if (!ReadSvgNumbers(&text, v, 1) || !ReadSvgNumbers(&text, v + 1, 1)) break;
    LGpPointF p{v[0], v[1]};
    if (s.clipped) p = MapPoint(p.x, p.y);
    points.push_back(p);
    ExtendExtent(p.x, p.y);
    lo[0] = std::fmin(lo[0], p.x), lo[1] = std::fmin(lo[1], p.y);
    hi[0] = std::fmax(hi[0], p.x), hi[1] = std::fmax(hi[1], p.y);
  }
  // Also keeps the FLT_MAX starting limits from reaching the box and the bounds.
  if (points.empty()) return;
  if (s.clipped) SetIdentityMatrix4(s.transform);
  const float bbox[4] = {lo[0], lo[1], hi[0] - lo[0], hi[1] - lo[1]};
  std::memcpy(s.bbox, bbox, sizeof bbox);
  ResolvePaints();
  if (s.mode == 1) {
    workingPath_.StartFigure();
    workingPath_.AddLines(points.data(), static_cast<int32_t>(points.size()));
    return;
  }
  auto shape = std::make_unique<LSvgShape>();
  // The kind carries the difference between the two elements: InitShapeFromStyle gives a polygon
  // its fill and leaves a polyline without one.
  shape->kind = closed ? kSvgPolygon : kSvgPolyline;
  shape->points = std::move(points);
  const float b[4] = {lo[0], lo[1], hi[0], hi[1]};
  std::memcpy(shape->bounds, b, sizeof b);
  InitShapeFromStyle(shape.get());
  AppendShape(std::move(shape));
}
