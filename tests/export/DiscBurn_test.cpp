// The foreground export runner and the disc burn loops, against prompt and
// disc service doubles: which discs are taken, what the user is asked, how
// many copies are burned, and what a failed step leaves.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "FrontDoubles.h"
#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "UploadDoubles.h"
#include "export/jobs/DiscBurnLoops.h"
#include "export/settings/EncoderParams.h"
#include "export/settings/OutputType.h"

namespace {

// Drives RunForegroundExport with doubles for the prompts, the drive and the authoring job, each
// writing what it was asked into a log that the tests compare. A test sets the discs the drive
// will report and the buttons the user will press, calls Run with a destination, then checks the
// answer, the error text and the logs. The answers are 0 for done, 1 for cancelled and 2 for
// failed. The fixture keeps one run state, so a second Run in the same test sees what the first
// left behind.
class LPromptsDouble : public LExportPrompts {
 public:
  // Calls the step at once on the test's own thread and passes its answer back, so the log order
  // is the true order of the work.
  int32_t RunWithProgress(const char16_t* title, LProgressStep step, void* context) override {
    log.push_back("progress " + U8(title));
    return step(progress, context);
  }
  int32_t Ask(const char16_t* text, const char16_t* title, int32_t, const char16_t* const*, int32_t count) override {
    log.push_back("ask " + U8(title) + ": " + U8(text));
    // With no answer scripted the last button is pressed, which is Cancel in the retry and
    // continue questions, so a test that forgets an answer does not go round for ever.
    if (answers.empty()) return count - 1;
    int32_t a = answers.front();
    answers.pop_front();
    return a;
  }
  LTestProgress progress;
  std::vector<std::string> log;
  std::deque<int32_t> answers;
};

class LJobDouble : public LDiscAuthoringJob {
 public:
  // The log is borrowed from LDiscDouble and must outlive the job.
  explicit LJobDouble(std::vector<std::string>* log) : log_(log) {}
  void SetImagePath(const char16_t* path) override { log_->push_back("image " + U8(path)); }
  void AddTitle(const char16_t*, const LFrameSourcePtr&, const LAudioSourceRef&) override { log_->push_back("title"); }
  int32_t Author(LProgressSink&) override {
    log_->push_back("author");
    return authorAnswer;
  }
  int32_t Burn(LProgressSink&) override {
    log_->push_back("burn");
    return 0;
  }
  int32_t ErrorIndex() const override { return 40; }
  // Tests change this on a job that already exists, to make its next authoring fail.
  int32_t authorAnswer = 0;

 private:
  std::vector<std::string>* log_;
};

class LDiscDouble : public LDiscServices {
 public:
  // Sets the number of copies and leaves the other settings as the caller had them.
  int32_t ReadBurnerSettings(LExportPrompts&, LBurnerSettings* settings) override {
    settings->copies = copies;
    return 0;
  }
  bool ListDrives(LExportPrompts&) override { return true; }
  // Each call reports the next scripted drive state and the last one repeats, so a disc can change
  // between two checks. The list must not be empty, as front() is taken unconditionally.
  bool GetDrive(int32_t, LDriveState* state) override {
    *state = drives.front();
    if (drives.size() > 1) drives.pop_front();
    return true;
  }
  // The caller owns the returned job; the tests find it in run_.authoring.
  LDiscAuthoringJob* CreateAuthoringJob(int32_t kind, const char16_t*, const char16_t* volume,
                                        const char16_t*) override {
    log.push_back("job " + std::to_string(kind) + " " + U8(volume));
    return new LJobDouble(&log);
  }
  int32_t BurnDataDisc(LProgressSink&, const LDataDiscRequest& r, int32_t* errorIndex) override {
    // The size is logged as 1 or 0, so tests can tell a real file from an empty one without
    // knowing its length.
    log.push_back("data " + std::to_string(r.kind) + " " + std::to_string(r.fileSize > 0));
    lastFile = U8(r.filePath);
    *errorIndex = 0;
    return 0;
  }
  std::deque<LDriveState> drives{LDriveState{kMediaDvdMinusR, true, 2295104}};
  int32_t copies = 1;
  std::vector<std::string> log;
  std::string lastFile;
};

LDriveState Disc(int32_t media, bool blank, uint64_t sectors = 2295104) { return LDriveState{media, blank, sectors}; }

class DiscBurnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDiscServices(&disc_);
    context_.videoSource = LFrameSourcePtr(new LTestFrameSource(64, 36, 25.0, 5, 200));
    context_.settings.outputType = kOutputMp4;
    context_.settings.SetDefaults();
    run_.context = &context_;
    run_.destination = &destination_;
    // Five units: the four letters and the terminator.
    std::char_traits<char16_t>::copy(destination_.discName, u"Trip", 5);
  }
  void TearDown() override {
    // The registered services are a member of this fixture, so the pointer must not stay behind
    // after it.
    SetDiscServices(nullptr);
  }
  int32_t Run(int32_t type) {
    destination_.type = type;
    return RunForegroundExport(run_, prompts_);
  }
  std::u16string Error() const { return context_.errorText; }

  ScopedKeyStore keys_;
  // Declared before run_, so it is destroyed after it: the jobs held there write to this object's
  // log.
  LDiscDouble disc_;
  LPromptsDouble prompts_;
  LExportContext context_;
  LExportDestination destination_;
  LForegroundExport run_;
};

}  // namespace

TEST_F(DiscBurnTest, RewritableDiscsWithDataAreTakenUnlessErasingIsForbidden) {
  disc_.drives = {Disc(kMediaDvdPlusRw, false)};
  EXPECT_EQ(Run(kDestVideoDvd), 0);
  EXPECT_EQ(disc_.log, (std::vector<std::string>{"job 1 Trip", "title", "author", "burn"}));
  // A finished run leaves its job here and a later run would take it up again, so it is dropped
  // before the next case.
  run_.authoring.reset();
  run_.eraseForbidden = true;
  EXPECT_EQ(Run(kDestVideoDvd), 2);
  EXPECT_EQ(Error(), u"The disc you have inserted contains data. Please insert a blank disc.");
  EXPECT_TRUE(run_.discProblem);
  // A DVD-R cannot be rewritten, so data on it is refused even where erasing is allowed.
  disc_.drives = {Disc(kMediaDvdMinusR, false)};
  run_.eraseForbidden = false;
  EXPECT_EQ(Run(kDestVideoDvd), 2);
  EXPECT_EQ(Error(), u"The disc you have inserted contains data. Please insert a blank disc.");
}

TEST_F(DiscBurnTest, AWrongDiscIsNamedAndAMissingOneAskedFor) {
  disc_.drives = {Disc(kMediaCdR, true)};
  EXPECT_EQ(Run(kDestVideoDvd), 2);
  EXPECT_EQ(Error(),
            u"The disc type being burned is a Video DVD and you have loaded a CD-R. Please insert an appropriate disc.");
  disc_.drives = {Disc(kMediaNoDisc, false)};
  EXPECT_EQ(Run(kDestVideoBluray), 2);
  // Finding the text at position 0 checks how the message begins and leaves the rest open.
  EXPECT_EQ(Error().rfind(u"You have no disc in the drive.", 0), 0u);
  // After authoring: the disc was taken out; the user cancels.
  disc_.drives = {Disc(kMediaBdR, true), Disc(kMediaNoDisc, false)};
  // Button 1 is Cancel, and the run then answers 1 rather than the 2 of a failure.
  prompts_.answers = {1};
  EXPECT_EQ(Run(kDestVideoBluray), 1);
  EXPECT_EQ(prompts_.log.back(), "ask Error: Please re-insert the disc, then click Continue.");
}

TEST_F(DiscBurnTest, ImagesAssumeTheDiscCapacity) {
  destination_.discDrive = kDiscImageDrive;
  std::char_traits<char16_t>::copy(destination_.discImagePath, u"/tmp/x.iso", 11);
  context_.settings.outputType = kOutputDvd;
  context_.settings.vobAudioBitrate = 192;
  EXPECT_EQ(Run(kDestVideoDvd), 0);
  // No drive reports a capacity for an image, so the bitrates are fitted to kDvdImageBytes: 200 ms
  // of video, the length of the fixture's source, beside 192 of audio.
  EXPECT_EQ(context_.settings.vobMaximumBitrate, 9000);
  int32_t expected = 0;
  EXPECT_EQ(context_.settings.vobAverageBitrate, FitDvdVideoBitrate(200, 192, &expected, kDvdImageBytes));
  // The entry after the job's creation: the image path is set before any title is added.
  EXPECT_EQ(disc_.log[1], "image /tmp/x.iso");
  EXPECT_EQ(run_.tempFolder[0], 0);  // deleted after burning
}

TEST_F(DiscBurnTest, FurtherCopiesEndWhenTheUserCancels) {
  disc_.copies = 3;
  prompts_.answers = {1};  // Cancel at "insert next disc"
  // Cancelling a further copy is still a success, as the first disc was burned.
  EXPECT_EQ(Run(kDestVideoDvd), 0);
  int burns = 0;
  for (const std::string& e : disc_.log) burns += e == "burn";
  EXPECT_EQ(burns, 1);
  EXPECT_EQ(prompts_.log.back(), "ask Burn Another Disc: Please insert next disc to burn a copy of your movie.");
}

TEST_F(DiscBurnTest, AFailedAuthoringGivesTheBurnersText) {
  disc_.drives = {Disc(kMediaDvdMinusR, true)};
  // A good run first, to have a job in run_.authoring whose answer can then be changed; the second
  // run uses that same job.
  ASSERT_EQ(Run(kDestVideoDvd), 0);
  static_cast<LJobDouble*>(run_.authoring.get())->authorAnswer = 2;
  EXPECT_EQ(Run(kDestVideoDvd), 2);
  EXPECT_EQ(Error(), u"DVD Authoring failed, please check the video files and available free space");
}

TEST_F(DiscBurnTest, ADataDiscGetsTheExportedFileOrNothing) {
  // Output type 8 has no writer: the video file fails and nothing is burned.
  context_.settings.outputType = static_cast<LOutputType>(8);
  disc_.drives = {Disc(kMediaBdR, true)};
  // The run ends before the disc services are asked to burn, so their log stays empty.
  EXPECT_EQ(Run(kDestDataBluray), 2);
  EXPECT_TRUE(disc_.log.empty());
  // A disc that holds data and cannot be erased is refused.
  disc_.drives = {Disc(kMediaDvdMinusR, false)};
  EXPECT_EQ(Run(kDestDataDvd), 2);
  EXPECT_EQ(Error(), u"The disc you have inserted contains data. Please insert a blank disc.");
}

TEST_F(DiscBurnTest, ADataDiscImageHoldsTheExportedFileWhichIsThenRemoved) {
  EncoderProgramsHere programs;
  context_.settings.videoCodec = kCodecH264;
  destination_.discDrive = kDiscImageDrive;
  EXPECT_EQ(Run(kDestDataDvd), 0) << U8(Error());
  EXPECT_EQ(disc_.log, std::vector<std::string>{"data 7 1"});
  // The last nine characters: the disc name with the extension of the output type, in a folder the
  // test does not fix.
  EXPECT_EQ(disc_.lastFile.substr(disc_.lastFile.size() - 9), "/Trip.mp4");
  // The path was noted during the burn; by now the temporary file must be gone.
  EXPECT_FALSE(Exists(disc_.lastFile));
  // The burn dialog ran once; no further copy is offered for an image.
  EXPECT_EQ(prompts_.log, (std::vector<std::string>{"progress Creating your movie...", "progress Burning..."}));
}

TEST_F(DiscBurnTest, AFailedUploadOffersRetryThenSaysWhereTheCopyIs) {
  EncoderProgramsHere programs;
  ScratchFolder folder;
  LServiceDouble upload;
  upload.uploadAnswer = 2;
  SetUploadServices(&upload);
  context_.settings.videoCodec = kCodecH264;
  std::u16string path = U16(folder.Native("up.mp4"));
  std::char_traits<char16_t>::copy(context_.outputPath, path.c_str(), path.size() + 1);
  std::char_traits<char16_t>::copy(destination_.uploadPath, path.c_str(), path.size() + 1);
  context_.destination = kDestYouTube;
  // Two answers for two failures, hence the two attempts counted below.
  prompts_.answers = {0, 1};  // Retry once, then Cancel
  EXPECT_EQ(Run(kDestYouTube), 2);
  EXPECT_EQ(upload.youTubeAttempts, 2);
  EXPECT_TRUE(run_.copyKept);
  EXPECT_EQ(prompts_.log.back(), "ask Error: Failed to upload your video file. A copy of your movie was saved here: \n" +
                                     folder.Native("up.mp4"));
  EXPECT_TRUE(Exists(folder.Native("up.mp4")));
  // A retry that works brings the service's answer back.
  upload.youTubeAttempts = 0;
  // The count was set back to 0, so the first attempt of this run fails and the retry gets
  // through.
  upload.succeedAt = 2;
  prompts_.answers = {0};
  // Cleared by hand, because the earlier run set it and the check below must speak for this run.
  run_.copyKept = false;
  EXPECT_EQ(Run(kDestYouTube), 0);
  EXPECT_FALSE(run_.copyKept);
  EXPECT_EQ(std::u16string(run_.uploadResult.c_str()), u"vid123");
  // The services object is local to this test, so it is unregistered before it goes out of scope.
  SetUploadServices(nullptr);
}
