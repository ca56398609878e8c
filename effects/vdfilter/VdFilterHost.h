// LVdFilterHost: the one process-wide host of filter plug-in modules. It
// loads the modules the user added (each recorded with the SHA-256 of its
// file and checked against it before every load, always from a private
// copy), hands them the callback table, keeps the filters they register with
// their ids, enumerates them for the effect catalogue, describes a filter
// as the text an effect keeps, and reads and writes the module list of
// "filters64.dat". A project's text never names code to load: a node finds
// its filter only among the modules the user added.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effects/vdfilter/VdFilterApi.h"
#include "platform/PluginLibrary.h"

// One loaded module.
struct LVdModule {
  std::string path;  // the user's module file (UTF-8); copies keep the original's path
  VdFilterModule record = {};
  LPluginCopy copy;        // the private copy the library was loaded from
  bool temporary = false;  // a copy of its own for one node or test
  bool failed = true;      // cleared once initialised and accepted
};

// One registered filter.
struct LVdFilterDef {
  int32_t id = -1;
  VdFilterDefinition definition = {};  // the module's record; module = the FilterModule of addFilter
  VdFilterDefinition* original = nullptr;
  char16_t name[260] = {};
  char16_t maker[260] = {};
  bool deshaker = false;
};

// A module the user added: its path and the digest its file must have.
struct LVdModuleGrant {
  std::string path;
  uint8_t sha256[32] = {};
};

class LVdFilterHost {
 public:
  static LVdFilterHost& Instance();

  // The host lock: filter start, run and end calls of all nodes, node
  // set-up and tear-down, the module list read and every look at the
  // lists (nodes on other threads load and unload their copies) are
  // serialised by it. It is recursive: filter calls made under it may
  // register filters.
  std::recursive_mutex& Lock() { return lock_; }

  // Records the file as added by the user (its SHA-256 taken now) and loads
  // it. False when it cannot be read or does not load (the grant is then
  // withdrawn).
  bool AddUserModule(const char* path);
  // Loads a module the user added; true at once when it is loaded already.
  // A path without a grant, a file whose digest changed, a library without
  // the entry points, a failed init, incompatible versions or a blocked
  // filter give false, and nothing stays loaded.
  bool LoadModule(const char* path);
  // Loads a private copy of a granted module for one node; null on failure.
  LVdModule* LoadTemporaryCopy(const char* path);
  // Removes the module from the list, deinitialises and unloads it and
  // deletes its copy.
  void UnloadModule(LVdModule* module);
  // For a filter of a temporary copy: unloads that copy. True when it did.
  bool UnloadTempModuleOfFilter(int32_t id);

  // The first filter of the module (a temporary copy for nodes) whose name,
  // desc and maker equal the texts; null when none.
  LVdFilterDef* FindFilterInModule(const LVdModule* module, const char* name, const char* desc,
                                   const char* maker);
  LVdFilterDef* FindFilter(int32_t id);
  LVdModule* ModuleOfFilter(const LVdFilterDef& filter);
  // Enumeration skips the filters of temporary copies.
  int32_t FirstFilterId();
  int32_t NextFilterId(int32_t id);
  int32_t FindDeshakerFilterId();
  bool IsTempFilter(int32_t id);
  // The path of the first module after the one with that path that is not a
  // temporary copy; empty when there is none.
  std::string NextModulePath(const std::string& path);

  // "path=..&name=..&desc=..&maker=..&data=.." of the filter; empty for an
  // unknown filter or a failing init. Raw instance data is written when
  // allowRaw or when the filter's data is saveable.
  void GetFilterDescription(int32_t id, std::string* out, bool allowRaw);
  // Whether a filter's raw instance data depends on its settings alone:
  // two instances, and instances of two separately loaded copies, must
  // give the same bytes.
  bool IsConfigSaveable(int32_t id);

  // The module list: "modules" (all loaded modules), and for every module
  // that is not a temporary copy "modulepath<n>" and "modulesha<n>" (its
  // digest as hex), n its list position.
  void WriteModuleList(std::string* out);
  // Reads a line written by WriteModuleList (a text not beginning with
  // "module" is left as it is), grants every listed path with its digest and
  // loads it; entries without a digest are not loaded. Returns the position
  // after the line and its line break.
  const char* ReadModuleList(const char* text);

  // Before a granted module's first use by a node the project is saved, so
  // that a module which brings the process down loses nothing.
  using FirstUseHook = void (*)();
  void InstallFirstUseHook(FirstUseHook hook) { firstUse_ = hook; }

  // Whether the user added the module at that path.
  bool IsGrantedModule(const char* path);

  // Everything unloaded, grants and lists cleared (tests).
  void ResetForTesting();

  // Callback side.
  VdFilterDefinition* AddFilter(VdFilterModule* module, VdFilterDefinition* definition);
  void RemoveFilter(VdFilterDefinition* definition);

  const std::vector<std::unique_ptr<LVdModule>>& Modules() const { return modules_; }
  const std::vector<std::unique_ptr<LVdFilterDef>>& Filters() const { return filters_; }

 private:
  LVdModule* LoadCopy(const std::string& path, bool temporary);
  const LVdModuleGrant* FindGrant(const std::string& path) const;

  std::recursive_mutex lock_;
  std::vector<std::unique_ptr<LVdModule>> modules_;
  std::vector<std::unique_ptr<LVdFilterDef>> filters_;
  std::vector<LVdModuleGrant> grants_;
  std::vector<std::string> used_;  // granted paths a node has used
  FirstUseHook firstUse_ = nullptr;
};

// True when the definition is the Deshaker's.
bool IsDeshakerFilter(const VdFilterDefinition& definition);

// The hook that saves the project before a module's first use (the main
// window registers it).
void SetVdModuleFirstUseHook(LVdFilterHost::FirstUseHook hook);
