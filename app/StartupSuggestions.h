// The one suggestion shown after start-up: over successive starts the
// shortcut tips, then the video tutorials, then the community on Facebook,
// each once per user (and only where its A/B switch is on).
#pragma once

class LAppCommandHost;

// Offers the next suggestion whose turn has not come yet (values
// "SubscribedUsersSuggestShortcut", "...Tutorial" and "...JoinFacebook" of
// section "Software", true until written "0"). A kind takes its turn even
// when its switch is off. The program run skips this on scheduled starts.
void ShowStartupSuggestion(LAppCommandHost* host);
