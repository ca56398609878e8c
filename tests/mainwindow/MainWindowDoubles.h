// Recording doubles of what the main window calls outside itself: the
// command handlers, the toolbar's items and the factory of its parts.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SettingsAccessors.h"

// Each call as text: "Handler(1,2)" or "Handler(1)|text".
class RecordingCommands : public LMainWindowCommands {
 public:
  // Builds the line from the handler name, the arguments joined by commas, and the text after a
  // bar if there is one. The result says whether the command was taken: a handler counts as taken
  // once its name is a key of takes, whatever value is stored with it.
  bool Run(const LHandlerCall& call) override {
    std::string line = std::string(call.handler) + "(";
    for (int32_t i = 0; i < call.argCount; ++i) line += (i ? "," : "") + std::to_string(call.args[i]);
    line += ")";
    if (call.text) line += std::string("|") + call.text;
    calls.push_back(line);
    return takes.count(call.handler) > 0;
  }
  bool ProjectHasMediaClip() override {
    // Questions leave no line in calls; this counter is the only trace that one was put.
    ++asked;
    return hasMedia;
  }
  int64_t CurrentSequence() override {
    ++asked;
    return currentSequence;
  }
  bool IsEmptySequenceClip(int64_t handle) override {
    ++asked;
    return handle == emptyClip;
  }
  bool IsProjectClip(int64_t handle) override {
    ++asked;
    return handle == projectClip;
  }
  int32_t ExportDestination(uint16_t id) override { return id == 8100 ? 4 : -1; }
  // Logs the name without its two arguments. A name with no prepared answer yields 0.
  int64_t Query(const char* name, int64_t, int64_t) override {
    queries.push_back(name);
    auto it = answers.find(name);
    return it == answers.end() ? 0 : it->second;
  }
  void OpenCommandLineFiles(const char16_t* const* arguments, int32_t count) override {
    // Starts at 1 because the first argument is the program's own path.
    for (int32_t i = 1; i < count; ++i) opened.push_back(U8(arguments[i]));
  }

  std::vector<std::string> calls;
  std::vector<std::string> queries;
  std::vector<std::string> opened;
  std::map<std::string, int64_t> answers;
  std::map<std::string, bool> takes;
  bool hasMedia = true;
  // The three handles differ from one another, so a test can tell which question matched, and a
  // number such as 777 matches none.
  int64_t currentSequence = 500;
  int64_t emptyClip = 501;
  int64_t projectClip = 502;
  int asked = 0;
};

class FakeToolbar : public LMainToolbarItems {
 public:
  // An unknown id returns false and leaves both outputs untouched. The label is copied without a
  // length, so the caller's buffer must hold the text given to Add plus its terminator.
  bool GetItem(uint16_t id, bool* enabled, char16_t* label) override {
    auto it = items.find(id);
    if (it == items.end()) return false;
    *enabled = it->second.first;
    std::u16string text = U16(it->second.second);
    std::copy(text.begin(), text.end(), label);
    label[text.size()] = 0;
    return true;
  }
  void Add(uint16_t id, bool enabled, const std::string& label = "Tool") { items[id] = {enabled, label}; }
  std::map<uint16_t, std::pair<bool, std::string>> items;
};

// Logs "+kind" when a part is made and "-kind" when it is freed.
class RecordingParts : public LMainWindowParts {
 public:
  // Writes to the log of the factory through a pointer, so the factory must outlive the parts it
  // made.
  class Part : public LMainPart {
   public:
    Part(std::vector<std::string>* log, int kind) : log_(log), kind_(kind) { log_->push_back("+" + std::to_string(kind)); }
    ~Part() override { log_->push_back("-" + std::to_string(kind_)); }

   private:
    std::vector<std::string>* log_;
    int kind_;
  };
  // The caller owns the result. A kind listed in failing gives null and logs nothing.
  LMainPart* Create(LMainPartKind kind) override {
    if (failing.count(kind)) return nullptr;
    return new Part(&log, kind);
  }
  std::vector<std::string> log;
  std::map<int, bool> failing;
};

// A main window over the doubles, in a settings store of its own.
struct MainWindowWorld {
  // Members are destroyed in reverse order, so the window, declared last, goes while the doubles
  // and the store still exist.
  ScopedKeyStore store;
  RecordingCommands commands;
  RecordingParts parts;
  FakeToolbar toolbar;
  std::unique_ptr<LMainWindow> window;

  explicit MainWindowWorld(bool withToolbar = true) {
    window = std::make_unique<LMainWindow>(&commands, &parts, withToolbar ? &toolbar : nullptr);
    // Drops what construction itself called, so a test sees only its own calls.
    commands.calls.clear();
  }
  int UsageCount(uint16_t id) {
    // Each command has its own entry: id 2551 is read from "cmd2551", and a missing entry counts
    // as 0.
    std::u16string name = U16("cmd" + std::to_string(id));
    return ReadSettingIntOrDefault(u"UsageStats", name.c_str(), 0);
  }
};
