// The job slot of progress windows: the work gets the window's sink and the
// job's argument, its result is kept, and the slot answers true.
#include "base/threads/ProgressJob.h"

#include <gtest/gtest.h>

#include "base/threads/SilentProgressSink.h"

namespace {

// Carries orders to Work and its finding back: give and store say what to report and whether to
// report at all, and seenSink receives the sink that was passed in.
struct Argument {
  LProgressSink* seenSink = nullptr;
  LJobResult give = LJobResult::kDone;
  bool store = true;
};

void Work(LJobResult* result, LProgressSink* sink, void* argument) {
  auto* a = static_cast<Argument*>(argument);
  a->seenSink = sink;
  if (a->store) *result = a->give;
}

TEST(ProgressJob, KeepsWhatTheWorkReportsAndAlwaysAnswersTrue) {
  struct Case {
    LJobResult give;
    bool store;
    LJobResult expected;
  };
  // The last case has the work return without storing a result. Its kDone never reaches the job,
  // so the initial kFailed must remain.
  for (const Case& c : {Case{LJobResult::kDone, true, LJobResult::kDone},
                        Case{LJobResult::kCancelled, true, LJobResult::kCancelled},
                        Case{LJobResult::kFailed, true, LJobResult::kFailed},
                        Case{LJobResult::kDone, false, LJobResult::kFailed}}) {
    LSilentProgressSink sink;
    Argument argument{nullptr, c.give, c.store};
    LWorkProgressJob job(Work, &argument);
    EXPECT_EQ(job.result, LJobResult::kFailed) << "failed until it has run";
    EXPECT_TRUE(job.RunJob(&sink));
    EXPECT_EQ(argument.seenSink, &sink);
    EXPECT_EQ(job.result, c.expected);
  }
}

// With a null work function there is nothing to call, yet the slot still answers true and the
// failure shows only in result.
TEST(ProgressJob, WithoutWorkTheJobFails) {
  LSilentProgressSink sink;
  LWorkProgressJob job(nullptr, nullptr);
  EXPECT_TRUE(job.RunJob(&sink));
  EXPECT_EQ(job.result, LJobResult::kFailed);
}

}  // namespace
