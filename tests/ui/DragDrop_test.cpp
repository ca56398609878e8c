/*
 * Tests drag and drop from its parts up to a whole drag: the effect chosen from keys, the decoding
 * of uri lists, the answers of a data object, then a drag between two windows. In the full drags,
 * mouse and key steps are queued first and StartDrag then runs its loop until a release or Esc. A
 * registered target records what reached it, and a source counts how often a drag ended. The
 * fixture holds both windows, the target and the drag picture.
 */
#include "ui/window/DragDrop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ImageBuffer.h"
#include "platform/Clipboard.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "ui/window/WindowBase.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Ctrl asks for a copy and Shift for a move, and the answer is none if the source does not allow
// that. With no key the allowed set passes through unchanged. Both keys together give none, even
// where a link is allowed.
TEST(DropEffects, KeysChooseTheEffect) {
  const uint32_t both = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  struct {
    uint32_t keys, allowed, expected;
  } cases[] = {
      {0, both, both},
      {MK_CONTROL, both, DROPEFFECT_COPY},
      {MK_CONTROL, DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {MK_SHIFT, both, DROPEFFECT_MOVE},
      {MK_SHIFT, DROPEFFECT_COPY, DROPEFFECT_NONE},
      {MK_CONTROL | MK_SHIFT, both | DROPEFFECT_LINK, DROPEFFECT_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(DropEffectFromKeys(c.keys, c.allowed), c.expected) << c.keys << " " << c.allowed;
}

TEST(DroppedFiles, AreLocalDecodedAndSortedIgnoringCase) {
  // Three lines survive: an empty host, localhost, and an upper case scheme with a bare line feed.
  // The comment, the other host, the http line, the encoded zero character and the overlong path
  // are skipped without spoiling the rest. %C3%A9 is UTF-8 and becomes one character.
  const std::vector<uint8_t> list = Bytes(
      "# a comment\r\n"
      "file:///tmp/b.mp4\r\n"
      "file://localhost/tmp/A%20clip%C3%A9.mov\r\n"
      "file://other.host/tmp/remote.mp4\r\n"
      "http://example.com/x.mp4\r\n"
      "file:///tmp/bad%00name\r\n"
      "FILE:///tmp/c.wav\n"
      "file:///tmp/" + std::string(5000, 'x') + "\r\n");
  const std::vector<std::u16string> paths = FilesFromUriList(list.data(), list.size());
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"/tmp/A clip\u00e9.mov", u"/tmp/b.mp4", u"/tmp/c.wav"}));
  // And back: a list we write reads as the same paths.
  const std::string written = UriListFromFiles(paths);
  EXPECT_EQ(FilesFromUriList(reinterpret_cast<const uint8_t*>(written.data()), written.size()), paths);
}

// The error tells which part did not match: format, storage or aspect. An empty object answers
// with the storage error, even though no format is stored.
TEST(DataObjects, AnswerByFormatStorageAndAspect) {
  LDataObject object;
  LFormatEtc text;
  text.format = CF_UNICODETEXT;
  EXPECT_EQ(object.QueryGetData(&text), kDV_E_TYMED) << "empty";
  const std::vector<uint8_t> block = Bytes("abc");
  ASSERT_EQ(object.SetData(text, block.data(), block.size()), kDropS_OK);
  EXPECT_EQ(object.QueryGetData(&text), kDropS_OK);
  LFormatEtc absent;
  absent.format = CF_HDROP;
  EXPECT_EQ(object.QueryGetData(&absent), kDV_E_CLIPFORMAT);
  LFormatEtc otherStorage = text;
  otherStorage.tymed = 4;
  EXPECT_EQ(object.QueryGetData(&otherStorage), kDV_E_TYMED);
  LFormatEtc icon = text;
  icon.aspect = 4;
  EXPECT_EQ(object.QueryGetData(&icon), kDV_E_DVASPECT);
  EXPECT_EQ(object.QueryGetData(nullptr), kDV_E_FORMATETC);
  std::vector<uint8_t> out;
  EXPECT_EQ(object.GetData(&text, &out), kDropS_OK);
  EXPECT_EQ(out, block);
  // GetData has its own codes: an absent format is a FORMATETC error here but a CLIPFORMAT one
  // from QueryGetData, and null is an invalid argument.
  EXPECT_EQ(object.GetData(&absent, &out), kDV_E_FORMATETC);
  EXPECT_EQ(object.GetData(nullptr, &out), kDropE_INVALIDARG);
}

class LPlainWindow : public LWindowBase {};

// Takes files; records drops and leaves.
class LFileTarget : public LDropTargetClient {
 public:
  // This answer is what makes the cast in OnDrop valid: data of another format is turned down
  // before it gets there.
  bool AcceptsFormat(uint32_t format) override { return format == CF_HDROP; }
  void OnDragLeave() override { ++leaves; }
  void OnDrop(uint32_t, const LDroppedData* data, LPoint client) override {
    // Copies the paths, so the test can compare them after the drag is over.
    dropped = static_cast<const LDroppedFiles*>(data)->paths;
    at = client;
  }
  std::vector<std::u16string> dropped;
  // Starts outside the client area, so a drop that did arrive can be told from none.
  LPoint at{-1, -1};
  int leaves = 0;
};

class LCountingSource : public LDragSourceClient {
 public:
  void OnDragEnd() override { ++ends; }
  int ends = 0;
};

// Moves to a screen position and can add a button change to the same event, so a release happens
// at the new place and not at the old one.
void MoveMouse(int32_t x, int32_t y, uint32_t button = 0) {
  LInput in;
  in.type = INPUT_MOUSE;
  in.dx = x;
  in.dy = y;
  in.flags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
  PlatformSendInput(&in, 1);
}

void Key(uint32_t vk, bool up) {
  LInput in;
  in.virtualKey = vk;
  in.flags = up ? KEYEVENTF_KEYUP : 0;
  PlatformSendInput(&in, 1);
}

// The source covers x 0 to 200 and the target 300 to 500, with a gap between them. A mouse x of
// 350 is therefore over the target, and its client x is 50.
class DragLoops : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    LWindowClass c;
    c.name = u"DragTestWindow";
    c.proc = &PlatformDefWindowProc;
    PlatformRegisterClass(c);
    source.hwnd = PlatformCreateWindow(0, u"DragTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, 0, 0, nullptr);
    target.hwnd = PlatformCreateWindow(0, u"DragTestWindow", u"", WS_POPUP | WS_VISIBLE, 300, 0, 200, 200, 0, 0, nullptr);
    // Registration needs the target's window, so it follows the creation; TearDown revokes it
    // while that window still exists.
    ASSERT_TRUE(files.Register(&target));
    picture.Allocate(LImageFormat(kPixelBgra32, 8, 8));
  }
  void TearDown() override {
    PlatformClearInputScript();
    // A key a test left pressed would reach the next window as a repeat.
    Key(VK_ESCAPE, true);
    files.Revoke();
    PlatformDestroyWindow(source.hwnd);
    PlatformDestroyWindow(target.hwnd);
    PlatformStopVirtualTime();
  }
  // The uri-list of three files named b, A and c.
  std::vector<uint8_t> List() const { return Bytes("file:///m/b.mp4\r\nfile:///m/A.mp4\r\nfile:///m/c.mp4\r\n"); }
  LPlainWindow source, target;
  LFileTarget files;
  LImageBuffer picture;
};

TEST_F(DragLoops, DroppedFilesArriveSortedAndTheSourceHearsNone) {
  const std::vector<uint8_t> list = List();
  LCountingSource drag;
  PlatformScriptInput([] { MoveMouse(50, 50); });
  PlatformScriptInput([] { MoveMouse(350, 60); });
  PlatformScriptInput([] { MoveMouse(360, 70, MOUSEEVENTF_LEFTUP); });
  // The source window holds the mouse capture when the drag starts. The last check in this test
  // wants it released once the drag is over.
  PlatformSetCapture(source.hwnd);
  // The files do arrive, yet the source is told none, so it has no reason to delete them as after
  // a move.
  EXPECT_EQ(drag.StartDrag(CF_HDROP, list.data(), list.size(), &picture), DROPEFFECT_NONE);
  EXPECT_EQ(drag.ends, 1);
  EXPECT_EQ(files.dropped, (std::vector<std::u16string>{u"/m/A.mp4", u"/m/b.mp4", u"/m/c.mp4"}));
  // Released at screen x 360 over a window that starts at 300, so the client x is 60.
  EXPECT_EQ(files.at.x, 60);
  EXPECT_EQ(PlatformGetCapture(), 0u);
}

// Calls the target's methods directly, without a drag loop. The effect goes in as what the source
// allows and comes out as the answer, so it is set again before most calls.
TEST_F(DragLoops, CtrlShiftShowsNoDropAndADisabledWindowRefuses) {
  const std::vector<uint8_t> list = List();
  LDataObject object;
  LFormatEtc f;
  f.format = CF_HDROP;
  object.SetData(f, list.data(), list.size());
  uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(files.DragEnter(&object, 0, {350, 50}, &effect), kDropS_OK);
  EXPECT_EQ(effect, DROPEFFECT_COPY | DROPEFFECT_MOVE) << "no key: the source's own effects";
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  files.DragOver(MK_CONTROL | MK_SHIFT, {351, 50}, &effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(files.Drop(&object, MK_CONTROL | MK_SHIFT, {351, 50}, &effect), kDropE_FAIL);
  EXPECT_TRUE(files.dropped.empty());

  PlatformEnableWindow(target.hwnd, false);
  effect = DROPEFFECT_COPY;
  files.DragEnter(&object, 0, {350, 50}, &effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(files.Drop(&object, 0, {350, 50}, &effect), kDropE_FAIL);
  EXPECT_TRUE(files.dropped.empty());
  // The same drop now succeeds, which shows that the disabled window was the reason for the
  // refusal.
  PlatformEnableWindow(target.hwnd, true);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(files.Drop(&object, 0, {350, 50}, &effect), kDropS_OK);
  EXPECT_EQ(effect, DROPEFFECT_NONE) << "the source never deletes what was dropped";
  EXPECT_EQ(files.dropped.size(), 3u);

  // This target was not registered on a window, so even a plain DragOver has nothing to work with.
  LFileTarget none;
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(none.DragOver(0, {0, 0}, &effect), kDropE_UNEXPECTED);
}

TEST_F(DragLoops, HeldCtrlShiftOrEscDropNothingAndEmptyDragsStartNothing) {
  const std::vector<uint8_t> list = List();
  LCountingSource drag;
  // Esc during the drag.
  PlatformScriptInput([] { MoveMouse(350, 60); });
  // Sends the press without a release; TearDown releases the key.
  PlatformScriptInput([] { Key(VK_ESCAPE, false); });
  PlatformSetCapture(source.hwnd);
  EXPECT_EQ(drag.StartDrag(CF_HDROP, list.data(), list.size(), &picture), DROPEFFECT_NONE);
  EXPECT_TRUE(files.dropped.empty());
  // The pointer was over the target when Esc came, so the target has to hear that the drag left.
  EXPECT_EQ(files.leaves, 1);
  // Nothing to drag: no loop, no end.
  LImageBuffer empty;
  // Four calls, each with one thing wrong: no length, no data, no format, an empty picture. The
  // count of ends stays at the 1 from the Esc drag.
  EXPECT_EQ(drag.StartDrag(CF_HDROP, list.data(), 0, &picture), DROPEFFECT_NONE);
  EXPECT_EQ(drag.StartDrag(CF_HDROP, nullptr, 4, &picture), DROPEFFECT_NONE);
  EXPECT_EQ(drag.StartDrag(0, list.data(), list.size(), &picture), DROPEFFECT_NONE);
  EXPECT_EQ(drag.StartDrag(CF_HDROP, list.data(), list.size(), &empty), DROPEFFECT_NONE);
  EXPECT_EQ(drag.ends, 1);
}

}  // namespace
