// ISO 9660 images made with xorriso for tests: a tree of files (name to
// bytes, '/' separating folders) becomes an image in the build tree, once.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramOutput.h"
#include "ScratchFolder.h"

// Source trees and their images live in one folder of the build tree, made
// once; each image is written under a private name and renamed into place
// so that test programs running side by side never see half of one.
inline const std::string& IsoFixtureFolder() {
  static const std::string folder = [] {
    char cwd[4096];
    std::string f = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/iso-fixtures";
    mkdir(f.c_str(), 0755);
    return f;
  }();
  return folder;
}

inline void MakeIsoSourceTree(const std::string& root, const std::map<std::string, std::string>& files) {
  mkdir(root.c_str(), 0755);
  for (const auto& [name, bytes] : files) {
    std::string path = root + "/" + name;
    for (size_t slash = path.find('/', root.size() + 1); slash != std::string::npos; slash = path.find('/', slash + 1))
      mkdir(path.substr(0, slash).c_str(), 0755);
    WriteBytes(path, bytes);
  }
}

inline std::string IsoTestBytes(size_t n, uint32_t seed) {
  std::string bytes(n, '\0');
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// The image of a tree of files, with Joliet names or without.
inline std::string MakeIsoImage(const std::string& name, const std::map<std::string, std::string>& files, bool joliet) {
  std::string image = IsoFixtureFolder() + "/" + name + ".iso";
  if (Exists(image)) return image;
  std::string unique = std::to_string(getpid());
  std::string tree = IsoFixtureFolder() + "/" + name + "-tree-" + unique;
  MakeIsoSourceTree(tree, files);
  std::string partial = image + "." + unique;
  std::vector<std::string> args = {"/usr/bin/xorriso", "-as", "mkisofs", "-quiet"};
  if (joliet) args.push_back("-J");
  for (const std::string& a : {std::string("-o"), partial, tree}) args.push_back(a);
  ProgramOutput(args);
  std::rename(partial.c_str(), image.c_str());
  ProgramOutput({"/bin/rm", "-rf", tree});
  EXPECT_TRUE(Exists(image)) << "xorriso made no " << image;
  return image;
}

