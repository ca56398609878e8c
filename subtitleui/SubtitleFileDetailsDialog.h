// "Subtitle File Details": the title and the author an SSA file carries,
// asked for before the file is written.
#pragma once

#include <string>

#include "platform/Window.h"

inline constexpr int32_t kDetailsTitleField = 103;
inline constexpr int32_t kDetailsAuthorField = 105;

// OK's check: both texts trimmed of spaces at either end (cut at 259
// characters); null when both are left, else the refusal for the first
// empty one ("You must enter a title." or "You must enter an author.").
const char16_t* CheckSubtitleFileDetails(std::u16string* title, std::u16string* author);

// Runs the dialog over the owner with the texts as proposals; true with the
// accepted texts after OK, false (texts unchanged) after Cancel.
bool ShowSubtitleFileDetailsDialog(PlatformWindow owner, std::u16string* title, std::u16string* author);
