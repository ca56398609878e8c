// The export settings in their settings section and in preset files,
// through the shared key list.
#include "base/formats/ParamFile.h"
#include "base/system/SettingsAccess.h"
#include "export/settings/SettingsValueStore.h"

namespace {

class LSectionStore final : public LSettingsValueStore {
 public:
  // Keeps the pointer, not a copy; the callers pass the sectionName of a record that outlives the
  // store.
  explicit LSectionStore(const char16_t* section)
      : LSettingsValueStore(LSettingsStoreKind::kSection), section_(section) {}
  bool Get(const char16_t* key, char16_t* out) const override {
    return ReadSettingString(section_, key, u"", out);
  }
  void Put(const char16_t* key, const char16_t* text) override { WriteSettingString(section_, key, text); }

 private:
  const char16_t* section_;
};

class LPresetStore final : public LSettingsValueStore {
 public:
  // One of the two files is null in each use: loading passes only reading, saving only writing. A
  // Get without a file finds no key, and a Put without one does nothing.
  LPresetStore(const LDatParamFile* reading, LDatParamFile* writing)
      : LSettingsValueStore(LSettingsStoreKind::kPreset), reading_(reading), writing_(writing) {}
  bool Get(const char16_t* key, char16_t* out) const override {
    out[0] = 0;
    const LDatEntry* entry = reading_ ? reading_->Find(key) : nullptr;
    // An entry marked deleted counts as missing.
    if (!entry || entry->deleted) return false;
    reading_->GetString(key, u"", out);
    return true;
  }
  void Put(const char16_t* key, const char16_t* text) override {
    if (writing_) writing_->SetString(key, text);
  }

 private:
  const LDatParamFile* reading_;
  LDatParamFile* writing_;
};

}  // namespace

void LExportSettings::SetTypeAndLoad(LOutputType type, const char16_t* section) {
  outputType = type;
  CopySettingsText(sectionName, section);
  // With an empty section name nothing is loaded, and the fields other than type and name keep
  // their values.
  if (sectionName[0]) LoadFromRegistry();
}

// Loading can also write: a missing moniker, wave-format path or pair of Windows Media sound
// indices is filled in and stored in the section.
void LExportSettings::LoadFromRegistry() {
  if (!sectionName[0]) return;
  LSectionStore store(sectionName);
  LSettingsTransfer transfer(&store, false);
  TransferExportSettings(this, &transfer, outputType);
}

void LExportSettings::SaveToRegistry(LOutputType type) const {
  if (!sectionName[0]) return;
  LExportSettings copy = *this;
  LSectionStore store(sectionName);
  LSettingsTransfer transfer(&store, true);
  TransferExportSettings(&copy, &transfer, type);
}

// The Windows Media sound indices keep the record's values when the preset lacks them, so what the
// record holds beforehand matters.
void LExportSettings::LoadFromPreset(LOutputType type, const LDatParamFile& preset) {
  outputType = type;
  LPresetStore store(&preset, nullptr);
  LSettingsTransfer transfer(&store, false);
  TransferExportSettings(this, &transfer, type);
}

void LExportSettings::SaveToPreset(LDatParamFile* preset) const {
  LExportSettings copy = *this;
  LPresetStore store(nullptr, preset);
  LSettingsTransfer transfer(&store, true);
  TransferExportSettings(&copy, &transfer, outputType);
}
