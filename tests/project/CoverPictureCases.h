// Cover pictures a project file may name, made in a scratch folder: a real
// PNG and JPEG (ImageMagick) are taken; a text file named .png, a FIFO and a
// PNG past the size cap are not.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "base/media/CoverPicture.h"

struct CoverPictureCase {
  const char* name;
  bool copied;
};

inline const std::vector<CoverPictureCase>& CoverPictureCases() {
  static const std::vector<CoverPictureCase> cases = {
      {"real.png", true}, {"real.jpg", true}, {"notes.png", false}, {"pipe.png", false}, {"huge.png", false}};
  return cases;
}

// Writes every case's file into the folder.
inline void MakeCoverPictureFiles(const ScratchFolder& folder) {
  for (const char* picture : {"real.png", "real.jpg"}) {
    const std::string command = "convert -size 4x3 gradient:red-blue '" + folder.Native(picture) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  WriteBytes(folder.Native("notes.png"), "just some text, not a picture\n");
  ASSERT_EQ(mkfifo(folder.Native("pipe.png").c_str(), 0600), 0);
  // A real PNG start, then sparse bytes one past the cap.
  WriteBytes(folder.Native("huge.png"), ReadBytes(folder.Native("real.png")));
  ASSERT_EQ(truncate(folder.Native("huge.png").c_str(), static_cast<off_t>(kMaxCoverPictureBytes + 1)), 0);
}
