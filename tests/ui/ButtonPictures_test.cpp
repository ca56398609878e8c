/*
 * Counts GDI objects around the life of a dialog whose one button is given bitmaps and icons
 * repeatedly. The count is taken before the dialog exists and compared after it is destroyed, so
 * any picture left behind, replaced or current, makes the totals differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "image/still/StillImageFront.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"
#include "platform/DialogTemplate.h"
#include "platform/controls/StandardControls.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/dark/DarkPushButton.h"
#include "ui/window/WindowBase.h"

namespace {

// Every picture a button was given is freed with the dialog, once.
TEST(ButtonPictures, AreFreedOnceWithTheirDialog) {
  dialog_test::EnsureTestControls();
  static const LDialogTableItem items[] = {{kButtonClassName, 2039, u"", WS_CHILD | WS_VISIBLE, 0, 4, 4, 30, 14}};
  LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 60, 30, u"Buttons", 0, items, 1};
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  const int64_t before = PlatformGdiObjectCount();
  // Its address goes to the dialog as the creation parameter, so it must outlive the dialog.
  LWindow window;
  const PlatformWindow dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                                  reinterpret_cast<int64_t>(&window));
  ASSERT_NE(dialog, 0u);
  for (int round = 0; round < 3; ++round) {  // a new picture replaces the old one
    uint8_t* bits = nullptr;
    const PlatformGdiObject bitmap = PlatformCreateDibSection(16, 16, &bits);
    SetButtonBitmap(&window, 2039, bitmap);
    // The test frees its own handle each round, so what remains in the count is what the button
    // side holds.
    PlatformDeleteObject(bitmap);
  }
  // A picture resource of our own: a 16 x 16 PNG.
  ScratchFolder folder;
  LImageBuffer picture;
  picture.Allocate(LImageFormat(kPixelBgra32, 16, 16));
  // The PNG is written and read back to get real file bytes for the resource; the path is widened
  // byte by byte, which suits ASCII names only.
  const std::string png = folder.Native("icon.png");
  ASSERT_TRUE(SaveImageFile(picture, std::u16string(png.begin(), png.end()).c_str()));
  const std::string pngBytes = ReadBytes(png);
  constexpr int32_t kPicture = 61478;
  PlatformAddResource(10, kPicture, std::vector<uint8_t>(pngBytes.begin(), pngBytes.end()));
  window.darkTheme = 0;  // the dark painter's own copy stays with the process
  // The second round replaces an icon already set, so the first one must be freed as well.
  for (int round = 0; round < 2; ++round) SetButtonIcon(&window, 2039, kPicture);
  const PlatformWindow button = PlatformGetDlgItem(dialog, 2039);
  // Without this check the final count would also match if no icon had ever been loaded.
  EXPECT_NE(PlatformSendMessage(button, BM_GETIMAGE, IMAGE_ICON, 0), 0) << "the icon is set";
  PlatformDestroyWindow(dialog);
  EXPECT_EQ(PlatformGdiObjectCount(), before);
}

}  // namespace
