/*
 * Pairs an edit with a button and runs the choice of a file. A notification from the button leads
 * to Browse, which finds a start folder, asks ChooseFile, puts the path into the edit, saves the
 * folder and then tells the parent. Requests from outside are passed to the child concerned under
 * that child's own code.
 */
#include "ui/element/BrowseField.h"

#include <vector>

#include "platform/UserDirs.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"
#include "ui/element/ButtonElement.h"
#include "ui/element/EditElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/window/FileDialog.h"
#include "ui/window/WindowBase.h"

void LBrowseField::Init() {
  CreateButtonElement(this, kBrowseButtonId, LFloatRect{}, u"Browse...");
  AddChildElement<LEditElement>(this, kBrowseEditId);
  Relayout();
}

void LBrowseField::Relayout() {
  const float g = static_cast<float>(CharsToPixelsX(2.0f)), b = static_cast<float>(CharsToPixelsX(18.0f));
  const float width = Width(), height = Height();
  // With b = 126 and g = 14, a field 300 wide gives the edit 0 to 160 and the button 174 to 300.
  // At 140 or less the button takes the whole field and the edit is not moved, so it keeps its
  // last rectangle.
  if (width > b + g) {
    MoveChild(kBrowseEditId, {0, 0, width - b - g, height});
    MoveChild(kBrowseButtonId, {width - b, 0, width, height});
  } else {
    MoveChild(kBrowseButtonId, {0, 0, width, height});
  }
}

void LBrowseField::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  if (childId == kBrowseButtonId) {
    Browse();
    return;
  }
  if (parent) parent->OnNotify(childId, code, sender);
}

bool LBrowseField::ChooseFile(std::u16string* path, std::u16string* folder) {
  LWindow* window = FindHostWindow(this);
  std::vector<std::u16string> paths;
  const std::vector<LFileFilterSpec> filters{{u"All Files", u"*.*"}};
  if (!ShowOpenFileDialog(window ? window->hwnd : 0, &paths, u"Add Files...", folder, filters, nullptr, nullptr,
                          false) ||
      paths.empty())
    return false;
  *path = paths.front();
  return true;
}

void LBrowseField::Browse() {
  char16_t start[260] = {};
  // Without a folder used last the dialog starts in the user's Documents.
  if (!ReadSettingString(u"Settings", u"AddFileBrowseFolder", u"", start) || !start[0])
    PlatformGetUserDir("DOCUMENTS", start, 260);
  // Passed to ChooseFile as the start folder; whatever it holds afterwards is what gets saved.
  std::u16string folder = start;
  std::u16string path;
  if (!ChooseFile(&path, &folder)) return;
  LStringW value;
  value.Assign(path.c_str());
  RequestChild(kBrowseEditId, kReqSetLongText, reinterpret_cast<uint64_t>(&value), sizeof value);
  // The limit matches the start buffer above, terminator included: 259 characters is the longest
  // folder saved, and a longer one leaves the old setting in place.
  if (folder.size() < 260) WriteSettingString(u"Settings", u"AddFileBrowseFolder", folder.c_str());
  // Sent last, so a parent that asks for the text in its handler gets the new path.
  if (parent) parent->OnNotify(id, kBrowseChosen, this);
}

int32_t LBrowseField::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x08000B09: {
      char16_t text[260] = {};
      // Fetched into a local first, so a request without an answer place is still answered with 1.
      RequestChild(kBrowseEditId, kReqGetDescription, reinterpret_cast<uint64_t>(text), sizeof text);
      if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), text);
      return 1;
    }
    case 0x0A000B0E:
      return RequestChild(kBrowseButtonId, kReqSetCaption, request.value, request.size);
    case 0x0A000B0F:
      return RequestChild(kBrowseEditId, 0x0A000404, request.value, request.size);
    case 0x0A000B10: {
      LStringW value;
      value.Assign(reinterpret_cast<const char16_t*>(request.value));
      return RequestChild(kBrowseEditId, kReqSetLongText, reinterpret_cast<uint64_t>(&value), sizeof value);
    }
    default:
      return LPanel::HandleRequest(request);
  }
}
