#include "HttpMp3AcmDecoder.h"
#include "HttpInfo.h"

#include <algorithm>
#include <cstring>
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

} // namespace

CHttpMp3AcmDecoder::CHttpMp3AcmDecoder(CHttpInfo* owner) : m_owner(owner) {}

CHttpMp3AcmDecoder::~CHttpMp3AcmDecoder()
{
    Close();
}

int CHttpMp3AcmDecoder::CountMp3Codecs()
{
    CodecCount c;
    acmDriverEnum(DriverEnumProc, reinterpret_cast<DWORD_PTR>(&c), 0);
    return c.count;
}

void CHttpMp3AcmDecoder::Close()
{
    if (m_stream)
    {
        if (m_header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)
        {
            m_header.cbSrcLength = m_blockSize;
            m_header.cbDstLength = static_cast<DWORD>(m_dst.size());
            acmStreamUnprepareHeader(m_stream, &m_header, 0);
        }
        acmStreamClose(m_stream, 0);
        m_stream = nullptr;
    }
    m_header = ACMSTREAMHEADER{};
    m_src.clear();
    m_dst.clear();
    m_pending.clear();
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
    acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &maxFormatSize);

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

    m_lastResult = acmStreamOpen(&m_stream, nullptr, &src.wfx, &m_outFormat, nullptr, 0, 0, 0);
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
    m_src.assign(blockSize, 0);
    m_dst.assign(dstSize, 0);
    m_header.cbStruct = sizeof(m_header);
    m_header.pbSrc = m_src.data();
    m_header.cbSrcLength = blockSize;
    m_header.pbDst = m_dst.data();
    m_header.cbDstLength = dstSize;
    m_lastResult = acmStreamPrepareHeader(m_stream, &m_header, 0);
    if (m_lastResult != MMSYSERR_NOERROR)
    {
        Close();
        return E_FAIL;
    }
    m_prepared = true;
    return S_OK;
}

bool CHttpMp3AcmDecoder::ConvertBlock(DWORD length, std::vector<uint8_t>& out, DWORD* used)
{
    m_header.cbSrcLength = length;
    m_header.cbSrcLengthUsed = 0;
    m_header.cbDstLengthUsed = 0;
    m_lastResult = acmStreamConvert(m_stream, &m_header, ACM_STREAMCONVERTF_BLOCKALIGN);
    if (m_lastResult != MMSYSERR_NOERROR)
        return false;
    const DWORD produced = std::min<DWORD>(m_header.cbDstLengthUsed, static_cast<DWORD>(m_dst.size()));
    out.insert(out.end(), m_dst.data(), m_dst.data() + produced);
    *used = std::min(m_header.cbSrcLengthUsed, length);
    return true;
}

HRESULT CHttpMp3AcmDecoder::Convert(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_prepared || !bytes || count == 0)
        return S_OK;
    m_pending.insert(m_pending.end(), bytes, bytes + count);

    // The converter takes at most one block at a time; bytes it leaves (an incomplete
    // frame at the end of a block) go to the front of the next block.
    size_t offset = 0;
    while (offset < m_pending.size())
    {
        const DWORD length = static_cast<DWORD>(std::min<size_t>(m_blockSize, m_pending.size() - offset));
        std::memcpy(m_src.data(), m_pending.data() + offset, length);
        DWORD used = 0;
        if (!ConvertBlock(length, out, &used))
        {
            // A converter failure drops what it was given.
            offset = m_pending.size();
            break;
        }
        if (used == 0)
        {
            if (length == m_blockSize)
                offset += length;   // a whole block that cannot be used: drop it
            break;
        }
        offset += used;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(offset));
    return S_OK;
}
