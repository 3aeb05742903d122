#include "HttpMp3AcmDecoder.h"
#include "HttpInfo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

struct CodecCount
{
    int count = 0;
};

BOOL CALLBACK DriverEnumProc(HACMDRIVERID hadid, DWORD_PTR instance, DWORD support)
{
    auto* c = reinterpret_cast<CodecCount*>(instance);
    if (!(support & ACMDRIVERDETAILS_SUPPORTF_CODEC))
        return TRUE;
    ACMDRIVERDETAILSA details{};
    details.cbStruct = sizeof(details);
    if (acmDriverDetailsA(hadid, &details, 0) != MMSYSERR_NOERROR)
        return TRUE;
    HACMDRIVER had = nullptr;
    if (acmDriverOpen(&had, hadid, 0) != MMSYSERR_NOERROR)
        return TRUE;
    for (DWORD i = 0; i < details.cFormatTags; ++i)
    {
        ACMFORMATTAGDETAILSA tag{};
        tag.cbStruct = sizeof(tag);
        tag.dwFormatTagIndex = i;
        if (acmFormatTagDetailsA(had, &tag, ACM_FORMATTAGDETAILSF_INDEX) != MMSYSERR_NOERROR)
            continue;
        if (tag.dwFormatTag == WAVE_FORMAT_MPEGLAYER3)
        {
            ++c->count;
            std::string text = std::string("Found an MP3-capable ACM codec: ") + details.szLongName + "\n";
            OutputDebugStringA(text.c_str());
        }
    }
    acmDriverClose(had, 0);
    return TRUE;
}

// The converter manager of Wine keeps its lists of drivers and of open driver instances
// without a lock: readers setting up their decoders at the same moment (stations started
// together) could corrupt them, and the process then hung (at its exit, when the manager
// walks its lists). Every step of
// ours that enumerates, opens or closes drivers or streams takes this lock; conversions on
// an open stream need none (each decoder has its own).
struct AcmSetupLock
{
    CRITICAL_SECTION cs;
    AcmSetupLock() { InitializeCriticalSection(&cs); }
};

class AcmSetupGuard
{
public:
    AcmSetupGuard() { EnterCriticalSection(&Lock()); }
    ~AcmSetupGuard() { LeaveCriticalSection(&Lock()); }
    AcmSetupGuard(const AcmSetupGuard&) = delete;
    AcmSetupGuard& operator=(const AcmSetupGuard&) = delete;

private:
    static CRITICAL_SECTION& Lock()
    {
        static AcmSetupLock lock;   // lives as long as the process (threads may still close)
        return lock.cs;
    }
};

} // namespace

CHttpMp3AcmDecoder::CHttpMp3AcmDecoder(CHttpInfo* owner) : m_owner(owner) {}

CHttpMp3AcmDecoder::~CHttpMp3AcmDecoder()
{
    Close();
}

int CHttpMp3AcmDecoder::CountMp3Codecs()
{
    AcmSetupGuard guard;
    CodecCount c;
    acmDriverEnum(DriverEnumProc, reinterpret_cast<DWORD_PTR>(&c), 0);
    return c.count;
}

void CHttpMp3AcmDecoder::Close()
{
    if (m_stream)
    {
        AcmSetupGuard guard;
        acmStreamClose(m_stream, 0);
        m_stream = nullptr;
    }
    m_out.reset();
    m_outCapacity = 0;
    m_produced = 0;
    m_dstSize = 0;
    m_feed.Reset(0);
    m_prepared = false;
}

HRESULT CHttpMp3AcmDecoder::Prepare(DWORD blockSize)
{
    Close();
    m_outFormat = WAVEFORMATEX{};
    m_blockSize = blockSize;
    if (blockSize == 0)
        return E_FAIL;

    if (CountMp3Codecs() == 0)
    {
        OutputDebugStringA("No MP3 decoders found!\n");
        return E_FAIL;
    }
    DWORD maxFormatSize = 0;
    {
        AcmSetupGuard guard;
        acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &maxFormatSize);
    }

    int channels, rate, bitrate;
    {
        HttpRadioInfoBlock* block = m_owner->RecordBlock();
        EnterCriticalSection(&block->lock);
        channels = block->info.nChannels;
        rate = block->info.nSampleRate;
        bitrate = block->info.nBitrate;
        LeaveCriticalSection(&block->lock);
    }
    if (channels < 1 || channels > 2 || rate <= 0 || bitrate <= 0)
        return E_FAIL;

    m_outFormat.wFormatTag = WAVE_FORMAT_PCM;
    m_outFormat.nChannels = static_cast<WORD>(channels);
    m_outFormat.nSamplesPerSec = static_cast<DWORD>(rate);
    m_outFormat.wBitsPerSample = 16;
    m_outFormat.nBlockAlign = static_cast<WORD>(channels * 2);
    m_outFormat.nAvgBytesPerSec = m_outFormat.nBlockAlign * m_outFormat.nSamplesPerSec;
    m_outFormat.cbSize = 0;
    if (m_pcmRateSink)
        m_pcmRateSink(m_outFormat.nAvgBytesPerSec);

    MPEGLAYER3WAVEFORMAT src{};
    src.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    src.wfx.nChannels = static_cast<WORD>(channels);
    src.wfx.nSamplesPerSec = static_cast<DWORD>(rate);
    src.wfx.nAvgBytesPerSec = static_cast<DWORD>(bitrate) * 128;
    src.wfx.nBlockAlign = 1;
    src.wfx.wBitsPerSample = 0;
    src.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    src.wID = MPEGLAYER3_ID_MPEG;
    src.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    src.nBlockSize = static_cast<WORD>(std::min<DWORD>(blockSize, 0xFFFF));
    src.nFramesPerBlock = 1;
    src.nCodecDelay = 1393;

    {
        AcmSetupGuard guard;
        m_lastResult = acmStreamOpen(&m_stream, nullptr, &src.wfx, &m_outFormat, nullptr, 0, 0, 0);
    }
    if (m_lastResult != MMSYSERR_NOERROR)
    {
        m_stream = nullptr;
        return E_FAIL;
    }
    DWORD dstSize = 0;
    m_lastResult = acmStreamSize(m_stream, blockSize, &dstSize, ACM_STREAMSIZEF_SOURCE);
    if (m_lastResult != MMSYSERR_NOERROR || dstSize == 0)
    {
        Close();
        return E_FAIL;
    }
    // Room for everything one block can hold at the stream's bitrate (plus two frames), so
    // that decoded audio never piles up inside the converter.
    const uint64_t expected = uint64_t(blockSize) * m_outFormat.nAvgBytesPerSec / (uint64_t(bitrate) * 125) +
                              2 * 1152 * m_outFormat.nBlockAlign;
    dstSize = std::max<DWORD>(dstSize, static_cast<DWORD>(std::min<uint64_t>(expected, 64u << 20)));
    m_dstSize = dstSize;
    // Room for a received chunk's worth of blocks (one, as the reader reads a block at a
    // time) and a leftover joined in front.
    ReserveOutput(2 * size_t(dstSize));
    if (!m_out)
    {
        Close();
        return E_FAIL;
    }
    m_feed.Reset(blockSize);
    m_prepared = true;
    return S_OK;
}

void CHttpMp3AcmDecoder::ReserveOutput(size_t bytes)
{
    if (bytes <= m_outCapacity)
        return;
    // Grows only when a chunk spans more blocks than any before it.
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[bytes]);
    if (!grown)
        return;
    if (m_produced)
        std::memcpy(grown.get(), m_out.get(), m_produced);
    m_out = std::move(grown);
    m_outCapacity = bytes;
}

bool CHttpMp3AcmDecoder::ConvertBlock(const uint8_t* src, size_t length, size_t* used)
{
    ReserveOutput(m_produced + m_dstSize);
    if (m_outCapacity < m_produced + m_dstSize)
        return false;
    // A header prepared for this block's source and its place in the output buffer: the
    // converter reads the received bytes where they are and writes the PCM where it is
    // delivered from.
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof(header);
    header.pbSrc = const_cast<LPBYTE>(src);
    header.cbSrcLength = static_cast<DWORD>(length);
    header.pbDst = m_out.get() + m_produced;
    header.cbDstLength = m_dstSize;
    m_lastResult = acmStreamPrepareHeader(m_stream, &header, 0);
    if (m_lastResult != MMSYSERR_NOERROR)
        return false;
    m_lastResult = acmStreamConvert(m_stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN);
    const DWORD produced = std::min(header.cbDstLengthUsed, m_dstSize);
    const DWORD consumed = std::min(header.cbSrcLengthUsed, static_cast<DWORD>(length));
    header.cbSrcLength = static_cast<DWORD>(length);
    header.cbDstLength = m_dstSize;
    acmStreamUnprepareHeader(m_stream, &header, 0);
    if (m_lastResult != MMSYSERR_NOERROR)
        return false;
    m_produced += produced;
    *used = consumed;
    return true;
}

HRESULT CHttpMp3AcmDecoder::Convert(const uint8_t* bytes, size_t count, const uint8_t** pcm, size_t* size)
{
    if (!pcm || !size)
        return E_POINTER;
    *pcm = nullptr;
    *size = 0;
    m_produced = 0;
    if (!m_prepared || !bytes || count == 0)
        return S_OK;
    // The converter takes at most one block at a time; a converter failure drops what it
    // was given.
    m_feed.Feed(bytes, count,
                [this](const uint8_t* src, size_t length, size_t* used) { return ConvertBlock(src, length, used); });
    *pcm = m_out.get();
    *size = m_produced;
    return S_OK;
}
