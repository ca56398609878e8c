// The lookups of the open project that clips, tracks and sequences ask
// while they only hold handles. The project (built above these objects in
// this library) registers its lookups when it exists; tests register a
// double. Without a registration nothing is found.
#pragma once

#include "project/Handles.h"

class LClip;
class LProject;

class LProjectLookups {
 public:
  virtual ~LProjectLookups() = default;
  // A top-level clip of the project's current state, or a track clip of one
  // of its sequences; null when none has the handle.
  virtual LClip* FindClip(const LProject* project, LHandle handle) = 0;
  // Top-level clips only (the clips track clips place).
  virtual LClip* FindMediaClip(const LProject* project, LHandle handle) = 0;
  // The sequence the project's current state shows (its default sequence
  // when none).
  virtual LClip* GetCurrentSequence(const LProject* project) = 0;
};

// Registers the lookups (null removes them); the caller keeps ownership.
void SetProjectLookups(LProjectLookups* lookups);

// Forwarders; null for a null project, handle 0 or without lookups.
LClip* FindProjectClip(const LProject* project, LHandle handle);
LClip* FindProjectMediaClip(const LProject* project, LHandle handle);
LClip* GetProjectCurrentSequence(const LProject* project);
