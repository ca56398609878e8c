// The export configuration a project keeps and the stereoscopic output switch.
#include <gtest/gtest.h>

#include <memory>

#include "project/ExportConfig.h"

namespace {

// Starts at resize type 3, where the plain configuration starts at 0, so the value alone tells
// which of the two the factory made.
class CountingConfig : public LExportConfig {
 public:
  void CopyFrom(const LExportConfig& other) override { type = other.GetResizeType(); }
  int32_t GetResizeType() const override { return type; }
  void SetResizeType(int32_t t) override { type = t; }
  int32_t type = 3;
};

TEST(ExportConfig, PlainConfigurationUntilTheExportDialogsRegisterTheirs) {
  std::unique_ptr<LExportConfig> plain(CreateExportConfig());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetResizeType(), 0);
  plain->SetResizeType(2);
  std::unique_ptr<LExportConfig> copy(CreateExportConfig());
  copy->CopyFrom(*plain);
  EXPECT_EQ(copy->GetResizeType(), 2);

  SetExportConfigFactory([]() -> LExportConfig* { return new CountingConfig; });
  std::unique_ptr<LExportConfig> registered(CreateExportConfig());
  // The factory is shared by the whole program. It is reset before the check so that a failure
  // cannot leave it registered; the object already made is unaffected.
  SetExportConfigFactory(nullptr);
  EXPECT_EQ(registered->GetResizeType(), 3);
}

TEST(ExportConfig, StereoscopicOutputSwitch) {
  // The switch is global too: this expects it off and leaves it off.
  EXPECT_FALSE(IsStereoscopicOutput());
  SetStereoscopicOutput(true);
  EXPECT_TRUE(IsStereoscopicOutput());
  SetStereoscopicOutput(false);
  EXPECT_FALSE(IsStereoscopicOutput());
}

}  // namespace
