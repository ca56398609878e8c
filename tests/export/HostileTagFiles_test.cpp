// Damaged files given to the tag readers: cut short anywhere or with bytes
// changed, every reader returns (no hang, no read outside its buffers) and
// the writers given such files do no harm beyond the file.
#include <string>

#include <gtest/gtest.h>

#include "TagFixtures.h"
#include "export/tags/TagFiles.h"
#include "export/tags/TagFormats.h"
#include "export/tags/TagSet.h"

TEST(HostileTagFiles, CutAndChangedFilesAreReadWithoutHarm) {
  RegisterContainerTagFormats();
  ScratchFolder folder;
  for (const char* fixture : {"tags.mkv", "tags_moov_first.mp4", "tags.ogv", "tags.wmv", "tags.avi", "tags.webm"}) {
    SCOPED_TRACE(fixture);
    std::string bytes = ReadBytes(TagFixture(fixture));
    std::string name = std::string("damaged") + std::string(fixture).substr(std::string(fixture).rfind('.'));
    std::string path = folder.Native(name);
    // Cut at many places, including inside the headers the readers walk.
    for (size_t cut = 1; cut < bytes.size(); cut += cut < 512 ? 7 : 1499) {
      WriteBytes(path, bytes.substr(0, cut));
      LTagSet set;
      set.ReadFromFile(U16(path).c_str());
    }
    // Bytes changed to all-ones near the start, where sizes and counts are.
    for (size_t at = 0; at < 600 && at < bytes.size(); at += 3) {
      std::string changed = bytes;
      changed[at] = '\xFF';
      if (at + 1 < changed.size()) changed[at + 1] = '\xFF';
      WriteBytes(path, changed);
      LTagSet set;
      set.ReadFromFile(U16(path).c_str());
      if (at % 30 == 0) {
        LTagSet tags;
        tags.SetValue(u"TITLE", u"T");
        tags.AddMarker(TestMarker(1, u"M", 10));
        WriteTagsToFile(tags, U16(path).c_str());
        LTagSet back;
        back.ReadFromFile(U16(path).c_str());
      }
    }
  }
}
