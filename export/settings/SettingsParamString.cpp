// The export settings as one project-file line of percent-encoded
// key=value pairs, written and read through the shared key list.
#include "base/text/CharsetConversion.h"
#include "base/text/Escape.h"
#include "base/text/Format.h"
#include "base/formats/ParamMap.h"
#include "export/settings/SettingsValueStore.h"

namespace {

// The writing half of the project line. Get reports every key as missing because nothing is read
// back from the text being built.
class LLineWriter final : public LSettingsValueStore {
 public:
  explicit LLineWriter(LStringA* out) : LSettingsValueStore(LSettingsStoreKind::kLine), out_(out) {}
  bool Get(const char16_t*, char16_t*) const override { return false; }
  void Put(const char16_t* key, const char16_t* text) override {
    // Room for 260 UTF-16 units at up to three UTF-8 bytes each, plus the terminator: 260 * 3 + 1
    // = 781 bytes.
    char utf8[260 * 3 + 1];
    out_->AppendChar('&');
    WideToUtf8N(utf8, key, sizeof utf8);
    out_->AppendText(utf8);
    out_->AppendChar('=');
    WideToUtf8N(utf8, text, sizeof utf8);
    // Only the value is percent-encoded, so a separator inside a path or mask cannot end the pair
    // early.
    UrlEncodeAppendA(out_, utf8);
  }

 private:
  LStringA* out_;
};

class LLineReader final : public LSettingsValueStore {
 public:
  // The map is held by reference and must outlive the reader.
  explicit LLineReader(const LParamMapW& map) : LSettingsValueStore(LSettingsStoreKind::kLine), map_(map) {}
  bool Get(const char16_t* key, char16_t* out) const override {
    const LParamMapW::Node* node = map_.FindNode(key);
    if (!node) return false;
    map_.GetTextW(key, u"", out);
    return true;
  }
  void Put(const char16_t*, const char16_t*) override {}

 private:
  const LParamMapW& map_;
};

}  // namespace

void LExportSettings::ToParamString(LStringA* out) const { WriteParams(out, outputType); }

void LExportSettings::WriteParams(LStringA* out, LOutputType type) const {
  out->Clear();
  AppendFormatStringA(out, "EditOutput_Settings=%i", FormatArgs(type).data());
  // The shared key list needs a record it can change, because it also reads, so this const method
  // hands it a copy.
  LExportSettings copy = *this;
  LLineWriter writer(out);
  LSettingsTransfer transfer(&writer, true);
  TransferExportSettings(&copy, &transfer, type);
  out->AppendText("\r\n");
  out->Terminate();
}

void LExportSettings::ReadParamString(const char* text) {
  LParamMapW map;
  map.ParseUtf8ToWide(text ? text : "");
  LLineReader reader(map);
  LSettingsTransfer transfer(&reader, false);
  int32_t type = kOutputNone;
  transfer.Int(u"EditOutput_Settings", &type, kOutputNone);
  // The type has to be in the record before the transfer, which picks the codec group by
  // outputType. A line without the type gives kOutputNone, for which TypeGroup has no case.
  outputType = type;
  TransferExportSettings(this, &transfer, type);
}
