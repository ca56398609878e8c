// The browse field: a panel pairing an edit (id 301) with a "Browse..."
// button (id 300) that fills the edit with a file chosen in the open-file
// dialog, starting in the folder used last ("AddFileBrowseFolder") or, when
// there is none, in the user's Documents.
#pragma once

#include <cstdint>
#include <string>

#include "ui/element/Panel.h"

inline constexpr int32_t kBrowseButtonId = 300;
inline constexpr int32_t kBrowseEditId = 301;
// The notification code of a file chosen.
inline constexpr int32_t kBrowseChosen = 220;

class LBrowseField : public LPanel {
 public:
  using LPanel::LPanel;
  void Init() override;
  void Relayout() override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  int32_t HandleRequest(LElementRequest& request) override;
  // Asks for a file and takes it; overridable so the choice can come from
  // elsewhere (tests).
  virtual bool ChooseFile(std::u16string* path, std::u16string* folder);
  void Browse();
};
