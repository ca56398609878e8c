// The edit element and another program over the X11 CLIPBOARD selection:
// Ctrl+C is read back by "xclip -o", and text given to "xclip -i" with a
// character outside the BMP pastes with Ctrl+V. A form of the new elements
// is also painted offscreen (kept as a PNG when RODUVIDO_FORM_PNG names a
// file) and checked for its text, selection and caret.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ElementDoubles.h"
#include "Eventually.h"
#include "ScratchFolder.h"
#include "Xvfb.h"
#include "frame/ImageBuffer.h"
#include "platform/Clipboard.h"
#include "platform/ClipboardInternal.h"
#include "platform/X11Display.h"
#include "ui/element/ButtonElement.h"
#include "ui/element/EditElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/LabelElement.h"
#include "ui/element/ScrollView.h"
#include "ui/element/SpinFrame.h"

namespace {

using namespace element_test;

// One server and one display connection serve the whole suite, while the folder, host and edit are
// made anew for each test.
class X11EditClipboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new xvfb_test::LXvfb;
    // Leaves opened_ false when the server does not start, and SetUp then skips the tests.
    if (!server_->Start()) return;
    setenv("DISPLAY", server_->Name().c_str(), 1);
    opened_ = PlatformOpenX11Display(nullptr);
    ClipboardX11SetAnswerTime(30000);
  }
  static void TearDownTestSuite() {
    // The clipboard is reset while the display is still open, and the server goes last, after the
    // connection to it is closed.
    PlatformResetClipboard();
    if (opened_) PlatformCloseX11Display();
    delete server_;
    server_ = nullptr;
    unsetenv("DISPLAY");
  }
  void SetUp() override {
    if (!opened_) GTEST_SKIP() << "no Xvfb";
    LElementEvent resize{kEvHostResized, 400, 300, 2};
    host.HandleEvent(resize);
    // The edit is looked at through a plain pointer; it hangs in the host's tree.
    edit = AddChildElement<LEditElement>(&host, 7, {0, 0, 300, 24});
    ASSERT_NE(edit, nullptr);
  }
  int32_t Key(uint32_t key) {
    LElementEvent event{kEvKeyDown, key, 0, 2};
    return edit->HandleEvent(event);
  }
  // Sends xclip's output to a file in the scratch folder and reads it back. The marker text
  // returned on failure matches no expected clipboard content, so the comparison fails visibly.
  std::string XclipOut() {
    const std::string path = folder.Native("out");
    if (xvfb_test::WaitTool(xvfb_test::SpawnTool({"xclip", "-selection", "clipboard", "-o"}, path)) != 0)
      return "<failed>";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static inline xvfb_test::LXvfb* server_ = nullptr;
  static inline bool opened_ = false;
  ScratchFolder folder;
  LTestHost host;
  LEditElement* edit = nullptr;
};

TEST_F(X11EditClipboard, CtrlCIsReadBackByAnotherProgram) {
  edit->SetText(u"copy me please");
  edit->SetCaret(0, false, false);
  // The first call puts the caret at 0, and this one extends the selection to 7, which covers
  // "copy me".
  edit->SetCaret(7, true, false);
  // The low part 0x43 is the letter C and the 0x20000 above it carries Ctrl.
  Key(0x20043);
  EXPECT_EQ(XclipOut(), "copy me");
}

TEST_F(X11EditClipboard, TextOutsideTheBmpFromAnotherProgramPastes) {
  const std::string path = folder.Native("in");
  // The four escaped bytes are U+1F600 in UTF-8; the edit holds it as a surrogate pair.
  std::ofstream(path, std::ios::binary) << "a \xf0\x9f\x98\x80 b";
  ASSERT_EQ(xvfb_test::WaitTool(xvfb_test::SpawnTool({"xclip", "-selection", "clipboard", "-i", path}, "", -1, true)),
            0);
  // xclip may still be taking the selection as its first process ends.
  ASSERT_TRUE(Eventually([&] {
    // Ctrl+A before Ctrl+V makes a retry replace what an earlier attempt pasted, rather than add
    // to it.
    Key(0x20041);
    Key(0x20056);
    return edit->text == u"a \U0001F600 b";
  }));
  // The caret counts UTF-16 units: a, space, two surrogates, space and b make 6.
  EXPECT_EQ(edit->caret, 6u);
}

// A BGRA canvas painted with the host's tree.
void Render(LElementHost& host, LImageBuffer* canvas, int32_t w, int32_t h) {
  ASSERT_TRUE(canvas->Create(w, h, kPixelBgra32));
  // Clears by stride, not by width, so any padding at the end of the rows is covered too.
  std::memset(canvas->GetBits(), 0, static_cast<size_t>(canvas->stride0) * h);
  LImageDrawContext context(*canvas);
  ASSERT_TRUE(context.Bound());
  context.paintRect = {0, 0, w, h};
  host.background = 0x4B4B4B;
  host.rect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
  context.FillRectangle(0x4B4B4B, 0, 0, static_cast<float>(w), static_cast<float>(h));
  host.Paint(context);
}

TEST(ElementForm, PaintsLabelsEditsSpinsAndAScrollView) {
  LTestHost host(7);
  LElementEvent resize{kEvHostResized, 420, 220, 2};
  host.HandleEvent(resize);
  LLabelElement* label = CreateLabelElement(&host, 1, {10, 10, 200, 30});
  // The caption travels as an address inside an integer, so the string has to stay alive through
  // the call; the request itself is a temporary that lasts until the statement ends.
  label->HandleRequest(*std::make_unique<LElementRequest>(
      LElementRequest{kReqSetCaption, reinterpret_cast<uint64_t>(u"File name"), 0, 2}));
  auto* edit = AddChildElement<LEditElement>(&host, 2, {10, 34, 260, 58});
  edit->SetText(u"holiday video.mp4");
  edit->SetCaret(0, false, false);
  // Selects the first seven characters, "holiday", which gives the highlight that is counted
  // below.
  edit->SetCaret(7, true, true);
  auto* spin = AddChildElement<LNumberSpin>(&host, 3, {10, 70, 110, 94});
  spin->LayoutChildren();
  spin->SetFractionRange();
  CreateButtonElement(&host, 4, {280, 34, 400, 58}, u"Browse...");
  auto* view = AddChildElement<LScrollView>(&host, 10, {130, 70, 400, 200});
  // Eight rows 24 apart end at 7 * 24 + 22 = 190, more than the view's height of 130, so a
  // vertical bar is needed.
  for (int32_t row = 0; row < 8; ++row) {
    LLabelElement* line = CreateLabelElement(view, 20 + row, {4, row * 24.0f, 240, row * 24.0f + 22});
    const std::u16string text = u"Row " + std::u16string(1, static_cast<char16_t>(u'1' + row));
    line->HandleRequest(*std::make_unique<LElementRequest>(
        LElementRequest{kReqSetCaption, reinterpret_cast<uint64_t>(text.c_str()), 0, 2}));
  }
  view->UpdateScrollBars();
  LImageBuffer canvas;
  Render(host, &canvas, 420, 220);
  auto pixel = [&](int32_t x, int32_t y) {
    // The stride is in bytes, so the row is found before the cast to 32-bit pixels; the mask drops
    // the top byte.
    return reinterpret_cast<uint32_t*>(canvas.GetBits() + canvas.stride0 * y)[x] & 0xFFFFFF;
  };
  int32_t selection = 0, light = 0;
  for (int32_t y = 34; y < 58; ++y) {
    for (int32_t x = 10; x < 260; ++x) {
      const uint32_t p = pixel(x, y);
      // The two constants are the same colour with its bytes in either order, so the count does
      // not depend on the channel order.
      selection += p == 0xFF901E || p == 0x1E90FF;
      // Both the low and the middle byte must be above 0xC0. The highlight's middle byte is 0x90,
      // so its pixels are not taken for text.
      light += ((p & 0xFF) > 0xC0) && (((p >> 8) & 0xFF) > 0xC0);
    }
  }
  EXPECT_GT(selection, 100) << "the selection is highlighted";
  EXPECT_GT(light, 30) << "the text is drawn";
  EXPECT_TRUE(view->verticalBarNeeded);
  if (const char* path = std::getenv("RODUVIDO_FORM_PNG")) {
    // Cairo draws on the canvas's own memory and copies nothing, so the surface is destroyed while
    // the canvas still exists.
    cairo_surface_t* s = cairo_image_surface_create_for_data(canvas.GetBits(), CAIRO_FORMAT_ARGB32, 420, 220,
                                                             static_cast<int>(canvas.stride0));
    cairo_surface_write_to_png(s, path);
    cairo_surface_destroy(s);
  }
  host.Close();
}

}  // namespace
