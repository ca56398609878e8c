// Registers the tag reader and writer of every container format with the
// choice by file extension (TagFiles.h).
#pragma once

void RegisterContainerTagFormats();
