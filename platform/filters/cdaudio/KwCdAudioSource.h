// CD audio source filter: loads a track stub ("TrackNN.cda") and offers the disc's CD-DA
// audio as a WAVE byte stream on one pull pin (IAsyncReader) for the wave parser. It answers
// the DVD source's two interfaces with the disc as title 0 and its tracks as chapters.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {DDC84F49-F010-4181-800C-34A2020E0514}
inline constexpr CLSID CLSID_KwCdAudioSource =
    {0xddc84f49, 0xf010, 0x4181, {0x80, 0x0c, 0x34, 0xa2, 0x02, 0x0e, 0x05, 0x14}};
