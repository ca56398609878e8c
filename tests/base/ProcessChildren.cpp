// The base tests' own child processes: helper mode ("-exe <name>", with a
// scripted helper and doubles of the capture queries registered) and the
// "--test-child" modes of ChildMode.h.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ChildMode.h"
#include "HelperChildMode.h"
#include "Utf.h"
#include "base/editing/CaptureQueries.h"
#include "base/system/HelperChannel.h"
#include "base/system/HelperRegistry.h"
#include "base/system/NamedMutex.h"

namespace {

constexpr uint32_t kBlock = 16;

// Runs the steps in $RODUVIDO_HELPER_SCRIPT, blank-separated:
// progress=F, text=LINE:COUNT (COUNT 'x's), error=WORD, indeterminate,
// determinate, raw=HEX (bytes straight to the parent), wait=MS (a channel
// wait, with keep-alives), succeed (block + 1 per byte, result 0), fail
// (block + 2, result 2), await-cancel=FILE (waits for the cancel, writes the
// byte received into FILE, answers "cancelled"), silent (sleeps, deaf),
// crash, and nothing more (ends without a final message).
class ScriptedHelper final : public LHelperEntry {
 public:
  ScriptedHelper() : LHelperEntry(u"ScriptedHelper") {}

  int32_t Run(LHelperChannel* channel) override {
    uint8_t block[kBlock] = {};
    if (!channel->ReadInput(block, kBlock)) return 2;
    const char* script = std::getenv("RODUVIDO_HELPER_SCRIPT");
    std::string steps = script ? script : "";
    size_t at = 0;
    while (at < steps.size()) {
      size_t end = steps.find(' ', at);
      if (end == std::string::npos) end = steps.size();
      std::string step = steps.substr(at, end - at);
      at = end + 1;
      std::string value = step.find('=') == std::string::npos ? "" : step.substr(step.find('=') + 1);
      if (step.rfind("progress=", 0) == 0) {
        channel->SetProgress(std::strtod(value.c_str(), nullptr));
      } else if (step.rfind("text=", 0) == 0) {
        int line = std::atoi(value.c_str());
        size_t count = std::strtoul(value.substr(value.find(':') + 1).c_str(), nullptr, 10);
        channel->SetText(std::u16string(count, u'x').c_str(), line);
      } else if (step.rfind("error=", 0) == 0) {
        channel->ShowError(U16(value).c_str());
      } else if (step == "indeterminate") {
        channel->SetIndeterminate();
      } else if (step == "determinate") {
        channel->SetDeterminate();
      } else if (step.rfind("raw=", 0) == 0) {
        std::string bytes;
        for (size_t i = 0; i + 1 < value.size(); i += 2)
          bytes += static_cast<char>(std::strtoul(value.substr(i, 2).c_str(), nullptr, 16));
        if (write(1, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 2;
      } else if (step.rfind("wait=", 0) == 0) {
        (void)channel->WaitMs(static_cast<uint32_t>(std::atoi(value.c_str())));
      } else if (step == "succeed" || step == "fail") {
        for (auto& b : block) b = static_cast<uint8_t>(b + (step == "succeed" ? 1 : 2));
        int32_t result = step == "succeed" ? 0 : 2;
        channel->WriteResult(result, block, kBlock);
        return result;
      } else if (step.rfind("await-cancel=", 0) == 0) {
        while (!channel->IsCancelled()) (void)channel->WaitMs(50);
        unsigned char byte = 0;
        if (read(0, &byte, 1) != 1) return 2;
        FILE* file = std::fopen(value.c_str(), "wb");
        if (file) {
          std::fputc(byte, file);
          std::fclose(file);
        }
        channel->WriteResult(1, block, kBlock);
        return 1;
      } else if (step == "silent") {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      } else if (step == "crash") {
        raise(SIGSEGV);
      }
    }
    return 0;
  }
};

// The capture query double: answers with the block's first byte doubled.
int32_t DoublingQuery(LHelperChannel*, uint8_t* block) {
  block[0] = static_cast<uint8_t>(block[0] * 2);
  block[1039] = 0x5A;
  return 0;
}

ScriptedHelper g_scripted;

int HoldMutex(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return 2;
  LNamedMutex mutex(U16(arguments[0]).c_str());
  if (!mutex.Acquire(20000)) return 3;
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}

// Writes its process id to the first file, then waits (at most a minute)
// until the second file exists.
int PidThenWait(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return 2;
  FILE* file = std::fopen((arguments[0] + ".new").c_str(), "w");
  if (!file) return 3;
  std::fprintf(file, "%ld", static_cast<long>(getpid()));
  std::fclose(file);
  std::rename((arguments[0] + ".new").c_str(), arguments[0].c_str());
  for (int i = 0; i < 6000 && access(arguments[1].c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return 0;
}

const TestChildMode kModes[] = {{"hold-mutex", HoldMutex}, {"pid-then-wait", PidThenWait}, {nullptr, nullptr}};

bool RunChildIfAsked() {
  RunHelperModeIfAsked([] {
    RegisterHelper(&g_scripted);
    static LCaptureQueries queries;
    queries.crossbarFilter = DoublingQuery;
    SetCaptureQueries(&queries);
  });
  RunTestChildModeIfAsked(kModes);
  return true;
}

const bool kChildChecked = RunChildIfAsked();

}  // namespace
