// Decoder programs: components run as hidden processes that turn a source
// file into a WAV or raw file the opener then reads. The plug-in decoder
// works from a table of extensions; five routines have command lines of
// their own (AMR, RCA VOC, QCP, SoX, WavPack). Every program gets an
// argument vector, never a shell; a path that does not begin with "/" is
// handed over as "./path", so no file name reads as an option; each run has
// a time limit, and a cancel or an overrun ends the program's process
// group. Each routine: 0 the decoder ran to its end (its exit code is not
// examined: the opener judges the output), 1 cancelled, 2 failed.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LProgressSink;
struct LAudioOpenContext;

// The plug-in command for source: the decoder's path first, then the row's
// arguments with the two paths in the row's order. component (260
// characters) receives the extension's component, empty when it has none.
// False when the extension has no row or component, or the component is
// neither installed nor installable.
bool BuildPluginCommand(LProgressSink* sink, LStrList* arguments, const char16_t* source, const char16_t* output,
                        char16_t* component);

// AAC-family sources whose paths are longer than this are decoded from a
// private temporary copy.
inline constexpr uint64_t kPluginPathLimit = 184;

int32_t DecodeWithPlugin(LProgressSink* sink, const char16_t* source, const char16_t* output);
// Raw 16-bit mono PCM at 8000 Hz into output; the output is deleted unless
// the run returned 0.
int32_t DecodeAmrFile(LProgressSink* sink, const char16_t* source, const char16_t* output);
// These two decode a private temporary copy; the output (260 characters) is
// the copy's path with ".wav" for its extension.
int32_t DecodeRcaVocFile(LProgressSink* sink, const char16_t* source, char16_t* output);
int32_t DecodeQcpFile(LProgressSink* sink, const char16_t* source, char16_t* output);
int32_t DecodeWithSox(LProgressSink* sink, const char16_t* source, const char16_t* output);
int32_t DecodeWavPackFile(LProgressSink* sink, const char16_t* source, const char16_t* output);

// Runs the program (arguments, program first) without a window in its own
// process group and waits through the sink: 0 it ended, 1 cancelled, 2 it
// could not start or ran past limitMs. Cancel and overrun end the group.
int32_t RunDecoderProgram(LProgressSink* sink, const LStrList& arguments, uint32_t limitMs);

// The opener's decodeWithProgram service over the routines above.
int32_t DecodeWithProgramForOpener(const char16_t* program, const char16_t* extension, const char16_t* path,
                                   const char16_t* tempPath, char16_t* ownOutput, LAudioOpenContext* context);
