// A preset file applies the output type its "Type" entry names, and type -1
// when the entry is missing or empty.
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "Utf.h"
#include "export/settings/ExportSettings.h"
#include "export/settings/PortablePresets.h"

namespace {

TEST(PresetType, MissingOrEmptyTypeAppliesMinusOne) {
  ScratchFolder folder;
  struct Case {
    const char* text;
    LOutputType type;
  } cases[] = {{"Type=5&VIDEO_WIDTH=320", static_cast<LOutputType>(5)},
               {"VIDEO_WIDTH=320", kOutputNone},
               {"Type=&VIDEO_WIDTH=320", kOutputNone}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "preset" + std::to_string(n++);
    WriteBytes(folder.Native(name + ".dat"), c.text);
    LExportSettings s(kOutputMp4, nullptr);
    ASSERT_TRUE(LoadExportPreset(U16(folder.Native()).c_str(), U16(name).c_str(), &s)) << c.text;
    EXPECT_EQ(s.outputType, c.type) << c.text;
  }
}

}  // namespace
