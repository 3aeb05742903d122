/*
 * Maps what is known of a container or stream to the way it should be decoded. The functions keep
 * no state and create no filters: they only return a choice, which the caller has to carry out.
 * Unrecognized input gets a general answer, except for ASF video, where it is an error.
 */
#include "DSLibUniRecipe.h"
#include "DSLibAudioFileSource.h"   // the older ASF stream subtype
#include "DSLibDecoderChoice.h"
#include "DSLibGuids.h"
#include <dvdmedia.h>

namespace {

// The first character lands in the lowest byte: 'M','J','P','G' gives 0x47504A4D. Without the BYTE
// casts a negative char would spread its sign over the higher bytes.
constexpr DWORD Fourcc(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

// A FOURCC subtype: the code in the first field of the base GUID of video subtypes.
bool IsFourccSubtype(REFGUID subtype, DWORD fourcc)
{
    GUID expected = MEDIASUBTYPE_YUY2;   // any FOURCC subtype carries the common tail
    expected.Data1 = fourcc;
    return IsEqualGUID(subtype, expected);
}

} // namespace

UniRecipe ChooseUniRecipe(REFGUID kind)
{
    if (IsEqualGUID(kind, MEDIASUBTYPE_MPEG1System) || IsEqualGUID(kind, MEDIASUBTYPE_MPEG1Video) ||
        IsEqualGUID(kind, MEDIASUBTYPE_MPEG1VideoCD))
        return UniRecipe::Mpeg1;
    if (IsEqualGUID(kind, MEDIASUBTYPE_MPEG2_PROGRAM) || IsEqualGUID(kind, MEDIASUBTYPE_MPEG2_TRANSPORT) ||
        IsEqualGUID(kind, MEDIASUBTYPE_MPEG2_VIDEO))
        return UniRecipe::Mpeg2;
    if (IsEqualGUID(kind, MEDIASUBTYPE_Avi))
        return UniRecipe::Avi;
    if (IsEqualGUID(kind, MEDIASUBTYPE_Asf) || IsEqualGUID(kind, MEDIASUBTYPE_DSLibAsfStream))
        return UniRecipe::Asf;
    if (IsEqualGUID(kind, DSLIB_SOURCEKIND_MP4))
        return UniRecipe::Mp4;
    return UniRecipe::Generic;
}

// Fills out in order of preference and returns the count. The three tests do not exclude one
// another and AviDec always follows, so the count is 1 to 4 and out needs room for four.
int AviVideoDecoderCandidates(REFGUID subtype, DWORD fourcc, UniVideoDecoder out[4])
{
    int n = 0;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_MJPG) && fourcc == Fourcc('M', 'J', 'P', 'G'))
        out[n++] = UniVideoDecoder::AviMjpeg;
    // Compared with S_OK because S_FALSE would also pass SUCCEEDED.
    if (IsMpeg4VideoFourcc(fourcc) == S_OK)
        out[n++] = UniVideoDecoder::Mpeg4;
    if (IsDivxFourcc(fourcc) == S_OK)
        out[n++] = UniVideoDecoder::Divx;
    out[n++] = UniVideoDecoder::AviDec;
    return n;
}

HRESULT ChooseAsfVideoDecoder(const AM_MEDIA_TYPE* type, UniVideoDecoder* decoder)
{
    if (type == nullptr || decoder == nullptr)
        return E_POINTER;
    *decoder = UniVideoDecoder::None;
    const GUID& subtype = type->subtype;
    const DWORD code = subtype.Data1;
    // The upper-case code must match the whole GUID; the lower-case one is recognized by its first
    // field alone.
    if (IsFourccSubtype(subtype, Fourcc('M', 'P', '4', '3')) || code == Fourcc('m', 'p', '4', '3')) {
        *decoder = UniVideoDecoder::DmoMpeg43;
        return S_OK;
    }
    if (code == Fourcc('M', 'P', '4', '2') || code == Fourcc('m', 'p', '4', '2') || code == Fourcc('M', 'P', 'G', '4') ||
        code == Fourcc('m', 'p', 'g', '4')) {
        *decoder = UniVideoDecoder::DmoMpeg4;
        return S_OK;
    }
    for (DWORD wmv : {Fourcc('W', 'M', 'V', '1'), Fourcc('W', 'M', 'V', '2'), Fourcc('W', 'M', 'V', '3'),
                      Fourcc('W', 'M', 'V', 'P')}) {
        if (IsFourccSubtype(subtype, wmv)) {
            *decoder = UniVideoDecoder::DmoWmv;
            return S_OK;
        }
    }
    // Only MP4S gets past this point, and the format block then decides between two decoders.
    if (IsMpeg4VideoFourcc(code) != S_OK || !IsFourccSubtype(subtype, Fourcc('M', 'P', '4', 'S')))
        return E_FAIL;
    if (type->pbFormat == nullptr || type->cbFormat == 0)
        return E_POINTER;
    // bmiHeader lies at a different offset in the two structures, so the format type picks the
    // cast and the length is checked first. A biSize of exactly 58 selects DmoMpeg4s; any other,
    // such as 40, selects Mpeg4.
    const BITMAPINFOHEADER* header = nullptr;
    if (IsEqualGUID(type->formattype, FORMAT_VideoInfo) && type->cbFormat >= sizeof(VIDEOINFOHEADER))
        header = &reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
    else if (IsEqualGUID(type->formattype, FORMAT_VideoInfo2) && type->cbFormat >= sizeof(VIDEOINFOHEADER2))
        header = &reinterpret_cast<const VIDEOINFOHEADER2*>(type->pbFormat)->bmiHeader;
    if (header == nullptr)
        return E_FAIL;   // another format, or one too short to hold its header
    *decoder = header->biSize == 58 ? UniVideoDecoder::DmoMpeg4s : UniVideoDecoder::Mpeg4;
    return S_OK;
}

UniAsfAudio ChooseAsfAudio(WORD formatTag)
{
    if (formatTag == WAVE_FORMAT_PCM)
        return UniAsfAudio::Direct;
    // Just these three tags count; a neighbour such as 0x160 falls through to Chosen.
    if (formatTag == 0x161 || formatTag == 0x162 || formatTag == 0x163)
        return UniAsfAudio::WmaDmo;
    return UniAsfAudio::Chosen;
}
