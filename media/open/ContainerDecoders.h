// The decoder for a demultiplexer's stream, chosen by the codec kind the
// reader reports: the built-in decoders first (dav1d for AV1, the PCM and
// G.711 decoders), then the platform decoder role, and libavcodec directly
// only where the "UseLibavcodec" setting or the codec asks for it. Each
// factory gives a new decoder or null; a decoder that failed to set up is
// destroyed and counts as missing.
#pragma once

#include <cstdint>

class LAudioDecoder;
class LContainerReader;
class LMatroskaReader;
class LMfSourceReader;
class LMp4Reader;
class LMpegPsReader;
class LVideoDecoder;

// *outputFormat receives the decoder's pixel format.
LVideoDecoder* CreateContainerVideoDecoder(LContainerReader& reader, bool softwareDecoding, int32_t* outputFormat);
LVideoDecoder* CreateMfReaderVideoDecoder(LMfSourceReader& reader, bool softwareDecoding, int32_t* outputFormat);

LAudioDecoder* CreateMp4AudioDecoder(LMp4Reader& reader);
LAudioDecoder* CreateMatroskaAudioDecoder(LMatroskaReader& reader);
LAudioDecoder* CreatePsAudioDecoder(LMpegPsReader& reader);
LAudioDecoder* CreateMfReaderAudioDecoder(LMfSourceReader& reader);
