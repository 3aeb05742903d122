// MPEG audio layer 3 formats: see Mp3Formats.h.
#include "Mp3Formats.h"

#include "KwWaveTypes.h"

#include <cstdlib>

namespace kwmp3 {

namespace {
// Kbit/s. Both tables ascend and hold 14 entries, the count that Bitrates reports for either, so a
// changed table must change that number too.
const int kMpeg1[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
const int kMpeg2[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
const int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
} // namespace

const int* Bitrates(int rate, int* count)
{
    *count = 0;
    for (int r : kRates) {
        if (r == rate) {
            *count = 14;
            // 32000, 44100 and 48000 take the first table, the lower rates the second.
            return rate >= 32000 ? kMpeg1 : kMpeg2;
        }
    }
    return nullptr;
}

int NearestRate(int rate)
{
    // The strict comparison lets the lower rate win a tie: 23025 is 975 away from both 22050 and
    // 24000 and gives 22050.
    int best = kRates[0];
    for (int r : kRates)
        if (std::abs(r - rate) < std::abs(best - rate))
            best = r;
    return best;
}

int NearestBitrate(int rate, int bitsPerSecond)
{
    int count = 0;
    const int* table = Bitrates(rate, &count);
    // An illegal rate gives 0, so callers pass a rate through NearestRate first. At 44100, 100000
    // bit/s gives 96000, being 4000 away against 12000 for 112000.
    if (table == nullptr)
        return 0;
    int best = table[0];
    for (int i = 0; i < count; ++i)
        if (std::abs(table[i] * 1000 - bitsPerSecond) < std::abs(best * 1000 - bitsPerSecond))
            best = table[i];
    return best * 1000;
}

HRESULT MakeMediaType(int rate, int channels, int kbps, CMediaType* pmt)
{
    MPEGLAYER3WAVEFORMAT* f = reinterpret_cast<MPEGLAYER3WAVEFORMAT*>(pmt->AllocFormatBuffer(sizeof(MPEGLAYER3WAVEFORMAT)));
    if (f == nullptr)
        return E_OUTOFMEMORY;
    ZeroMemory(f, sizeof *f);
    f->wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    f->wfx.nChannels = WORD(channels);
    f->wfx.nSamplesPerSec = DWORD(rate);
    // 1 kbit/s is 125 bytes per second: 128 gives 16000.
    f->wfx.nAvgBytesPerSec = DWORD(kbps * 125);
    f->wfx.nBlockAlign = 1;
    f->wfx.wBitsPerSample = 0;
    f->wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    f->wID = MPEGLAYER3_ID_MPEG;
    f->fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
    // Frame length without padding, rounded down; rate must not be 0. 128 kbit/s at 44100 is 144 *
    // 128000 / 44100 = 417.
    f->nBlockSize = WORD((rate >= 32000 ? 144 : 72) * kbps * 1000 / rate);
    f->nFramesPerBlock = 1;
    f->nCodecDelay = 0;
    pmt->SetType(&MEDIATYPE_Audio);
    pmt->SetSubtype(&kKwSubtypeMp3);
    pmt->SetFormatType(&FORMAT_WaveFormatEx);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSampleSize(1);
    return S_OK;
}

// The result points into the format block of pmt and lives only as long as that does.
const MPEGLAYER3WAVEFORMAT* Mp3Format(const AM_MEDIA_TYPE* pmt)
{
    if (pmt == nullptr || !IsEqualGUID(pmt->majortype, MEDIATYPE_Audio) || !IsEqualGUID(pmt->subtype, kKwSubtypeMp3)
        || !IsEqualGUID(pmt->formattype, FORMAT_WaveFormatEx) || pmt->pbFormat == nullptr
        || pmt->cbFormat < sizeof(WAVEFORMATEX))
        return nullptr;
    const MPEGLAYER3WAVEFORMAT* f = reinterpret_cast<const MPEGLAYER3WAVEFORMAT*>(pmt->pbFormat);
    if (f->wfx.wFormatTag != WAVE_FORMAT_MPEGLAYER3)
        return nullptr;
    return f;
}

} // namespace kwmp3
