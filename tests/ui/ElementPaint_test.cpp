// Text, button, image, fill and line elements: requests, clicks and what
// they paint into an image.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "ElementDoubles.h"
#include "ScratchFolder.h"
#include "frame/ImageBuffer.h"
#include "ui/element/ButtonElement.h"
#include "ui/element/FillElements.h"
#include "ui/element/ImageElement.h"

namespace {

using namespace element_test;

// A BGRA picture of one colour.
void MakeImage(LImageBuffer* image, int32_t w, int32_t h, uint32_t bgra) {
  // ASSERT_TRUE returns without a value on failure, so a helper that uses it has to return void;
  // the image comes back through the pointer.
  ASSERT_TRUE(image->Create(w, h, kPixelBgra32));
  for (int32_t y = 0; y < h; ++y) {
    // Rows are found through the stride, which may be larger than four bytes times the width.
    auto* row = reinterpret_cast<uint32_t*>(image->GetBits() + image->stride0 * y);
    for (int32_t x = 0; x < w; ++x) row[x] = bgra;
  }
}

uint32_t PixelAt(LImageBuffer& image, int32_t x, int32_t y) {
  // The bytes blue, green, red, alpha read as one little-endian number 0xAARRGGBB. The mask drops
  // alpha, so the tests compare plain 0xRRGGBB values.
  return reinterpret_cast<uint32_t*>(image.GetBits() + image.stride0 * y)[x] & 0xFFFFFF;
}

// Paints the host over a black canvas of w x h.
void Render(LElementHost& host, LImageBuffer* canvas, int32_t w, int32_t h) {
  MakeImage(canvas, w, h, 0xFF000000);
  LImageDrawContext context(*canvas);
  ASSERT_TRUE(context.Bound());
  context.paintRect = {0, 0, w, h};
  // The host's own background is made black like the canvas, so a pixel no element painted reads
  // as 0. Render overwrites the host's background and rectangle on each call.
  host.background = 0;
  host.rect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
  host.Paint(context);
}

TEST(TextElement, TheSameCaptionAgainDoesNotRepaint) {
  LTestHost host;
  auto* text = static_cast<LTextElement*>(host.AddChild(new LTextElement(&host, 3, {0, 0, 80, 20})));
  // Set back after the child is added, so that only repaints caused by the captions are counted.
  host.invalidations = 0;
  EXPECT_EQ(host.RequestChild(3, kReqSetCaption, reinterpret_cast<uint64_t>(u"Name"), 0), 1);
  EXPECT_EQ(host.RequestChild(3, kReqSetCaption, reinterpret_cast<uint64_t>(u"Name"), 0), 1);
  EXPECT_EQ(host.invalidations, 1);
  EXPECT_EQ(std::u16string(text->caption), u"Name");
}

TEST(TextElement, FontsInPixelsAreTakenAndOthersIgnored) {
  LTestHost host;
  auto* text = static_cast<LTextElement*>(host.AddChild(new LTextElement(&host, 3, {0, 0, 80, 20})));
  EXPECT_EQ(text->font.size, 13);  // one line of the host
  LFontSpec points;
  points.size = 30;
  points.sizeUnit = kFontUnitPoint;
  // A size in points is accepted with 1 but changes nothing: the text keeps its 13 pixels until a
  // font measured in pixels arrives.
  EXPECT_EQ(text->SetFont(points), 1);
  EXPECT_EQ(text->font.size, 13);
  LFontSpec pixels;
  pixels.size = 22;
  pixels.sizeUnit = kFontUnitPixel;
  text->SetFont(pixels);
  EXPECT_EQ(text->font.size, 22);
  // The size field must match the font structure. With 8 the request gets status 4.
  LElementRequest wrongSize{kReqSetFont, reinterpret_cast<uint64_t>(&pixels), 8, 2};
  text->HandleRequest(wrongSize);
  EXPECT_EQ(wrongSize.status, 4);
}

// Leaving the element drops the press, so a release back inside is no click. After that, the plain
// click gives one notification and the double-click message with its release gives the second.
TEST(TextElement, PressDragOutAndReleaseNotifiesNothingAndADoubleClickTwice) {
  LTestHost host;
  host.AddChild(new LTextElement(&host, 3, {0, 0, 80, 20}));
  host.Point(kEvLeftDown, 5, 5);
  host.Point(kEvPointerMove, 5, 5);
  host.Point(kEvPointerMove, 150, 150);  // out: the element is left
  host.Point(kEvLeftUp, 5, 5);
  EXPECT_TRUE(host.notifications.empty());
  host.Point(kEvLeftDown, 5, 5);
  host.Point(kEvLeftUp, 5, 5);
  host.Point(kEvLeftDouble, 5, 5);
  host.Point(kEvLeftUp, 5, 5);
  EXPECT_EQ(host.notifications, (std::vector<std::string>{"3:0", "3:0"}));
}

TEST(TextElement, ADisabledElementCannotTakeTheFocus) {
  LTestHost host;
  host.AddChild(new LTextElement(&host, 3, {0, 0, 80, 20}));
  host.EnableChild(3, false);
  // Starts as 1, so the 0 checked below must have come from the element.
  uint8_t can = 1;
  host.RequestChild(3, kReqCanTakeFocus, reinterpret_cast<uint64_t>(&can), 1);
  EXPECT_EQ(can, 0);
}

TEST(ButtonElement, ADisabledCheckedButtonPaintsTheDisabledLookAtHalfOpacity) {
  LTestHost host;
  LButtonElement* button = CreateButtonElement(&host, 5, {0, 0, 40, 20}, u"");
  ASSERT_NE(button, nullptr);
  LImageBuffer white;
  MakeImage(&white, 8, 8, 0xFFFFFFFF);
  button->SetImages(white, nullptr);
  // The button is checked first and disabled second, and the disabled look has to win over the
  // checked one.
  host.SendFlagToChild(5, 0x1A0008B1, true);
  host.EnableChild(5, false);
  LImageBuffer canvas;
  Render(host, &canvas, 40, 20);
  EXPECT_EQ(PixelAt(canvas, 3, 10), 0x404040u);
  // The image: fitted into 32 x 16, so 16 x 16 centred at (12, 2).
  const uint32_t image = PixelAt(canvas, 20, 10);
  // White at half opacity over the 0x40 face gives (64 + 255) / 2 = 159. The tolerance of 3 allows
  // for rounding in the blend.
  EXPECT_NEAR(static_cast<int>(image & 0xFF), (0x40 + 0xFF) / 2, 3);
  // Column 10 lies left of the image, which starts at 12, so it shows the bare face and proves
  // that the image was not stretched over the button.
  EXPECT_EQ(PixelAt(canvas, 10, 10), 0x404040u);
  host.EnableChild(5, true);
  host.SendFlagToChild(5, 0x1A0008B1, false);
  Render(host, &canvas, 40, 20);
  EXPECT_EQ(PixelAt(canvas, 3, 10), 0x646464u);
  EXPECT_EQ(PixelAt(canvas, 20, 10), 0xFFFFFFu);
}

TEST(ButtonElement, TheFocusCueShowsOnlyOnceKeyboardNavigationTurnedItOn) {
  LTestHost host;
  LButtonElement* button = CreateButtonElement(&host, 5, {0, 0, 40, 20}, u"");
  host.SetFocus(button->handle, true);
  LImageBuffer canvas;
  Render(host, &canvas, 40, 20);
  const uint32_t before = PixelAt(canvas, 1, 10);
  // The focus does not change between the two paints, so a white edge in the second can only come
  // from this flag.
  host.showFocusCues = true;
  Render(host, &canvas, 40, 20);
  bool white = false;
  // One white pixel anywhere in column 1 is enough, so the test does not depend on the exact
  // pattern or height of the cue.
  for (int32_t y = 0; y < 20; ++y) white = white || PixelAt(canvas, 1, y) == 0xFFFFFFu;
  EXPECT_NE(before, 0xFFFFFFu);
  EXPECT_TRUE(white);
}

TEST(ImageElement, ASmallImageIsFittedAndCentred) {
  LTestHost host;
  auto* element = static_cast<LImageElement*>(host.AddChild(new LImageElement(&host, 6, {0, 0, 100, 50})));
  LImageBuffer red;
  MakeImage(&red, 10, 10, 0xFFFF0000);
  LElementRequest set{0x12000E29, reinterpret_cast<uint64_t>(&red), sizeof red, 2};
  EXPECT_EQ(element->HandleRequest(set), 1);
  LFloatRect size;
  LElementRequest get{0x10000E2A, reinterpret_cast<uint64_t>(&size), 16, 2};
  element->HandleRequest(get);
  // The size request reports the picture's own 10 pixels, not the size it is painted at.
  EXPECT_EQ(size.right, 10);
  LImageBuffer canvas;
  Render(host, &canvas, 100, 50);
  // The 10 x 10 picture grows to the height of 50 and keeps its shape, so it is 50 wide and starts
  // at (100 - 50) / 2 = 25. The samples lie about two pixels inside and outside the edges at 25
  // and 75.
  EXPECT_EQ(PixelAt(canvas, 23, 25), 0u);
  EXPECT_EQ(PixelAt(canvas, 27, 25), 0xFF0000u);
  EXPECT_EQ(PixelAt(canvas, 72, 25), 0xFF0000u);
  EXPECT_EQ(PixelAt(canvas, 77, 25), 0u);
}

// Opening a FIFO for reading waits until someone writes to it, and /dev/zero has no end. The kind
// of file must therefore be known before it is opened, or loading could hang.
TEST(ImageElement, AFifoOrAMissingFileIsNeverOpenedAsAPicture) {
  ScratchFolder folder;
  const std::string fifo = folder.Native("picture.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Widening byte by byte is right only for ASCII paths, which the scratch folder has to provide.
  std::u16string wide(fifo.begin(), fifo.end());
  EXPECT_FALSE(IsRegularImageFile(wide.c_str()));
  EXPECT_FALSE(IsRegularImageFile(u"/dev/zero"));
  EXPECT_FALSE(IsRegularImageFile(u"/no/such/picture.png"));
  LTestHost host;
  auto* element = static_cast<LImageElement*>(host.AddChild(new LImageElement(&host, 6, {0, 0, 100, 50})));
  EXPECT_FALSE(element->LoadFromFile(wide.c_str()));
  EXPECT_FALSE(IsUsableImage(element->image));
}

TEST(FillElements, AFillPaintsItsColourAndALineItsCentre) {
  LTestHost host;
  auto* fill = host.AddChild(new LColorFillElement(&host, 1, {0, 0, 20, 10}));
  fill->background = 0x2050A0;
  auto* line = static_cast<LLineElement*>(host.AddChild(new LLineElement(&host, 2, {0, 10, 20, 20})));
  const uint32_t green = 0x00FF00;
  host.RequestChild(2, 0x16000102, reinterpret_cast<uint64_t>(&green), 0);
  EXPECT_EQ(line->lineColour, green);
  LImageBuffer canvas;
  Render(host, &canvas, 20, 20);
  EXPECT_EQ(PixelAt(canvas, 5, 5), 0xA05020u);  // BGRA of COLORREF 0x2050A0
  bool found = false;
  // The element covers rows 10 to 20, so its centre is at 15. A line on that pixel edge can be
  // spread over neighbouring rows, so any of the rows 13 to 16 with more than half green counts.
  for (int32_t y = 13; y <= 16; ++y) found = found || (PixelAt(canvas, 10, y) & 0xFF00) > 0x8000;
  EXPECT_TRUE(found);
}

}  // namespace
