// The decoder programs: the argument vectors they get (never a shell
// line), the private copies of long AAC-family paths, the messages when a
// component is missing, and that a cancel or an overrun ends the program
// with everything it started. Stand-in programs are small shell scripts of
// the test's own that write down their arguments.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "Eventually.h"
#include "audio/decoders/DecoderPrograms.h"
#include "audio/files/AudioFileOpener.h"
#include "base/system/Components.h"
#include "base/threads/SilentProgressSink.h"
#include "base/files/TempFiles.h"
#include "tests/base/RecordingSink.h"

namespace {

// The fixture makes a scratch folder the place where components are looked up, and the tests fill
// it with scripts under the names the decoder routines ask for. Having a component installed or
// missing is therefore just a file being there or not. The tests call the routines with a sink and
// then read back the .args file a script left, the sink's messages, or the files that remain. This
// folder path is global because the lookup functions get no context argument; SetUp sets it and
// TearDown clears it.
std::string gComponents;  // the folder the component double looks in

// Narrows the name unit by unit, so it suits ASCII names. On success path gets the full path and
// its terminator, so the caller's buffer must have room for both; on failure it is left untouched.
bool FindInFolder(const char16_t* name, char16_t* path) {
  std::string file = gComponents + "/" + std::string(name, name + std::char_traits<char16_t>::length(name));
  struct stat st;
  // With an empty folder the name would be looked up in the root directory, hence the check before
  // stat.
  if (gComponents.empty() || stat(file.c_str(), &st) != 0) return false;
  std::u16string wide = U16(file);
  std::copy(wide.begin(), wide.end(), path);
  path[wide.size()] = 0;
  return true;
}
// Fetches nothing: a component that is not in the folder stays missing, which the failure tests
// depend on.
bool EnsureInFolder(LProgressSink*, const char16_t* name, const char16_t*, char16_t* path) {
  return FindInFolder(name, path);
}
const LComponentService kFolderComponents{FindInFolder, EnsureInFolder};

std::vector<std::string> Arguments(const LStrList& list) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < list.count; ++i) {
    std::u16string w(list.items[i]);
    out.emplace_back(w.begin(), w.end());
  }
  return out;
}

// A file that cannot be opened gives no lines, so a script that did not run shows up as a wrong
// argument count.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A sink whose waits really wait and which cancels once the condition holds.
class ConditionSink : public LSilentProgressSink {
 public:
  explicit ConditionSink(std::function<bool()> when) : when(std::move(when)) {}
  // An empty condition, as made from nullptr, means the run is not cancelled.
  bool IsCancelled() override { return when && when(); }
  std::function<bool()> when;
  std::vector<std::u16string> errors;
  std::vector<std::u16string> texts;
  void ShowError(const char16_t* text) override { errors.emplace_back(text); }
  void SetText(const char16_t* text, int32_t) override { texts.emplace_back(text); }
};

class DecoderProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gComponents = folder.Native("components");
    mkdir(gComponents.c_str(), 0755);
    SetComponentService(&kFolderComponents);
  }
  void TearDown() override {
    SetComponentService(nullptr);
    // From here FindInFolder refuses every name.
    gComponents.clear();
  }
  // A component that writes its arguments, one a line, to <name>.args and
  // then runs body.
  void MakeComponent(const std::string& name, const std::string& body = "") {
    std::string path = gComponents + "/" + name;
    // The redirection truncates the file, so it holds the last run's arguments alone. Quoting "$@"
    // keeps an argument with spaces on one line, and printf prints "-o" or a backslash as it
    // stands. The path sits in single quotes and so must not contain one.
    WriteBytes(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + path + ".args'\n" + body);
    chmod(path.c_str(), 0755);
  }
  std::vector<std::string> ArgumentsSeen(const std::string& name) { return Lines(gComponents + "/" + name + ".args"); }

  ScratchFolder folder;
};

TEST_F(DecoderProgramsTest, PluginCommandsAreArgumentVectorsInEachRowsOrder) {
  for (const char* name : {"oggdec", "aacdec7", "mac", "shndec", "alacconvert", "opusdecoder"}) MakeComponent(name);
  const std::string c = gComponents + "/";
  struct Case {
    const char16_t* source;
    std::vector<std::string> arguments;  // after the decoder's path
    std::string component;
  };
  // The .OGG row shows that the extension is matched without regard to case while the path keeps
  // its own. The sources do not exist, as building a command does not need them.
  const Case cases[] = {
      {u"/m/Song.OGG", {"-o", "/t/out.wav", "/m/Song.OGG"}, "oggdec"},
      {u"/m/a.m4b", {"/t/out.wav", "/m/a.m4b"}, "aacdec7"},
      {u"/m/a.ape", {"/m/a.ape", "/t/out.wav", "-d"}, "mac"},
      {u"/m/a.shn", {"-x", "/m/a.shn", "/t/out.wav"}, "shndec"},
      {u"/m/a.caf", {"/m/a.caf", "/t/out.wav"}, "alacconvert"},
      // A relative name can never read as an option.
      {u"-o x.opus", {"./-o x.opus", "/t/out.wav"}, "opusdecoder"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.component);
    LStrList arguments;
    char16_t component[260];
    RecordingSink sink;
    ASSERT_TRUE(BuildPluginCommand(&sink, &arguments, k.source, u"/t/out.wav", component));
    std::vector<std::string> expected = {c + k.component};
    expected.insert(expected.end(), k.arguments.begin(), k.arguments.end());
    EXPECT_EQ(Arguments(arguments), expected);
    EXPECT_EQ(std::u16string(component), U16(k.component));
  }
  LStrList arguments;
  char16_t component[260];
  RecordingSink sink;
  EXPECT_FALSE(BuildPluginCommand(&sink, &arguments, u"/m/a.flac", u"/t/o.wav", component));  // no component
  // The empty name tells this refusal from the .mpc one below, which also returns false but still
  // names the component it looked for.
  EXPECT_EQ(component[0], 0);
  EXPECT_FALSE(BuildPluginCommand(&sink, &arguments, u"/m/a.mp3", u"/t/o.wav", component));  // no row
  EXPECT_FALSE(BuildPluginCommand(&sink, &arguments, u"/m/a.mpc", u"/t/o.wav", component));  // not installed
  EXPECT_EQ(std::u16string(component), u"mpcdec");
}

TEST_F(DecoderProgramsTest, LongAacPathsAreDecodedFromAPrivateCopy) {
  MakeComponent("aacdec7");
  // The two lengths sit on either side of the limit: 184 characters are passed as they are, 185 go
  // through a copy.
  for (size_t length : {185u, 184u}) {
    SCOPED_TRACE(length);
    std::string dir = folder.Native("long");
    mkdir(dir.c_str(), 0755);
    // The 5 covers the slash and ".m4a": with a 40-character folder, length 185 takes 140 letters,
    // and 40 + 1 + 140 + 4 = 185.
    std::string source = dir + "/" + std::string(length - dir.size() - 5, 'n') + ".m4a";
    ASSERT_EQ(source.size(), length);
    WriteBytes(source, "audio bytes");
    ConditionSink sink(nullptr);
    EXPECT_EQ(DecodeWithPlugin(&sink, U16(source).c_str(), folder.Path("out.wav").c_str()), 0);
    std::vector<std::string> seen = ArgumentsSeen("aacdec7");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], folder.Native("out.wav"));
    if (length == 184) {
      EXPECT_EQ(seen[1], source);
    } else {
      char16_t temp[260];
      ASSERT_TRUE(GetTempFolder(temp));
      std::u16string tempFolder(temp);
      // rfind from position 0 matches at the start or not at all, which makes it a prefix test.
      EXPECT_EQ(seen[1].rfind(std::string(tempFolder.begin(), tempFolder.end()), 0), 0u) << seen[1];
      EXPECT_NE(seen[1].find(".m4a"), std::string::npos);
      struct stat st;
      EXPECT_NE(stat(seen[1].c_str(), &st), 0) << "the copy is deleted after the run";
    }
    EXPECT_EQ(sink.texts.front(), u"Decoding .m4a file");
  }
}

TEST_F(DecoderProgramsTest, AMissingPluginSaysWhereToGetItOrThatThereIsNone) {
  RecordingSink sink;
  EXPECT_EQ(DecodeWithPlugin(&sink, u"/m/a.opus", u"/t/o.wav"), 2);
  ASSERT_EQ(sink.errors.size(), 1u);
  const std::u16string head = u"Roduvido Video Editor could not locate a plugin for the file with extension \".opus\".";
  EXPECT_EQ(sink.errors[0].rfind(head, 0), 0u);
  EXPECT_NE(sink.errors[0].find(u"\r\n\r\nYou will need to download and install the plugin yourself from here: "),
            std::u16string::npos);
  EXPECT_NE(sink.errors[0].find(u"opusdecoder"), std::u16string::npos);
  // The same sink is used again, so this message is added as the second. It differs from the first
  // because .flac has no component to point to.
  EXPECT_EQ(DecodeWithPlugin(&sink, u"/m/a.flac", u"/t/o.wav"), 2);
  ASSERT_EQ(sink.errors.size(), 2u);
  EXPECT_NE(sink.errors[1].find(u" No plugin appears to be available, therefore this format may be unsupported."),
            std::u16string::npos);
}

TEST_F(DecoderProgramsTest, DedicatedRoutinesAndTheirOutputs) {
  MakeComponent("soxdec");
  MakeComponent("wavpackdec");
  MakeComponent("qcpdec");
  MakeComponent("amrdec", "exit 3\n");
  std::string source = folder.Native("in.qcp");
  WriteBytes(source, "qcp bytes");
  ConditionSink sink(nullptr);
  EXPECT_EQ(DecodeWithSox(&sink, u"/m/a.au", u"/t/o.wav"), 0);
  EXPECT_EQ(ArgumentsSeen("soxdec"), (std::vector<std::string>{"/m/a.au", "/t/o.wav"}));
  EXPECT_EQ(DecodeWavPackFile(&sink, u"/m/a.wv", u"/t/o.wav"), 0);
  EXPECT_EQ(ArgumentsSeen("wavpackdec"), (std::vector<std::string>{"/m/a.wv", "/t/o.wav"}));
  char16_t own[260];
  EXPECT_EQ(DecodeQcpFile(&sink, U16(source).c_str(), own), 0);
  std::vector<std::string> seen = ArgumentsSeen("qcpdec");
  ASSERT_EQ(seen.size(), 1u);
  std::u16string output(own);
  // The routine chooses the output path itself: the temporary copy's path with its last four
  // characters replaced by ".wav".
  EXPECT_EQ(std::string(output.begin(), output.end()), seen[0].substr(0, seen[0].size() - 4) + ".wav");
  struct stat st;
  EXPECT_NE(stat(seen[0].c_str(), &st), 0) << "the temporary copy is deleted";
  // The exit code is not the judge: the opener reads the output.
  std::string amrOut = folder.Native("amr.raw");
  WriteBytes(amrOut, "x");
  EXPECT_EQ(DecodeAmrFile(&sink, u"/m/a.amr", U16(amrOut).c_str()), 0);
  // Without its component a routine fails, and the AMR output goes.
  unlink((gComponents + "/amrdec").c_str());
  EXPECT_EQ(DecodeAmrFile(&sink, u"/m/a.amr", U16(amrOut).c_str()), 2);
  EXPECT_NE(stat(amrOut.c_str(), &st), 0);
  EXPECT_EQ(DecodeRcaVocFile(&sink, U16(source).c_str(), own), 2);  // "devoc" is not there
}

// A cancelled decoder is ended with everything it started; one that runs
// past the limit likewise, and the run fails.
TEST_F(DecoderProgramsTest, CancelAndOverrunEndTheProgramsProcessGroup) {
  const std::string child = folder.Native("child.pid");
  // The process id is written to a .part file and then renamed, so child.pid appears with its
  // content complete. The wait keeps the script running until it is ended from outside.
  MakeComponent("oggdec", "sleep 300 &\necho $! > '" + child + ".part'\nmv '" + child + ".part' '" + child +
                              "'\nwait\n");
  LStrList arguments;
  arguments.Add(U16(gComponents + "/oggdec").c_str());
  // Cancelling waits for the process id, so there is a grandchild to end. The limit is far off, so
  // the result 1 comes from the cancel and not from an overrun.
  ConditionSink cancelling([&] { return !ReadWholeFile(child).empty(); });
  EXPECT_EQ(RunDecoderProgram(&cancelling, arguments, 600000), 1);
  std::string pid = ReadWholeFile(child);
  pid.erase(pid.find_last_not_of("\n") + 1);
  // An ended process can remain as a zombie until it is reaped, so 'Z' counts as ended too, and
  // the state is polled rather than read once.
  EXPECT_TRUE(Eventually([&] {
    char s = ProcessState(pid);
    return s == 0 || s == 'Z';
  })) << "the decoder's own child still runs";

  // Without this the next run could read the first run's process id.
  unlink(child.c_str());
  ConditionSink never(nullptr);
  EXPECT_EQ(RunDecoderProgram(&never, arguments, 50), 2);
  std::string overdue = ReadWholeFile(child);
  overdue.erase(overdue.find_last_not_of("\n") + 1);
  // The short limit may strike before the script has written its process id; then there is no
  // child to check.
  if (!overdue.empty()) {
    EXPECT_TRUE(Eventually([&] {
      char s = ProcessState(overdue);
      return s == 0 || s == 'Z';
    }));
  }
  // A program that cannot be started gives the same result as an overrun, 2.
  LStrList missing;
  missing.Add(u"/nonexistent/decoder");
  EXPECT_EQ(RunDecoderProgram(&never, missing, 1000), 2);
}

}  // namespace
