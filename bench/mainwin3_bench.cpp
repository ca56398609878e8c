// The main window's export progress hand-off and its creation. 10,000
// progress notices posted by a worker thread reach the status bar through
// the notice mailbox and the window's hidden notice window, against the
// same hand-off through GLib's g_main_context_invoke into a running loop;
// and LMainWindow::Create with the stand-in panels on the offscreen
// display.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base/system/SettingsAccess.h"
#include "mainwindow/ExportNotices.h"
#include "mainwindow/MainWindow.h"
#include "platform/Dialog.h"
#include "platform/KeyStore.h"
#include "platform/MessageQueue.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/WindowBase.h"

namespace {

// A main window is built on a host dialog with panels and command handlers that do next to
// nothing, so the cost measured is the window's own. In the hand-off, a worker thread posts status
// records to the mailbox and queues a notice carrying each record's key; after the worker has
// ended, the main thread delivers the notices and drains the message queue. The GLib counterpart
// passes heap records to a loop that is already running in another thread. All three benchmarks
// report wall-clock time, and window creation is timed without its setup and teardown.
constexpr int kNotices = 10000;

// Answers every question with no, zero or -1, so the window finds no project, sequence or export
// destination to work with.
class BenchCommands final : public LMainWindowCommands {
 public:
  bool Run(const LHandlerCall&) override { return false; }
  bool ProjectHasMediaClip() override { return false; }
  int64_t CurrentSequence() override { return 0; }
  bool IsEmptySequenceClip(int64_t) override { return false; }
  bool IsProjectClip(int64_t) override { return false; }
  int32_t ExportDestination(uint16_t) override { return -1; }
  int64_t Query(const char*, int64_t, int64_t) override { return 0; }
  void OpenCommandLineFiles(const char16_t* const*, int32_t) override {}
};

class BenchParts final : public LMainWindowParts {
 public:
  LMainPart* Create(LMainPartKind) override { return new LMainPart; }
};

class BenchHost final : public LWindow {};

const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 400, u"Main", 0, nullptr, 0};

// Owns everything one main window needs. Construction goes as far as the host dialog;
// LMainWindow::Create is left to the benchmark, which decides whether it is timed.
struct BenchWindow {
  BenchWindow() {
    char folder[] = "/tmp/mainwin3-bench-XXXXXX";
    // mkdtemp writes the final name into the array, so it has to be a writable local. The settings
    // folder is switched before the main window is constructed, so that the window works with this
    // fresh folder.
    if (mkdtemp(folder)) SetKeyStoreFolderForTesting(kKeyRootCurrentUser, folder);
    PlatformRegisterStandardControls();
    window = std::make_unique<LMainWindow>(&commands, &parts, nullptr);
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    // The host's address travels as the creation parameter to WindowDialogProc. The handle is
    // later read from host.hwnd.
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&host));
  }
  ~BenchWindow() {
    // The docks are shut down while the window object and its dialog still exist. The dialog goes
    // next, and the window object last.
    window->ShutDownDocks();
    PlatformDestroyWindow(host.hwnd);
    window.reset();
  }
  BenchCommands commands;
  BenchParts parts;
  BenchHost host;
  // Declared last, so that it would also be destroyed before the commands, parts and host it was
  // given pointers to.
  std::unique_ptr<LMainWindow> window;
};

void Drain() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

void BM_ExportNoticesIntoStatusBar(benchmark::State& state) {
  BenchWindow w;
  w.window->Create(&w.host);
  LMainExports* exports = w.window->Exports();
  // Both hooks are replaced before the job is marked as started, so the benchmark does not ask the
  // system to stay awake. The -1 stands for no handle.
  exports->keepAwake.take = [](const char*) { return -1; };
  exports->keepAwake.release = [](int) {};
  // Job 1 has to be in the list and running before the first notice, since every status below
  // names it.
  exports->list.Add(1, LExportJobData());
  exports->list.MarkStarted(1);
  for (auto _ : state) {
    std::thread worker([exports] {
      for (int i = 0; i < kNotices; ++i) {
        auto* s = new LExportJobStatus;
        s->jobId = 1;
        // The cast makes this a floating-point division: notice 2500 carries 0.25, where integers
        // would give 0 throughout.
        s->progress = static_cast<double>(i) / kNotices;
        LJobNoticeRecord notice;
        notice.stage = kExportNoticeStatus;
        // The status record goes to the mailbox, and the queued notice holds only the key to it.
        // The record must be posted first, because the key comes from that call.
        notice.noticeKey = exports->mailbox.PostNotice(s);
        PostQueuedNotifyData(&exports->notices, kNoticeExports, &notice, sizeof notice);
      }
    });
    // Joining first means all 10,000 notices are queued before any is delivered here. Starting the
    // thread and posting are part of the measured time.
    worker.join();
    exports->notices.DeliverPending();
    Drain();
  }
  state.SetItemsProcessed(state.iterations() * kNotices);
}
// Wall-clock time is used because part of the work runs on the worker, which the main thread's CPU
// time would not show.
BENCHMARK(BM_ExportNoticesIntoStatusBar)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same hand-off into a running GLib loop: each notice a heap record
// handed over with g_main_context_invoke and applied to a counter.
void BM_GlibInvokeIntoRunningLoop(benchmark::State& state) {
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  std::thread ui([context, loop] {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
  });
  struct Record {
    double progress;
    std::atomic<int>* done;
  };
  std::atomic<int> done{0};
  for (auto _ : state) {
    done = 0;
    for (int i = 0; i < kNotices; ++i) {
      auto* r = new Record{static_cast<double>(i) / kNotices, &done};
      // The calling thread does not own this context, so GLib queues the function for the loop's
      // thread instead of running it on the spot.
      g_main_context_invoke(
          context,
          [](gpointer data) -> gboolean {
            auto* record = static_cast<Record*>(data);
            benchmark::DoNotOptimize(record->progress);
            // The counter is raised through the record, so this must come before the delete.
            record->done->fetch_add(1);
            delete record;
            // Makes the source run once. If it stayed, the next call would use a deleted record.
            return G_SOURCE_REMOVE;
          },
          r);
    }
    while (done.load() < kNotices) std::this_thread::yield();
  }
  // The loop is stopped and its thread joined before the references are dropped, since the thread
  // uses both objects until it ends.
  g_main_loop_quit(loop);
  g_main_context_wakeup(context);
  ui.join();
  g_main_loop_unref(loop);
  g_main_context_unref(context);
  state.SetItemsProcessed(state.iterations() * kNotices);
}
BENCHMARK(BM_GlibInvokeIntoRunningLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreateWithStandInPanels(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<BenchWindow>();
    state.ResumeTiming();
    w->window->Create(&w->host);
    state.PauseTiming();
    // Teardown is untimed, and the messages it leaves are drained so that they do not reach the
    // next pass.
    w.reset();
    Drain();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateWithStandInPanels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
