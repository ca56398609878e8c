#include "project/ExportConfig.h"

#include <atomic>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "project/RecordValues.h"

namespace {

std::atomic<LExportConfigFactory> registered{nullptr};
std::atomic<bool> stereoscopicOutput{false};

class LPlainExportConfig final : public LExportConfig {
 public:
  void CopyFrom(const LExportConfig& other) override { resizeType = other.GetResizeType(); }
  int32_t GetResizeType() const override { return resizeType; }
  void SetResizeType(int32_t type) override { resizeType = type; }

 private:
  int32_t resizeType = 0;
};

}  // namespace

void LExportConfig::WriteLines(LStringA* text) const {
  AppendFormatStringA(text, "exportdialog=1\nvideooutput=1&resizetype=%i\r\n", FormatArgs(GetResizeType()).data());
  text->Terminate();
}

void LExportConfig::ReadLines(const char*, const char* outputLine) {
  LParamMap map;
  map.Parse(outputLine ? outputLine : "");
  SetResizeType(RecordInt32(map, "resizetype", GetResizeType()));
}

void SetExportConfigFactory(LExportConfigFactory factory) { registered.store(factory); }

LExportConfig* CreateExportConfig() {
  if (LExportConfigFactory f = registered.load()) return f();
  return CheckedNew<LPlainExportConfig>();
}

void SetStereoscopicOutput(bool on) { stereoscopicOutput.store(on); }

bool IsStereoscopicOutput() { return stereoscopicOutput.load(); }
