/*
 * Runs a table of file names through GetImageTypeFromExtension and checks both the type it writes
 * and the flag it returns. What decides is the text after the last dot of the final path part, in
 * either letter case, together with the mode: 3fr and hif are known for reading but not for
 * writing.
 */
#include "frame/ImageFileType.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageFileType, ExtensionsMapToTheirCodecs) {
  struct Case {
    const char16_t* name;
    int32_t mode;
    int32_t type;
  } cases[] = {
      {u"C:\\photos\\IMG_0001.JPG", kImageTypeForWriting, kImageFileJpeg},
      {u"archive.tar.png", kImageTypeForWriting, kImageFilePng},
      {u"/home/user/scan.TiFf", kImageTypeForReading, kImageFileTiff},
      {u"shot.NEF", kImageTypeForReading, 26},
      {u"shot.3fr", kImageTypeForReading, 19},
      {u"shot.3fr", kImageTypeForWriting, kImageFileUnknown},
      {u"picture.hif", kImageTypeForReading, kImageFileHeif},
      {u"picture.hif", kImageTypeForWriting, kImageFileUnknown},
      {u"picture.jpx", kImageTypeForReading, kImageFileJpeg2000},
      {u"C:\\my.folder\\noextension", kImageTypeForReading, kImageFileUnknown},
      {u"some/dir.png/file", kImageTypeForReading, kImageFileUnknown},
      {u"trailing.", kImageTypeForReading, kImageFileUnknown},
      {u"photo.jpeg2", kImageTypeForReading, kImageFileUnknown},
      {u".webp", kImageTypeForReading, kImageFileWebp},
      {u"x.mpo", kImageTypeForWriting, kImageFileMpo},
  };
  for (const Case& c : cases) {
    // Starting from 99, a value outside the table, shows that the function writes the type even
    // when it does not know the extension.
    int32_t type = 99;
    bool known = GetImageTypeFromExtension(type, c.name, c.mode);
    EXPECT_EQ(type, c.type) << static_cast<int>(c.name[0]);
    EXPECT_EQ(known, c.type != kImageFileUnknown);
  }
  int32_t type = 0;
  // A null name is accepted and handled like an unknown extension: the result is false and the
  // type becomes -1.
  EXPECT_FALSE(GetImageTypeFromExtension(type, nullptr, kImageTypeForReading));
  EXPECT_EQ(type, -1);
}

}  // namespace
