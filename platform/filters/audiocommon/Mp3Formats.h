// MPEG audio layer 3 formats: legal sample rates and bitrates, and the wave format block of
// an MP3 stream (MPEGLAYER3WAVEFORMAT), shared by the two MP3 encoder filters.
#pragma once

#include <streams.h>

#include <mmreg.h>

namespace kwmp3 {

// Bitrates (kbit/s) legal at a sample rate, ascending; count 0 for an illegal rate.
const int* Bitrates(int rate, int* count);
// The legal sample rate nearest to a rate.
int NearestRate(int rate);
// The legal bitrate (bits per second) nearest to a bitrate at a legal rate.
int NearestBitrate(int rate, int bitsPerSecond);
// Media type of an MP3 stream: MEDIATYPE_Audio, wave tag 0x55, MPEGLAYER3WAVEFORMAT.
HRESULT MakeMediaType(int rate, int channels, int kbps, CMediaType* pmt);
// The MP3 format of a media type, or null.
const MPEGLAYER3WAVEFORMAT* Mp3Format(const AM_MEDIA_TYPE* pmt);

} // namespace kwmp3
