// The upload step after an export, against service doubles: what each
// destination hands to its service, how failures and cancels come back,
// and when the local file is deleted.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExportHelpers.h"
#include "FrontDoubles.h"
#include "ScratchFolder.h"
#include "export/jobs/UploadExportedFile.h"
#include "UploadDoubles.h"

namespace {

// Runs the upload step against the service double and checks three things: the calls logged, the
// code returned and whether the local file is still there. The fixture registers its double before
// each test, and the Upload helper writes a fresh file, points the destination at it and hands
// over a new request. The destination itself lives through the whole test, so texts and flags set
// once apply to each later upload in it.
class UploadHandOff : public ::testing::Test {
 protected:
  void SetUp() override { SetUploadServices(&services_); }
  // The registered pointer refers to a member of this fixture, so it must be cleared before the
  // fixture is destroyed.
  void TearDown() override { SetUploadServices(nullptr); }

  int32_t Upload(int32_t type, const std::string& name = "movie.mp4") {
    destination_.type = type;
    file_ = folder_.Native(name);
    // Written anew for each call, so an earlier upload that deleted the file does not disturb the
    // next.
    WriteBytes(file_, "movie");
    SetPath(destination_.uploadPath, U16(file_));
    // A fresh request keeps the result of an earlier upload from passing as this one's.
    request_ = LUploadRequest();
    request_.destination = &destination_;
    return UploadExportedFile(progress_, request_);
  }

  LServiceDouble services_;
  ScratchFolder folder_;
  LTestProgress progress_;
  LExportDestination destination_;
  LUploadRequest request_;
  std::string file_;
};

}  // namespace

TEST_F(UploadHandOff, YouTubeGetsTheTokenAndTheTextsAndDeletesTheFileWhenAsked) {
  SetPath(destination_.youTube.title, u"Trip");
  destination_.uploadDeleteFile = true;
  EXPECT_EQ(Upload(5), 0);
  // The token is refreshed before it is read and used. The empty brackets show that a description
  // never set arrives as an empty text.
  EXPECT_EQ(services_.log, (std::vector<std::string>{"refresh", "youtube tok Trip []"}));
  EXPECT_EQ(std::u16string(request_.result.c_str()), u"vid123");
  EXPECT_FALSE(Exists(file_));
}

TEST_F(UploadHandOff, YouTubeFailuresAndCancelsReportTheirOwnWay) {
  // 1 is the answer for a cancel: it is passed on without an error message, while 7 below is
  // passed on with one.
  services_.refreshAnswer = 1;
  EXPECT_EQ(Upload(5), 1);
  EXPECT_TRUE(progress_.errors.empty());
  services_.refreshAnswer = 7;
  EXPECT_EQ(Upload(5), 7);
  EXPECT_EQ(progress_.errors, std::vector<std::u16string>{u"Unable to refresh YouTube access token."});
  // The list grows over the calls, so it is emptied to see the next message alone.
  progress_.errors.clear();
  services_.refreshAnswer = 0;
  services_.uploadAnswer = 2;
  destination_.uploadDeleteFile = true;
  EXPECT_EQ(Upload(5), 2);
  EXPECT_EQ(progress_.errors, std::vector<std::u16string>{u"Could not upload to YouTube."});
  // The delete flag is set, but the file stays because the upload failed.
  EXPECT_TRUE(Exists(file_));
}

TEST_F(UploadHandOff, VimeoNeedsASignedInUserAndNeverDeletesTheFile) {
  services_.vimeoToken = u"";
  // Without a token the step ends with 2 and its message.
  EXPECT_EQ(Upload(15), 2);
  EXPECT_EQ(progress_.errors, std::vector<std::u16string>{u"User was not logged into Vimeo"});
  services_.vimeoToken = u"vt";
  destination_.uploadDeleteFile = true;
  SetPath(destination_.vimeo.title, u"V");
  EXPECT_EQ(Upload(15), 0);
  EXPECT_EQ(std::u16string(request_.result.c_str()), u"https://vimeo/1");
  // The flag that deletes the file for YouTube has no effect here, even after a successful upload.
  EXPECT_TRUE(Exists(file_));
}

TEST_F(UploadHandOff, FlickrContentTypeFollowsTheExtension) {
  // The extension is matched whatever its case: .PNG gives content type 1 just like .jpg, and .mp4
  // gives 3.
  EXPECT_EQ(Upload(9, "holiday.PNG"), 0);
  EXPECT_EQ(Upload(9, "holiday.jpg"), 0);
  EXPECT_EQ(Upload(9, "holiday.mp4"), 0);
  EXPECT_EQ(services_.log, (std::vector<std::string>{"flickr holiday.PNG type 1 untitled",
                                                     "flickr holiday.jpg type 1 untitled",
                                                     "flickr holiday.mp4 type 3 untitled"}));
}

TEST_F(UploadHandOff, CloudDestinationsUploadIntoTheirFolders) {
  // The three names take different ways: a backslash turns into a slash below Roduvido/, a bare
  // OneDrive name gets /Roduvido/ in front, and the Dropbox name, which has its own leading slash,
  // is used as it is.
  SetPath(destination_.googleDriveName, u"clips\\a.mp4");
  SetPath(destination_.oneDriveName, u"b.mp4");
  SetPath(destination_.dropboxName, u"/c.mp4");
  EXPECT_EQ(Upload(13), 0);
  EXPECT_EQ(Upload(16), 0);
  EXPECT_EQ(Upload(12), 0);
  EXPECT_EQ(services_.log,
            (std::vector<std::string>{"storage 13", "connect", "upload Roduvido/clips/a.mp4 overwrite", "storage 16",
                                      "connect", "upload /Roduvido/b.mp4 overwrite", "storage 12", "connect",
                                      "upload /c.mp4 overwrite"}));
  EXPECT_EQ(std::u16string(request_.result.c_str()), u"https://cloud/link");
  services_.log.clear();
  services_.connectAnswer = 2;
  // The connect answer comes back as the result, and the log shows that no upload was tried.
  EXPECT_EQ(Upload(12), 2);
  EXPECT_EQ(services_.log, (std::vector<std::string>{"storage 12", "connect"}));
}

TEST_F(UploadHandOff, DestinationsWithoutAServiceCallNothing) {
  struct Case {
    // The first four types count as done with 0 and the last four fail with 2; neither group
    // reaches a service or reports an error.
    int32_t type, result;
  } cases[] = {{18, 0}, {2, 0}, {4, 0}, {7, 0}, {8, 2}, {17, 2}, {14, 2}, {19, 2}};
  for (const Case& c : cases) EXPECT_EQ(Upload(c.type), c.result) << c.type;
  EXPECT_TRUE(services_.log.empty());
  EXPECT_TRUE(progress_.errors.empty());
  // No services registered: an upload destination fails.
  SetUploadServices(nullptr);
  EXPECT_EQ(Upload(5), 2);
}
