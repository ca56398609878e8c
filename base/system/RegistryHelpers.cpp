/*
 * Answers questions about the system's browser and reaches the volume control and clipboard
 * through functions that other layers register. The default browser is classified by searching its
 * desktop entry for known words, and the Internet Explorer check compares the leading number of a
 * version text. The registered functions sit in atomic pointers, so they can be set on one thread
 * and used on another; without one, the calls report failure.
 */
#include "base/system/RegistryHelpers.h"

#include <atomic>
#include <cstring>

#include "base/text/CharsetConversion.h"
#include "base/text/NumberText.h"
#include "platform/DefaultBrowser.h"

namespace {

std::atomic<LStartProcessFunction> g_startProcess{nullptr};
std::atomic<LClipboardFormatReader> g_clipboardReader{nullptr};

// lowerWord must be in lower case, as only the letters A to Z of the text are folded.
bool ContainsNoCase(const char16_t* text, const char16_t* lowerWord) {
  for (const char16_t* p = text; *p; ++p) {
    const char16_t *a = p, *b = lowerWord;
    while (*a && *b && (*a >= u'A' && *a <= u'Z' ? *a + 32 : *a) == *b) {
      ++a;
      ++b;
    }
    if (!*b) return true;
  }
  return false;
}

// Reads a text value of the machine tree into out (260 characters); empty
// when it cannot be read.
void ReadMachineText(const char* key, const char* name, char* out) {
  if (KeyStoreReadText(kKeyRootLocalMachine, key, name, out, 260, nullptr) != kKeyStoreOk) out[0] = 0;
}

}  // namespace

void SetUninstallEstimatedSize(LKeyRoot root, uint32_t size) {
  (void)KeyStoreWriteNumber(root, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Roduvido", "EstimatedSize",
                            size);
}

int32_t ClassifyBrowserCommand(const char16_t* command) {
  if (!command || !command[0]) return kBrowserNone;
  if (ContainsNoCase(command, u"iexplore")) return kBrowserInternetExplorer;
  // The first match wins, so a command that holds both msedge and chrome counts as Edge.
  if (ContainsNoCase(command, u"microsoftedge") || ContainsNoCase(command, u"microsoft-edge") ||
      ContainsNoCase(command, u"msedge")) {
    return kBrowserEdge;
  }
  if (ContainsNoCase(command, u"firefox")) return kBrowserFirefox;
  // The word chromium needs its own test because it does not contain chrome.
  if (ContainsNoCase(command, u"chrome") || ContainsNoCase(command, u"chromium")) return kBrowserChrome;
  return kBrowserOther;
}

int32_t GetDefaultBrowserKind() {
  char desktopId[260];
  if (!PlatformDefaultBrowser(desktopId, sizeof desktopId)) return kBrowserNone;
  LWideBuf wide(desktopId);
  return ClassifyBrowserCommand(wide.text);
}

bool IsInternetExplorerVersionAtLeast(int32_t major) {
  char version[260];
  ReadMachineText("Software\\Microsoft\\Internet Explorer", "svcVersion", version);
  if (!version[0]) ReadMachineText("Software\\Microsoft\\Internet Explorer", "Version", version);
  if (!version[0]) return false;
  // Only the part before the first dot counts: 11.0.9600 becomes 11, which passes for 11 and fails
  // for 12.
  if (char* dot = std::strchr(version, '.')) *dot = 0;
  return StrToInt64A(version) >= major;
}

void SetStartProcessFunction(LStartProcessFunction function) { g_startProcess.store(function); }

int32_t OpenVolumeControl() {
  // Loaded once, so the pointer tested is the one called even if another thread removes it in
  // between.
  LStartProcessFunction start = g_startProcess.load();
  return start ? start(u"pavucontrol", 1) : 0;
}

void SetClipboardFormatReader(LClipboardFormatReader reader) { g_clipboardReader.store(reader); }

bool ReadClipboardRtf(LStringA* out) {
  LClipboardFormatReader reader = g_clipboardReader.load();
  if (!reader || !reader("Rich Text Format", out)) return false;
  // The length is measured again from the text, and a reader that succeeds without data gives
  // length 0.
  out->length = out->data ? std::strlen(out->data) : 0;
  return true;
}
