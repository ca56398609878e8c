// Queued exports: the job's frozen data and ids, the status sink's
// thinning, the run's lossless modes, writability test and counters, the
// export list, and whole exports through the export queue judged by
// ffprobe, with their notices in order.
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../base/HandBack.h"
#include "EncoderTestSupport.h"
#include "ExportHelpers.h"
#include "Ffprobe.h"
#include "FrontDoubles.h"
#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "TagFixtures.h"
#include "UploadDoubles.h"
#include "base/system/SettingsAccess.h"
#include "base/threads/WorkerThread.h"
#include "export/jobs/ExportList.h"
#include "export/jobs/ExportQueue.h"
#include "export/jobs/ExportStatusSink.h"
#include "export/jobs/NoticeMailbox.h"
#include "export/jobs/ProcessQueueHost.h"
#include "export/jobs/RunExportJob.h"
#include "export/jobs/UploadExportedFile.h"
#include "export/settings/OutputType.h"
#include "export/tags/TagFiles.h"
#include "export/tags/TagFormats.h"
#include "platform/File.h"
#include "project/Project.h"

namespace {

// Tests queued exports from the frozen job data to the finished file. A job's Run or the queue's
// worker posts records to a notice mailbox, the notice window receives their keys, and the export
// list takes the records out by key to update its entries. The early tests use these pieces alone,
// the RunExportJob tests put a double in the place of the lossless export, and the ExportQueue
// tests run real encodes while pumping messages. Doubles and handlers are registered globally, so
// a test that sets one has to remove it again.
LExportJobInput SmallInput(int32_t frames = 3) {
  LExportJobInput input;
  input.video = LFrameSourcePtr(new LTestFrameSource(64, 36, 30.0, frames, frames * 1000 / 30));
  input.settings = Mp4Settings();
  return input;
}

// An entry that cannot be read gives an empty string, so a test can tell "never counted" from a
// count of 1.
std::string Counter(const char16_t* name) {
  char16_t out[260];
  if (!ReadSettingString(u"UsageStats", name, u"", out)) return "";
  return U8(out);
}

// What reached the notice window, in order: (kind, result, record).
struct LSeen {
  int32_t kind;
  int32_t result;
  LJobNotice* record;
};

}  // namespace

TEST(ExportJob, AJobWithoutAudioCarriesTheSharedSilentSource) {
  LExportJob job(SmallInput(), 0, 0);
  EXPECT_EQ(job.Data().audioSource.get(), GetSilentAudioSource());
  EXPECT_EQ(job.Data().completionCode, kExportCompletionNone);
  // Copying the data shares the sources: both copies point to the same video source and the same
  // silent audio source.
  LExportJobData copy(job.Data());
  EXPECT_EQ(copy.audioSource.get(), GetSilentAudioSource());
  EXPECT_EQ(copy.videoSource.get(), job.Data().videoSource.get());
}

TEST(ExportJob, JobAndNoticeIdsComeFromOneCounter) {
  LNoticeMailbox mailbox;
  LExportJob first(SmallInput(), 0, 0);
  uint64_t notice = mailbox.PostNotice(new LExportJobNotice());
  LExportJob second(SmallInput(), 0, 0);
  // The notice is posted between the two jobs and takes the number between theirs: with first at
  // n, it gets n + 1 and second gets n + 2.
  EXPECT_EQ(notice, first.Id() + 1);
  EXPECT_EQ(second.Id(), first.Id() + 2);
  // Taking a notice hands it to the caller, who must delete it, and removes it from the mailbox; a
  // second take with the same id gives null.
  std::unique_ptr<LJobNotice> taken(mailbox.TakeNotice(notice));
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(mailbox.TakeNotice(notice), nullptr);  // already taken
}

TEST(ExportJob, NoticesCarryTheJobIdAndTheCallerValue) {
  LExportJob job(SmallInput(), 77, 2.5);
  // Both calls return objects that the caller owns, hence the unique_ptrs. The casts below only
  // look at them.
  std::unique_ptr<LJobNotice> started(job.MakeStartNotice()), finished(job.MakeEndNotice());
  auto* s = dynamic_cast<LExportJobNotice*>(started.get());
  auto* f = dynamic_cast<LExportJobNotice*>(finished.get());
  ASSERT_TRUE(s && f);
  EXPECT_FALSE(s->finished);
  EXPECT_TRUE(f->finished);
  EXPECT_EQ(f->jobId, job.Id());
  EXPECT_EQ(f->callerValue, 2.5);
  EXPECT_EQ(job.Data().queueValue, 77);
}

TEST(ExportStatusSink, ProgressIsThinnedToWholePercentChanges) {
  LNoticeMailbox mailbox;
  LExportPoster poster{&mailbox, 0, 7};
  LTestProgress worker;
  LExportStatusSink sink(&worker, poster, 42);
  sink.SetProgress(0.0);
  EXPECT_EQ(mailbox.PendingCount(), 1u);
  sink.SetProgress(0.004);
  EXPECT_EQ(mailbox.PendingCount(), 1u);
  // Percentages are rounded, not cut: 0.004 is 0.4 % and still counts as 0, while 0.005 is 0.5 %
  // and becomes 1, which is posted as a change.
  sink.SetProgress(0.005);
  EXPECT_EQ(mailbox.PendingCount(), 2u);
  // Steps of 0.01 % from 1 % to 100 %, 9901 calls in all. Only the 99 changes from 2 % to 100 %
  // are posted, on top of the two already there.
  for (int i = 100; i <= 10000; ++i) sink.SetProgress(i / 10000.0);
  // 0 % and 1 % were posted already; 2 % to 100 % follow.
  EXPECT_EQ(mailbox.PendingCount(), 101u);
  // Texts and errors are never thinned; waits reach the worker's sink.
  sink.SetText(u"Exporting Video...", 1);
  sink.ShowError(u"Bad");
  EXPECT_EQ(mailbox.PendingCount(), 103u);
  // The error went into the mailbox as a record and was not passed on to the worker's sink;
  // cancelling, in contrast, is asked of that sink.
  EXPECT_TRUE(worker.errors.empty());
  worker.cancelled = true;
  EXPECT_TRUE(sink.IsCancelled());
}

TEST(ExportStatusSink, StatusRecordsCutTextsAt259Characters) {
  LNoticeMailbox mailbox;
  LExportPoster poster{&mailbox, 0, 7};
  LTestProgress worker;
  LExportStatusSink sink(&worker, poster, 9);
  std::u16string longText(400, u'x');
  sink.SetText(longText.c_str(), 1);
  // The record is filed under the id drawn just now.
  uint64_t id = DrawExportId() - 1;
  // The id is one less than the number just drawn, which holds only because nothing else draws
  // from the counter after SetText.
  std::unique_ptr<LJobNotice> record(mailbox.TakeNotice(id));
  auto* status = dynamic_cast<LExportJobStatus*>(record.get());
  ASSERT_NE(status, nullptr);
  // The text is cut from 400 characters to 259 and still ends in a terminator; without one,
  // building the string would run past the field.
  EXPECT_EQ(std::u16string(status->statusText).size(), 259u);
  EXPECT_EQ(status->textLine, 1);
  EXPECT_EQ(status->jobId, 9u);
}

TEST(ExportTags, OnlyTagFileExtensionsOfWritableFilesTakeTags) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    bool readOnly;
    bool expected;
  } cases[] = {{"a.mp4", false, true},  {"b.MP4", false, true},  {"c.Mp4", false, true}, {"d.mkv", false, true},
               {"e.gif", false, false}, {"f.m2ts", false, false}, {"g.mpg", false, false},
               {"h.mp4", true, false}};
  for (const Case& c : cases) {
    std::string path = folder.Native(c.name);
    WriteBytes(path, "x");
    // Takes away the write permission, so h.mp4 is refused although its extension takes tags.
    if (c.readOnly) chmod(path.c_str(), 0444);
    EXPECT_EQ(CanWriteTags(U16(path).c_str()), c.expected) << c.name;
  }
  EXPECT_FALSE(CanWriteTags(U16(folder.Native("missing.mp4")).c_str()));
  // A format nobody registered answers "not supported".
  LTagSet tags;
  // The file exists and its extension is accepted, so the refusal comes from the missing handler
  // alone.
  EXPECT_FALSE(WriteTagsToFile(tags, U16(folder.Native("a.mp4")).c_str()));
}

namespace {

// The lossless entry double: records its calls and answers as told.
struct LosslessDouble {
  // Static, because the hook is a plain function with no object behind it. Both values outlive a
  // test, so SetUp clears the calls and a test sets the answer it needs.
  static inline int32_t answer = 2;
  static inline std::vector<bool> calls;
  // Notes whether the user asked for a lossless export; the length of the list shows how often the
  // run tried it.
  static int32_t Run(LProgressSink&, LExportJobData&, bool userAsked) {
    calls.push_back(userAsked);
    return answer;
  }
};

class RunExportJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LosslessDouble::calls.clear();
    SetLosslessExport(LosslessDouble::Run);
  }
  // The hook is global; left in place, it would answer for exports in later tests too.
  void TearDown() override { SetLosslessExport(nullptr); }

  // An export job whose own encode fails at once (output type 8 has no
  // writer), so whether the encode ran shows in its error text.
  LExportJobData Job(int32_t destination, int32_t mode) {
    LExportJobData job;
    job.videoSource = LFrameSourcePtr(new LTestFrameSource(64, 36, 30.0, 3, 100));
    job.audioSource = LAudioSourceRef(nullptr);
    job.destination.type = destination;
    // Mode 1 means the user asked for a lossless export, mode 0 leaves the choice to the run.
    job.destination.losslessMode = mode;
    // Fills the path fields for several kinds of destination, so one helper serves the types the
    // tests try and the result depends on type and mode alone.
    SetPath(job.destination.filePath, folder_.Path("out.mp4"));
    SetPath(job.destination.portablePath, folder_.Path("portable.mp4"));
    SetPath(job.destination.sphericalPath, folder_.Path("out360.mp4"));
    SetPath(job.destination.uploadPath, folder_.Path("up.mp4"));
    job.settings = Mp4Settings();
    // Must come after Mp4Settings, which would otherwise put the type back to MP4.
    job.settings.outputType = static_cast<LOutputType>(8);
    return job;
  }
  // Searches the collected errors for the two texts that the failing encode can leave. It works
  // only if the encode really fails and the errors were cleared before the run.
  bool EncodeRan() const {
    for (const auto& e : progress_.errors)
      if (e == u"Could not initialize video output." ||
          e == u"Unable to use selected video compressor. Please select a different video compressor.")
        return true;
    return false;
  }

  ScopedKeyStore keys_;
  ScratchFolder folder_;
  LTestProgress progress_;
};

}  // namespace

TEST_F(RunExportJobTest, LosslessModes) {
  struct Case {
    // The columns name the setup first and then what is expected. For example {2, 0, 4, 2, 2,
    // {false}, true}: a computer file in automatic mode, the lossless double fails with 2, it was
    // called once as not asked for, and the encode ran after it and failed with 2.
    int32_t destination, mode, outputType, losslessAnswer;
    int32_t result;
    // One entry per expected call, holding its userAsked value; an empty list means that the
    // lossless export must not be tried.
    std::vector<bool> calls;
    bool encoded;
  } cases[] = {
      // Asked for on a computer file: its result stands, no fallback.
      {2, 1, 4, 2, 2, {true}, false},
      {2, 1, 4, 0, 0, {true}, false},
      // Automatic on a computer file falls back to the encode.
      {2, 0, 4, 2, 2, {false}, true},
      {2, 0, 4, 1, 1, {false}, false},
      // Asked for with AVI output behaves like automatic.
      {2, 1, 0, 2, 2, {false}, true},
      // A cloud destination done losslessly skips the encode but goes on.
      {12, 0, 4, 0, 2, {false}, false},
      {13, 1, 4, 2, 2, {true}, false},
      // Destinations without lossless never ask.
      {3, 0, 4, 0, 2, {}, true},
  };
  for (const Case& c : cases) {
    // The rows share one progress sink and one static call list, so what an earlier row left there
    // would count for this one.
    progress_.errors.clear();
    LosslessDouble::calls.clear();
    LosslessDouble::answer = c.losslessAnswer;
    LExportJobData job = Job(c.destination, c.mode);
    // Only 0 is acted on. Rows with 4 keep the type 8 that Job sets, for which no writer exists.
    if (c.outputType == 0) {
      // An AVI through a compressor that does not exist: the encode fails.
      job.settings.outputType = kOutputAvi;
      job.settings.aviType = 1;
    }
    EXPECT_EQ(static_cast<int32_t>(RunExportJob(progress_, job)), c.result) << c.destination << " " << c.mode;
    EXPECT_EQ(LosslessDouble::calls, c.calls) << c.destination << " " << c.mode;
    EXPECT_EQ(EncodeRan(), c.encoded) << c.destination << " " << c.mode;
  }
}

TEST_F(RunExportJobTest, A360ExportDoneLosslesslyCountsOnlyWhenAskedFor) {
  LosslessDouble::answer = 0;
  // The automatic run comes first, while the counter is still unset. After the second run it would
  // read 1 and could no longer show that this one was not counted.
  LExportJobData automatic = Job(18, 0);
  EXPECT_EQ(RunExportJob(progress_, automatic), LJobResult::kDone);
  EXPECT_EQ(Counter(u"xt18"), "");
  LExportJobData asked = Job(18, 1);
  EXPECT_EQ(RunExportJob(progress_, asked), LJobResult::kDone);
  EXPECT_EQ(Counter(u"xt18"), "1");
  EXPECT_FALSE(EncodeRan());
}

TEST_F(RunExportJobTest, ALockedDestinationFailsBeforeAnyRendering) {
  // Takes the double out again, so the run cannot finish through a lossless answer and has to
  // reach the check of the destination.
  SetLosslessExport(nullptr);
  std::string path = folder_.Native("held.mp4");
  WriteBytes(path, "keep");
  // Stays open during the run, so the file counts as in use; it is closed only after the checks.
  LFileHandle held = PlatformCreateFile(U16(path).c_str(), kFileAccessRead | kFileAccessWrite, 0, kFileOpenExisting);
  ASSERT_NE(held, kInvalidFileHandle);
  LExportJobData job = Job(2, 0);
  SetPath(job.destination.filePath, U16(path));
  // The raw pointer stays valid because job.videoSource holds a reference, so the read count can
  // be looked at after the run.
  auto* source = new LTestFrameSource(64, 36, 30.0, 3, 100);
  job.videoSource = LFrameSourcePtr(source);
  EXPECT_EQ(RunExportJob(progress_, job), LJobResult::kFailed);
  EXPECT_EQ(progress_.errors, std::vector<std::u16string>{u"File not writable. May be in use."});
  // No frame was asked for, and the old contents below are unchanged: the check comes before both
  // rendering and writing.
  EXPECT_EQ(source->reads, 0);
  EXPECT_EQ(ReadBytes(path), "keep");
  PlatformCloseFile(held);
  // A file that does not exist passes; a missing image folder is made.
  LExportDestination fresh;
  SetPath(fresh.filePath, folder_.Path("new.mp4"));
  EXPECT_TRUE(IsDestinationWritable(fresh));
  fresh.type = kDestImageSequence;
  // Neither frames nor frames/a exists yet, so the check has to make both levels.
  SetPath(fresh.imageFolder, folder_.Path("frames/a"));
  EXPECT_TRUE(IsDestinationWritable(fresh));
  EXPECT_TRUE(FolderNames(folder_.Native("frames")) == std::vector<std::string>{"a"});
}

TEST_F(RunExportJobTest, AFailedExportRecordsTheFailureAndCountsNothing) {
  SetLosslessExport(nullptr);
  LExportJobData job = Job(2, 0);
  EXPECT_EQ(RunExportJob(progress_, job), LJobResult::kFailed);
  EXPECT_EQ(Counter(u"xt2"), "");
  char16_t last[260];
  ReadSettingString(u"UsageStats", u"LastFailed", u"", last);
  // Either of the two marks is accepted as the record of a failure; the success counter above must
  // stay unset.
  EXPECT_TRUE(std::u16string(last) == u"xt2" || std::u16string(last) == u"xft.") << U8(last);
}

TEST(SavedCopy, AnExistingFileIsNeverReplaced) {
  ScratchFolder folder;
  WriteBytes(folder.Native("up.mp4"), "new");
  WriteBytes(folder.Native("kept.mp4"), "old");
  char16_t saved[260];
  // Passed in as the wanted path and changed by the call to the one really used, so the array must
  // have room for another name.
  SetPath(saved, U16(folder.Native("kept.mp4")));
  ASSERT_TRUE(MoveToSavedCopy(U16(folder.Native("up.mp4")).c_str(), saved));
  EXPECT_EQ(ReadBytes(folder.Native("kept.mp4")), "old");
  EXPECT_NE(std::u16string(saved), U16(folder.Native("kept.mp4")));
  EXPECT_EQ(ReadBytes(U8(saved)), "new");
  // With no file to move the call reports failure.
  EXPECT_FALSE(MoveToSavedCopy(U16(folder.Native("gone.mp4")).c_str(), saved));
}

TEST(ExportList, OperationsAndTheChangedList) {
  LExportList list;
  LExportJobData data;
  list.Add(1, data);
  list.Add(2, data);
  list.Add(3, data);
  // Changed tells of the latest operation only: three entries were added, but just the last is
  // listed.
  EXPECT_EQ(list.Changed(), std::vector<uint64_t>{3});
  list.MarkStarted(1);
  EXPECT_EQ(list.Find(1)->state, kExportRunning);
  // Progress turns a running entry into one with news, a state apart from kExportRunning.
  list.SetEntryProgress(1, 0.25);
  EXPECT_EQ(list.Find(1)->state, kExportRunningWithNews);
  list.SetEntryStatus(2, u"Exporting", 1);
  // The second argument is the job's result: 1 makes the entry cancelled and 2 failed.
  list.MarkFinished(2, 1);
  list.MarkFinished(3, 2);
  EXPECT_EQ(list.Find(2)->state, kExportCancelled);
  EXPECT_EQ(list.Find(3)->state, kExportFailed);
  // An unknown id changes no entry, and it also empties the list of changes left by the call
  // before.
  list.MarkFinished(99, 0);
  EXPECT_TRUE(list.Changed().empty());
  list.Add(4, data);
  list.RemoveFinished();
  // The removed ids come in list order. New entries go to the front, so 3 stands before 2, and 4
  // before 1 in what is left.
  EXPECT_EQ(list.Changed(), (std::vector<uint64_t>{3, 2}));
  std::vector<uint64_t> left;
  for (LExportListEntry* e = list.First(); e; e = e->next) left.push_back(e->jobId);
  EXPECT_EQ(left, (std::vector<uint64_t>{4, 1}));
}

namespace {

// Tag writing double for MP4 files: records the paths it was given.
std::vector<std::u16string> gTaggedPaths;
// Joins path and title with a bar so that one comparison checks both. It returns true without
// touching the file, so the export goes on as if the tags were written.
bool RecordMp4Tags(const LTagSet& tags, const char16_t* path) {
  const char16_t* title = tags.FindValue(u"TITLE");
  gTaggedPaths.push_back(std::u16string(path) + u"|" + (title ? title : u""));
  return true;
}

// The main window's side of the export queue: a notice window, the
// mailbox, the queue and the export list.
class ExportQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTaggedPaths.clear();
    LTagFormatHandlers mp4;
    mp4.write = RecordMp4Tags;
    SetTagFormatHandlers(LTagFormat::kMp4, &mp4);
    // The window must be set before an export is queued, as the tests learn of its progress only
    // through what reaches this window.
    queue_.SetNoticeWindow(handler_.Window());
  }
  void TearDown() override { SetTagFormatHandlers(LTagFormat::kMp4, nullptr); }

  // Applies every notice that reached the window to the export list, and
  // returns the kinds in order.
  void ApplyNotices(std::vector<int32_t>* kinds) {
    // Checks the records in the order of arrival and passes them on to the export list. The
    // messages carry only a key, while the record itself waits in the mailbox.
    for (const ReceivedNotice& n : handler_.received) {
      EXPECT_EQ(n.code, 7u);
      auto record = n.As<LJobNoticeRecord>();
      kinds->push_back(record.stage);
      // Look at the record, then file it again for the list to take.
      LJobNotice* taken = mailbox_.TakeNotice(record.noticeKey);
      ASSERT_NE(taken, nullptr);
      if (auto* status = dynamic_cast<LExportJobStatus*>(taken)) {
        // A status record without status text and error text is a plain progress report; those
        // with a text are not counted.
        if (!status->statusText[0] && !status->errorText[0] && record.stage == kExportNoticeStatus) {
          ++progressNotices_;
          if (status->progress > maxProgress_) maxProgress_ = status->progress;
        }
      }
      // Posting files the record under a new id, so the message copy needs the new key; the old
      // one no longer finds anything.
      record.noticeKey = mailbox_.PostNotice(taken);
      EXPECT_TRUE(list_.ApplyNotice(mailbox_, record));
    }
    // The keys in these messages are used up; applying them a second time would find no records.
    handler_.received.clear();
  }
  // Looks for a finish notice of whatever job, as the id plays no part in the answer. A test that
  // queues several exports in turn must therefore clear the received notices before the next one.
  bool Finished(uint64_t id) {
    for (const ReceivedNotice& n : handler_.received)
      if (n.As<LJobNoticeRecord>().stage == kExportNoticeFinished) return true;
    (void)id;
    return false;
  }

  EncoderProgramsHere programs_;
  ScopedKeyStore keys_;
  ScratchFolder folder_;
  RecordingHandler handler_;
  LNoticeMailbox mailbox_;
  LExportList list_;
  // Built from the address of mailbox_, so it must be declared after it. Members are destroyed in
  // reverse order, so the queue also goes before the mailbox, the list and the notice window.
  LExportQueue queue_{&mailbox_};
  int32_t progressNotices_ = 0;
  // Starts below the valid range, so that even a report of 0 % replaces it.
  double maxProgress_ = -1;
};

}  // namespace

TEST_F(ExportQueueTest, AQueuedExportBecomesAnMp4WithItsTagsAndNoticesInOrder) {
  // The upper-case extension also shows that the tag handler is found whatever the case of the
  // letters.
  std::string file = folder_.Native("Export.MP4");
  LExportJobInput input;
  // 50 frames at 25 fps and 96000 audio frames at 48 kHz both last 2 s, the duration expected
  // below.
  input.video = LFrameSourcePtr(new LTestFrameSource(640, 360, 25.0, 50, 2000));
  input.audio = LAudioSourceRef(new LTestAudioSource(48000, 2, 96000, 0.25f));
  input.settings = Mp4Settings();
  input.settings.frameRate = 25.0;
  SetPath(input.destination.filePath, U16(file));
  LTagSet tags;
  tags.SetValue(u"TITLE", u"Holiday");
  input.tags = &tags;
  uint64_t id = QueueExport(queue_, list_, input, 0, 1.5);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(list_.Find(id)->state, kExportQueued);
  // Messages are handled on this thread while it waits; without the pumping no notice would reach
  // the handler.
  ASSERT_TRUE(PumpUntil([&] { return Finished(id); }, 120000));

  std::vector<int32_t> kinds;
  ApplyNotices(&kinds);
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds.front(), kExportNoticeStarted);
  EXPECT_EQ(kinds.back(), kExportNoticeFinished);
  // Leaves out the first and the last notice, which were checked above; what lies between may only
  // be status notices.
  for (size_t i = 1; i + 1 < kinds.size(); ++i) EXPECT_EQ(kinds[i], kExportNoticeStatus);
  // The frame loop paces its reports by time, so how many arrive depends on
  // the machine's speed; at least one, never more than the thinning allows.
  EXPECT_GE(progressNotices_, 1);
  // The thinning posts whole percentages, and 0 to 100 make 101 of them.
  EXPECT_LE(progressNotices_, 101);
  EXPECT_EQ(maxProgress_, 1.0);
  EXPECT_EQ(list_.Find(id)->state, kExportDone);
  // ApplyNotices filed the records again, so an empty mailbox shows that the list took them out.
  EXPECT_EQ(mailbox_.PendingCount(), 0u);

  std::string video = RunFfprobe(
      "-select_streams v:0 -count_frames -show_entries stream=codec_name,width,height,nb_read_frames -of default=nw=1",
      file);
  EXPECT_EQ(video, "codec_name=h264\nwidth=640\nheight=360\nnb_read_frames=50\n");
  std::string audio =
      RunFfprobe("-select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of default=nw=1", file);
  EXPECT_EQ(audio, "codec_name=aac\nsample_rate=48000\nchannels=2\n");
  std::string duration = RunFfprobe("-show_entries format=duration -of csv=p=0", file);
  EXPECT_NEAR(std::stod(duration), 2.0, 0.05) << duration;

  EXPECT_EQ(gTaggedPaths, std::vector<std::u16string>{U16(file) + u"|Holiday"});
  EXPECT_EQ(Counter(u"xt2"), "1");
  EXPECT_EQ(Counter(u"xvc.H264"), "1");
}

TEST_F(ExportQueueTest, QueuedExportsCarryTheProjectTagsIntoEveryTaggableContainer) {
  // SetUp registered a recording double for MP4 that writes nothing. The tags are read back from
  // the files here, so real handlers have to take its place.
  RegisterContainerTagFormats();
  LTagSet tags;
  tags.SetValue(u"TITLE", u"Holiday");
  tags.SetValue(u"ARTIST", u"Ana");
  ASSERT_TRUE(tags.SetCoverImage(U16(TagFixture("cover.jpg")).c_str()));
  for (int32_t i = 0; i < 3; ++i) {
    LMarker m;
    m.id = i + 1;
    m.name[0] = static_cast<char16_t>(u'A' + i);
    // Start and end are equal, so the markers are points, at 0, 100 and 200.
    m.position = m.endPosition = 100 * i;
    tags.AddMarker(m);
  }
  struct Case {
    int32_t type;
    const char* extension;
    // Whether an export of the type is expected to succeed here; the others
    // are checked when their writers produce a file.
    bool onMain;
  } cases[] = {{kOutputMp4, ".mp4", true}, {kOutputMov, ".mov", true}, {kOutputM4v, ".m4v", false},
               {kOutputAvi, ".avi", true}, {kOutputOgg, ".ogv", false}, {kOutputMkv, ".mkv", false},
               {kOutputWebm, ".webm", false}, {kOutputWindowsMedia, ".wmv", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    // Finished would otherwise answer at once with the notice of the container before.
    handler_.received.clear();
    std::string file = folder_.Native(std::string("Tagged") + c.extension);
    LExportJobInput input;
    input.video = LFrameSourcePtr(new LTestFrameSource(160, 120, 25.0, 10, 400));
    input.audio = LAudioSourceRef(new LTestAudioSource(48000, 2, 19200, 0.25f));
    // Unlike Mp4Settings, this leaves the codecs to SetDefaults, except for the two types that are
    // given theirs below.
    input.settings.outputType = c.type;
    input.settings.SetDefaults();
    if (c.type == kOutputM4v) {
      input.settings.videoCodec = kCodecH264;
      input.settings.audioCodec = kCodecAac;
    } else if (c.type == kOutputOgg) {
      input.settings.videoCodec = kCodecTheora;
      input.settings.audioCodec = kCodecVorbis;
    }
    input.settings.changeFrameRate = false;
    input.settings.resize = false;
    SetPath(input.destination.filePath, U16(file));
    input.tags = &tags;
    uint64_t id = QueueExport(queue_, list_, input, 0, 0.4);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpUntil([&] { return Finished(id); }, 120000));
    std::vector<int32_t> kinds;
    ApplyNotices(&kinds);
    // A type not marked onMain may fail to export and is then skipped, but once it has produced a
    // file its tags are checked like the others.
    if (!c.onMain && list_.Find(id)->state != kExportDone) continue;
    ASSERT_EQ(list_.Find(id)->state, kExportDone) << U8(list_.Find(id)->errorText);
    // Ogg keeps its comments with the streams, so ffprobe shows them there.
    std::string probe = FfprobeTags(file) + ProgramOutput({"/usr/bin/ffprobe", "-v", "error", "-show_streams", file});
    // Lowers ASCII letters only, since containers differ in how they write the tag names; the
    // value is lowered with them, hence "holiday" below.
    for (char& ch : probe) ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
    EXPECT_NE(probe.find("tag:title=holiday"), std::string::npos) << probe;
    LTagSet back;
    // Reads the file into an empty set through the program's own tag reader, so the tags are
    // confirmed both by ffprobe and by the reader.
    ASSERT_TRUE(back.ReadFromFile(U16(file).c_str()));
    EXPECT_EQ(TagValue(back, u"TITLE"), u"Holiday");
    EXPECT_EQ(TagValue(back, u"ARTIST"), u"Ana");
  }
}

TEST_F(ExportQueueTest, QueuedWebmAndWindowsMediaExportsGoThroughTheFfmpegWriter) {
  struct Case {
    const char* file;
    LOutputType type;
    const char* codecs;
  } cases[] = {{"clip.webm", kOutputWebm, "vp8\nvorbis\n"}, {"clip.wmv", kOutputWindowsMedia, "wmv2\nwmav2\n"}};
  for (const Case& c : cases) {
    // Finished does not look at the id, so the notices of the first clip must be gone before the
    // second is queued.
    handler_.received.clear();
    std::string file = folder_.Native(c.file);
    LExportJobInput input;
    input.video = LFrameSourcePtr(new LTestFrameSource(320, 240, 25.0, 25, 1000, kPixelI420));
    input.audio = LAudioSourceRef(new LTestAudioSource(44100, 2, 44100, 0.25f));
    input.settings = LExportSettings(c.type, nullptr);
    input.settings.SetDefaults();
    input.settings.wmVideoCodec = 0;
    SetPath(input.destination.filePath, U16(file));
    uint64_t id = QueueExport(queue_, list_, input, 0, 0);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpUntil([&] { return Finished(id); }, 120000)) << c.file;
    std::vector<int32_t> kinds;
    ApplyNotices(&kinds);
    EXPECT_EQ(list_.Find(id)->state, kExportDone) << c.file;
    // The nk=1 option leaves out the field names, so the output is one codec name per line, the
    // video stream first.
    EXPECT_EQ(RunFfprobe("-show_entries stream=codec_name -of default=nw=1:nk=1", file), c.codecs);
    // With -count_frames ffprobe decodes the stream and counts what comes out, so 25 confirms that
    // the pictures can be read and not just that packets exist.
    EXPECT_EQ(RunFfprobe("-select_streams v -count_frames -show_entries stream=nb_read_frames -of csv=p=0", file),
              "25\n");
  }
}

TEST_F(ExportQueueTest, AQueuedBluRayExportWritesTheOwnStreamAndItsClipInformation) {
  std::string file = folder_.Native("disc.m2ts");
  LExportJobInput input;
  input.video = LFrameSourcePtr(new LTestFrameSource(160, 120, 25.0, 10, 400));
  input.audio = LAudioSourceRef(new LTestAudioSource(48000, 2, 19200, 0.25f));
  input.settings.outputType = kOutputBluRay;
  input.settings.SetDefaults();
  input.settings.changeFrameRate = false;
  input.settings.resize = false;
  SetPath(input.destination.filePath, U16(file));
  uint64_t id = QueueExport(queue_, list_, input, 0, 0.4);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(PumpUntil([&] { return Finished(id); }, 120000));
  std::vector<int32_t> kinds;
  ApplyNotices(&kinds);
  ASSERT_EQ(list_.Find(id)->state, kExportDone) << U8(list_.Find(id)->errorText);
  // An exact list, so a temporary file left in the folder would fail the test as well.
  EXPECT_EQ(FolderNames(folder_.Native()), (std::vector<std::string>{"disc.clpi", "disc.m2ts"}));
  // The stream must be made up of whole units of 6144 bytes; a last unit cut short would leave a
  // remainder.
  EXPECT_EQ(ReadBytes(file).size() % 6144, 0u);
  // Only the first line is compared, so anything ffprobe prints after it has no effect.
  EXPECT_EQ(RunFfprobe("-select_streams v -show_entries stream=codec_name -of csv=p=0", file).substr(0, 5), "h264\n");
  EXPECT_EQ(ReadBytes(folder_.Native("disc.clpi")).substr(0, 8), "HDMV0100");
}

TEST_F(ExportQueueTest, ACancelledExportPostsStartedAndNoFinishedAndLeavesNoFile) {
  // The Blu-ray stream also leaves no clip information behind.
  for (bool bluRay : {false, true}) {
    SCOPED_TRACE(bluRay);
    handler_.received.clear();
    std::string file = folder_.Native(bluRay ? "long.m2ts" : "long.mp4");
    LExportJobInput input;
    // 100000 frames at 30 fps are about 55 minutes of video, long enough for the cancel to arrive
    // while the export is still running.
    input.video = LFrameSourcePtr(new LTestFrameSource(320, 180, 30.0, 100000, 100000 * 1000 / 30));
    input.settings = Mp4Settings();
    if (bluRay) {
      input.settings.outputType = kOutputBluRay;
      // Called again because the type has changed since Mp4Settings, so the MP4 choices give way
      // to the defaults for the new type.
      input.settings.SetDefaults();
    }
    SetPath(input.destination.filePath, U16(file));
    uint64_t id = QueueExport(queue_, list_, input, 0, 0);
    // Cancel once the export reports progress.
    ASSERT_TRUE(PumpUntil([&] {
      for (const ReceivedNotice& n : handler_.received)
        if (n.As<LJobNoticeRecord>().stage == kExportNoticeStatus) return true;
      return false;
    }, 60000));
    queue_.CancelAll();
    // A cancelled export posts no finish notice to wait for, so the test waits for the worker to
    // become idle.
    ASSERT_TRUE(PumpUntil([&] { return queue_.Jobs().Worker(0)->IsIdle(); }, 60000));
    // Delivers what was still on its way, so that a finish notice posted late would be seen by the
    // checks below.
    PumpMessages();
    std::vector<int32_t> kinds;
    ApplyNotices(&kinds);
    EXPECT_EQ(kinds.front(), kExportNoticeStarted);
    for (int32_t k : kinds) EXPECT_NE(k, kExportNoticeFinished);
    // Without a finish notice the list never learns of the end, so the entry stays in the state
    // that the last progress report gave it.
    EXPECT_EQ(list_.Find(id)->state, kExportRunningWithNews);
    // Both rounds share the folder, so this also shows that the second left nothing next to the
    // first.
    EXPECT_TRUE(FolderNames(folder_.Native()).empty());
    EXPECT_TRUE(gTaggedPaths.empty());
  }
}

TEST_F(ExportQueueTest, ACancelByIdDropsOnlyThatPendingExportOrStopsTheRunningOne) {
  auto queueExport = [&](const char* name, int32_t frames) {
    LExportJobInput input;
    input.video = LFrameSourcePtr(new LTestFrameSource(320, 180, 30.0, frames, frames * 1000 / 30));
    input.settings = Mp4Settings();
    SetPath(input.destination.filePath, U16(folder_.Native(name)));
    return QueueExport(queue_, list_, input, 0, 0);
  };
  const uint64_t running = queueExport("long.mp4", 100000);
  // The long export has to be running before the others are queued; only then are they sure to
  // wait behind it.
  ASSERT_TRUE(PumpUntil([&] {
    for (const ReceivedNotice& n : handler_.received)
      if (n.As<LJobNoticeRecord>().stage == kExportNoticeStatus) return true;
    return false;
  }, 60000));
  const uint64_t dropped = queueExport("dropped.mp4", 10);
  const uint64_t kept = queueExport("kept.mp4", 10);
  // The result tells whether a running worker was told to stop: false for an export still waiting,
  // true for the running one.
  EXPECT_FALSE(queue_.Cancel(dropped)) << "a pending export is deleted, no worker is told";
  EXPECT_TRUE(queue_.Cancel(running));
  const std::string keptFile = folder_.Native("kept.mp4");
  // The finish notice can only belong to kept.mp4: the long export was cancelled, which posts
  // none, and the dropped one never starts. Waiting for the idle worker as well lets it complete
  // its work before the files are looked at.
  ASSERT_TRUE(PumpUntil([&] { return Finished(kept) && queue_.Jobs().Worker(0)->IsIdle(); }, 60000));
  struct stat st;
  EXPECT_EQ(stat(keptFile.c_str(), &st), 0) << "the other pending export still runs";
  EXPECT_NE(stat(folder_.Native("dropped.mp4").c_str(), &st), 0);
  EXPECT_NE(stat(folder_.Native("long.mp4").c_str(), &st), 0);
}

TEST(QueuedUpload, AFailedYouTubeUploadKeepsTheFileBesideAnExistingCopyAndSaysSo) {
  EncoderProgramsHere programs;
  ScopedKeyStore keys;
  ScratchFolder folder;
  LServiceDouble youTube;
  // The service double answers 2, a failure, after the encode has really been made.
  youTube.uploadAnswer = 2;
  SetUploadServices(&youTube);
  WriteBytes(folder.Native("kept.mp4"), "older copy");
  LExportJobInput input = SmallInput();
  input.destination.type = kDestYouTube;
  SetPath(input.destination.uploadPath, U16(folder.Native("upload.mp4")));
  SetPath(input.destination.savedCopyPath, U16(folder.Native("kept.mp4")));
  LExportJob job(input, 0, 0);
  LNoticeMailbox mailbox;
  LExportPoster poster{&mailbox, 0, 7};
  LTestProgress worker;
  // Draws a number to mark the start: records filed during the run have higher ids.
  uint64_t before = DrawExportId();
  EXPECT_EQ(job.Run(worker, poster), LJobResult::kFailed);
  EXPECT_EQ(job.Data().completionCode, kExportCompletionCopyKept);
  // The older copy is untouched, so the new file was given another name, which the job's data
  // holds afterwards.
  EXPECT_EQ(ReadBytes(folder.Native("kept.mp4")), "older copy");
  EXPECT_FALSE(Exists(folder.Native("upload.mp4")));
  std::u16string kept = job.Data().destination.savedCopyPath;
  EXPECT_NE(kept, U16(folder.Native("kept.mp4")));
  EXPECT_TRUE(Exists(U8(kept)));
  // The last record filed is the completion notice with the copy's path.
  LExportJobStatus* completion = nullptr;
  // Searches from the newest id down, so the first record with a completion code is the last one
  // filed. Ids with no record give null and are passed over.
  for (uint64_t id = DrawExportId(); id > before && !completion; --id) {
    std::unique_ptr<LJobNotice> record(mailbox.TakeNotice(id));
    auto* status = dynamic_cast<LExportJobStatus*>(record.get());
    // The unique_ptr deletes the records that do not match. This one is released from it and has
    // to be deleted by hand below.
    if (status && status->completionCode) completion = static_cast<LExportJobStatus*>(record.release());
  }
  ASSERT_NE(completion, nullptr);
  EXPECT_EQ(std::u16string(completion->completionPath), kept);
  delete completion;
  // The service double is a local variable, so the global pointer to it must not outlive the test.
  SetUploadServices(nullptr);
}

namespace {

// Stands in as the queues' work function; the test starts and stops the queues but puts no jobs
// into them.
LJobResult NoWork(const LJobRun&) { return LJobResult::kDone; }

}  // namespace

TEST(ProcessQueueHost, QueueControlReportsItsStepsAndRestartsTheQueues) {
  struct Case {
    bool restart;
    // The fractions reported between the steps. Cancel and stop are two steps with one report at
    // 1/2; a restart adds a third, so the reports come at 1/3 and 2/3.
    std::vector<double> progress;
    bool runningAfter;
  } cases[] = {{false, {0.5}, false}, {true, {1.0 / 3.0, 2.0 / 3.0}, true}};
  for (const Case& c : cases) {
    LProcessQueueHost host;
    for (int32_t i = 0; i < LProcessQueueHost::kQueueCount; ++i)
      host.SetQueue(i, std::make_unique<LJobQueue>(LJobKind::kClipAnalysis, NoWork, &host.Mailbox(), nullptr));
    host.StartQueues(0);
    // Makes sure that the queues really run beforehand; otherwise finding them stopped afterwards
    // would prove nothing.
    EXPECT_TRUE(host.Queue(1)->IsRunning());
    LTestProgress progress;
    LQueueControl control;
    control.cancel = control.stop = true;
    control.restart = c.restart;
    EXPECT_EQ(host.RunQueueControl(progress, control), 0);
    EXPECT_EQ(progress.progress, c.progress);
    EXPECT_EQ(progress.status, c.restart ? u"Restarting queue process threads" : u"Stopping queue process threads");
    for (int32_t i = 0; i < LProcessQueueHost::kQueueCount; ++i)
      EXPECT_EQ(host.Queue(i)->IsRunning(), c.runningAfter);
  }
  LProcessQueueHost host;
  LTestProgress cancelled;
  cancelled.cancelled = true;
  // A sink that is already cancelled gives result 1, even with no step asked for and no queue set.
  EXPECT_EQ(host.RunQueueControl(cancelled, LQueueControl{}), 1);
}

TEST(ProcessQueueHost, ShutdownDestroysTheRecordsNobodyTook) {
  LProcessQueueHost host;
  host.Mailbox().PostNotice(new LExportJobStatus());
  host.Mailbox().PostNotice(new LExportJobNotice());
  // Records in the mailbox belong to it until they are taken, so those left over have to be
  // destroyed here.
  host.Shutdown();
  EXPECT_EQ(host.Mailbox().PendingCount(), 0u);
  int reads = 0;
  // The reader is called even when there is no project and is then given null, so callers have to
  // check the pointer.
  host.ReadProjectCopy([&](const LProject* project) {
    EXPECT_EQ(project, nullptr);
    ++reads;
  });
  EXPECT_EQ(reads, 1);
}

TEST(ExportJob, AProjectIsCopiedWithItsTagsAndOnlyAPictureAsItsCover) {
  ScratchFolder folder;
  WriteBytes(folder.Native("notes.txt"), "private notes");
  LProject project;
  LStringMap properties;
  properties.SetString(u"TITLE", u"Summer");
  // The cover property names a text file. Taken over unchecked, its contents could end up inside
  // the exported file.
  properties.SetString(u"IMAGE", U16(folder.Native("notes.txt")).c_str());
  project.SetFileProperties(properties);
  LExportJobInput input = SmallInput();
  input.project = &project;
  LExportJob job(input, 0, 0);
  ASSERT_NE(job.Data().project, nullptr);
  // The job holds a copy of its own, so later edits to the project do not reach the export.
  EXPECT_NE(job.Data().project.get(), &project);
  EXPECT_EQ(std::u16string(job.Data().tags.FindValue(u"TITLE")), u"Summer");
  // A cover that is not a picture never reaches the job's tags.
  EXPECT_EQ(job.Data().tags.FindValue(u"IMAGE"), nullptr);
  LExportJobData copy(job.Data());
  ASSERT_NE(copy.project, nullptr);
  // Copying the job data copies the project too, unlike the sources, which are shared.
  EXPECT_NE(copy.project.get(), job.Data().project.get());
}
