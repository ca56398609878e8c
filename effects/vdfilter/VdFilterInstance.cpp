/*
 * Builds the activation record that a filter plug-in's calls receive and moves the filter's
 * settings in and out as text. The constructor links bitmaps, pixmaps, layout and state into the
 * activation by address; Init and Deinit then bracket the filter's own set-up. GetConfigText and
 * SetConfigText both ask HasScriptConfig whether the text is a script call or Base64 instance
 * data, so a text is read back in the form it was written.
 */
#include "effects/vdfilter/VdFilterInstance.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/bytes/Base64.h"
#include "base/bytes/Base64Decode.h"
#include "base/containers/CheckedAlloc.h"
#include "effects/vdfilter/VdFilterHost.h"

namespace {

// The preview of a filter that runs without a dialog: nothing is shown.
class LNoPreview final : public VdFilterPreview2 {
 public:
  void SetButtonCallback(void*, void*) override {}
  void SetSampleCallback(void*, void*) override {}
  bool isPreviewEnabled() override { return false; }
  void Toggle(void*) override {}
  void Display(void*, bool) override {}
  void RedoFrame() override {}
  void RedoSystem() override {}
  void UndoSystem() override {}
  void InitButton(void*) override {}
  void Close() override {}
  bool SampleCurrentFrame() override { return false; }
  long SampleFrames() override { return 0; }
  bool IsPreviewDisplayed() override { return false; }
};

// Shared by the instances built without a preview; it has no data members, so one object can serve
// them all.
LNoPreview noPreview;

constexpr size_t kMostScriptText = 511;

// Gives the position after the first c, or the end of the text when c is absent, so callers can go
// on parsing without a null test.
const char* SkipPast(const char* p, char c) {
  const char* hit = std::strchr(p, c);
  return hit ? hit + 1 : p + std::strlen(p);
}

const char* SkipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

}  // namespace

// The activation points into this object and at the definition inside the given LVdFilterDef, so
// that record must outlive the instance.
LVdFilterInstance::LVdFilterInstance(const LVdFilterDef& filter, VdFilterPreview2* preview) {
  filterId = filter.id;
  for (VdFilterBitmap* b : {&dst, &src}) b->vtable = VdBitmapOpsTable();
  dst.mpPixmapLayout = src.mpPixmapLayout = &layout;
  dst.mpPixmap = &dstPixmap;
  src.mpPixmap = &srcPixmap;
  activation.filter = &filter.definition;
  if (filter.definition.inst_data_size > 0) {
    // Zeroed, so initProc starts from blank instance data. The block belongs to this object and
    // the destructor frees it.
    activation.filter_data = std::calloc(static_cast<size_t>(filter.definition.inst_data_size), 1);
    if (!activation.filter_data) {
      ReportAllocationFailure();
      usable_ = false;
    }
  }
  activation.dst = &dst;
  activation.src = &src;
  activation.last = &src;
  activation.pfsi = &state;
  activation.ifp = activation.ifp2 = preview ? preview : &noPreview;
}

// Frees the block only. The owner calls Deinit first, while the instance data is still there for
// deinitProc.
LVdFilterInstance::~LVdFilterInstance() { std::free(activation.filter_data); }

bool LVdFilterInstance::Init() {
  if (!usable_) return false;
  const VdFilterDefinition* d = activation.filter;
  if (d->initProc && d->initProc(&activation, VdHostCallbacks()) != 0) return false;
  initialised_ = true;
  return true;
}

void LVdFilterInstance::Deinit() {
  if (!initialised_) return;
  // Cleared before the call, so a second Deinit does nothing.
  initialised_ = false;
  if (activation.filter->deinitProc) activation.filter->deinitProc(&activation, VdHostCallbacks());
}

bool LVdFilterInstance::HasScriptConfig(const VdFilterDefinition* d) {
  if (!d || (d->name && std::strcmp(d->name, "SubLog Extractor(v1.00)") == 0)) return false;
  // A null func_ptr ends the function list, so a null first entry means an empty list.
  return d->script_obj && d->script_obj->func_list && d->script_obj->func_list[0].func_ptr && d->fssProc;
}

void LVdFilterInstance::GetConfigText(std::string* out, bool allowRaw) {
  out->clear();
  const VdFilterDefinition* d = activation.filter;
  if (!d) return;
  if (HasScriptConfig(d)) {
    char buffer[kMostScriptText + 1] = {};
    if (d->fssProc(&activation, VdHostCallbacks(), buffer, static_cast<int>(sizeof buffer))) {
      // Ends the text even when the filter filled all 512 bytes.
      buffer[kMostScriptText] = 0;
      out->assign(buffer, strnlen(buffer, kMostScriptText));
    }
    // A script-configured filter never falls back to raw data: when fssProc fails the text stays
    // empty.
    return;
  }
  if (allowRaw && activation.filter_data && d->inst_data_size > 0) {
    LStringA text;
    Base64EncodeAppend(activation.filter_data, static_cast<size_t>(d->inst_data_size), &text,
                       kBase64NoPadding | kBase64NoLineBreaks);
    if (text.data) out->assign(text.data, text.length);
  }
}

void LVdFilterInstance::SetConfigText(const char* text) {
  const VdFilterDefinition* d = activation.filter;
  if (!d || !text) return;
  if (HasScriptConfig(d)) {
    CallScript(text);
    return;
  }
  if (!activation.filter_data || d->inst_data_size <= 0) return;
  std::vector<uint8_t> bytes;
  DecodeBase64(text, std::strlen(text), &bytes);
  // The smaller size wins. With 40 bytes of instance data, 48 decoded bytes are cut to 40, while
  // 16 replace the first 16 and leave the other 24 as they were.
  size_t n = bytes.size() < static_cast<size_t>(d->inst_data_size) ? bytes.size()
                                                                    : static_cast<size_t>(d->inst_data_size);
  if (n) std::memcpy(activation.filter_data, bytes.data(), n);
}

// Reads a call such as Config(5, "a") against the argument list "0is": the first letter is the
// return kind, the rest are one letter per argument. An argument that cannot be read drops the
// whole call.
void LVdFilterInstance::CallScript(const char* text) {
  // The function's name ends at the first ' ' or '('.
  size_t nameLength = std::strcspn(text, " (");
  if (nameLength > 259) nameLength = 259;
  std::string name(text, nameLength);
  const char* p = text + std::strcspn(text, " (");
  if (!*p) return;
  while (*p == ' ' || *p == '(') ++p;
  const VdScriptFunctionDef* match = nullptr;
  for (const VdScriptFunctionDef* f = activation.filter->script_obj->func_list; f->func_ptr; ++f) {
    // The terminator is compared too, so the whole name must match, not just its beginning. The
    // first match is taken.
    if (f->name && std::strncmp(f->name, name.c_str(), 260) == 0) {
      match = f;
      break;
    }
  }
  if (!match || !match->arg_list || std::strlen(match->arg_list) < 2) return;
  std::vector<VdScriptValue> args;
  std::vector<std::string> texts;
  const char* kinds = match->arg_list;
  texts.reserve(std::strlen(kinds));
  for (const char* k = kinds + 1; *k; ++k) {
    VdScriptValue value = {};
    if (*k == 'i') {
      char* end = nullptr;
      long number = std::strtol(p, &end, 10);
      if (end == p) return;
      value.type = kVdScriptInt;
      value.u.i = static_cast<int32_t>(number);
      p = SkipSpaces(SkipPast(end, ','));
    } else if (*k == 's') {
      const char* open = std::strchr(p, '"');
      // A quote always ends the text, since no escape for it is known here.
      if (!open) return;
      const char* close = std::strchr(open + 1, '"');
      if (!close) return;
      std::string s;
      for (const char* c = open + 1; c < close; ++c) {
        s.push_back(*c);
        if (c[0] == '\\' && c + 1 < close && c[1] == '\\') ++c;  // a doubled backslash stands for one
      }
      texts.push_back(std::move(s));
      value.type = kVdScriptString;
      p = SkipSpaces(SkipPast(close + 1, ','));
    } else {
      return;  // numbers and anything else: no call
    }
    args.push_back(value);
  }
  // The text pointers are fixed now that no text is added any more.
  std::vector<char*> pointers;
  pointers.reserve(texts.size());
  for (std::string& s : texts) pointers.push_back(s.data());
  size_t nextText = 0;
  for (VdScriptValue& v : args)
    if (v.type == kVdScriptString) v.u.s = &pointers[nextText++];
  const int count = static_cast<int>(args.size());
  // The return kind picks the signature to call through; the returned result is dropped.
  switch (kinds[0]) {
    case '0':
      reinterpret_cast<VdScriptVoidFunction>(match->func_ptr)(nullptr, &activation, args.data(), count);
      break;
    case 'i':
      reinterpret_cast<VdScriptIntFunction>(match->func_ptr)(nullptr, &activation, args.data(), count);
      break;
    case 'v':
      reinterpret_cast<VdScriptValueFunction>(match->func_ptr)(nullptr, &activation, args.data(), count);
      break;
    default:
      break;
  }
}
