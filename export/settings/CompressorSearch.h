// FindVideoCompressorMoniker: finds an installed video compressor by a part
// of its moniker. The compressor list comes from an enumerator that the
// capture and export layers above register (this system ships none); without
// one nothing is found.
#pragma once

// Calls visit(context, moniker, friendlyName) for each compressor; stops
// when visit returns false.
using LCompressorVisitor = bool (*)(void* context, const char16_t* moniker, const char16_t* friendlyName);
using LCompressorEnumerator = void (*)(LCompressorVisitor visit, void* context);

void SetVideoCompressorEnumerator(LCompressorEnumerator enumerator);

// The first compressor whose moniker contains name (ignoring case),
// skipping those whose friendly name ends in " DMO"; its moniker (259
// characters at most) goes to out (260). False, out empty, when none.
bool FindVideoCompressorMoniker(const char16_t* name, char16_t* out);
