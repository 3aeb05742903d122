/*
 * Picks a decoder for an output pin and uses that choice to build a file's source chain.
 * ChooseDecoder offers the pin's media types, in the pin's own order, to the audio or video rules,
 * which map a type to a decoder class. When no rule settles it, DecideThroughTestRenderer lets the
 * graph connect the pin and takes the filter it inserted. RenderFileThroughProbe renders the file
 * in a scratch graph to learn its source and splitter, sets both up in the target graph, then runs
 * ProbeStream for video and for audio. A chosen decoder comes back in no graph, with a reference
 * the caller must release.
 */
#include "DSLibDecoderChoice.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"
#include "DSLibMpeg4DecoderSettings.h"

#include <KwAc3Decoder.h>
#include <TestRenderer.h>

#include <cstdio>

using dslib::SafeRelease;

namespace {

// Packs four characters with the first in the lowest byte, the order of a FOURCC in memory on a
// little-endian machine: "YUY2" gives 0x32595559. The array size of 5 makes a literal of another
// length fail to compile.
constexpr DWORD Fourcc(const char (&code)[5])
{
    // The cast to BYTE comes before the widening so that a character of 0x80 or above cannot
    // sign-extend into the higher bytes.
    return (DWORD)(BYTE)code[0] | ((DWORD)(BYTE)code[1] << 8) | ((DWORD)(BYTE)code[2] << 16) | ((DWORD)(BYTE)code[3] << 24);
}

// The tag of a subtype built from a wave format tag or FOURCC; false for other subtypes.
bool SubtypeTag(REFGUID subtype, DWORD* tag)
{
    static const BYTE tail[8] = {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    // Everything but Data1 must match the common base. {00000055-0000-0010-8000-00AA00389B71}
    // passes and gives tag 0x55; a subtype with a GUID of its own, such as MEDIASUBTYPE_RGB24,
    // fails and leaves the tag unwritten.
    if (subtype.Data2 != 0x0000 || subtype.Data3 != 0x0010 || memcmp(subtype.Data4, tail, 8) != 0)
        return false;
    *tag = subtype.Data1;
    return true;
}

bool HasTag(REFGUID subtype, DWORD wanted)
{
    DWORD tag;
    // SubtypeTag must stay on the left: the tag has no value until it returns true.
    return SubtypeTag(subtype, &tag) && tag == wanted;
}

// The list length is deduced from the array, so a list can grow without a count being passed
// along. The comparison is exact, so upper and lower case differ: MP4V and mp4v are separate
// entries below.
template <size_t N>
bool InList(DWORD code, const DWORD (&list)[N])
{
    for (DWORD entry : list)
        if (entry == code)
            return true;
    return false;
}

// Compared with the bitmap compression in the format block, not with the subtype; see
// GetMpeg4Fourcc. The assertion after the list must change with the number of entries.
const DWORD kMpeg4Fourccs[] = {
    Fourcc("DX50"), Fourcc("COL0"), Fourcc("3IV0"), Fourcc("AP41"), Fourcc("COL1"), Fourcc("3IV1"), Fourcc("M4S2"),
    Fourcc("3IV2"), Fourcc("MP43"), Fourcc("SAN3"), Fourcc("3IV3"), Fourcc("DIV3"), Fourcc("AMP4"), Fourcc("RMP4"),
    Fourcc("DIV4"), Fourcc("DIV5"), Fourcc("DIV6"), Fourcc("XVID"), Fourcc("3IVD"), Fourcc("NDIG"), Fourcc("MP4S"),
    Fourcc("DM4V"), Fourcc("MP4V"), Fourcc("XVIX"), Fourcc("3IVX"), Fourcc("DIVX"), Fourcc("mp4v"),
};
static_assert(sizeof(kMpeg4Fourccs) / sizeof(DWORD) == 27);

// Overlaps the MPEG-4 list but neither contains the other: DIV1, DIV2, M261 and M263 stand only
// here, XVID and MP4V only there. A new code may therefore belong in one list or in both.
const DWORD kDivxFourccs[] = {
    Fourcc("DX50"), Fourcc("3IV0"), Fourcc("M261"), Fourcc("3IV1"), Fourcc("DIV1"), Fourcc("M4S2"),
    Fourcc("3IV2"), Fourcc("DIV2"), Fourcc("M263"), Fourcc("DIV3"), Fourcc("DIV4"), Fourcc("DIV5"),
    Fourcc("DIV6"), Fourcc("3IVD"), Fourcc("3IVX"), Fourcc("DIVX"),
};
static_assert(sizeof(kDivxFourccs) / sizeof(DWORD) == 16);

// WAVE_FORMAT_PCM sits among the video codes because PCM audio has a subtype built from a tag in
// the same way, so one lookup serves both kinds of stream.
const DWORD kUncompressedFourccs[] = {
    Fourcc("AYUV"), Fourcc("UYVY"), Fourcc("Y411"), Fourcc("Y41P"), Fourcc("Y211"), Fourcc("YUY2"), Fourcc("YVYU"),
    Fourcc("YUYV"), Fourcc("IF09"), Fourcc("IYUV"), Fourcc("YV12"), Fourcc("YVU9"), Fourcc("CPLA"), Fourcc("CLPL"),
    WAVE_FORMAT_PCM,
};

const DWORD kRealAudioFourccs[] = {
    Fourcc("14_4"), Fourcc("28_8"), Fourcc("RAAC"), Fourcc("ATRC"), Fourcc("RALF"),
    Fourcc("COOK"), Fourcc("WHRL"), Fourcc("RACP"), Fourcc("SIPR"), Fourcc("DNET"),
};

// {38BE3000-DBF4-11D0-860E-00A024CFEF6D}
const CLSID CLSID_DSLibMp3Decoder = {0x38be3000, 0xdbf4, 0x11d0, {0x86, 0x0e, 0x00, 0xa0, 0x24, 0xcf, 0xef, 0x6d}};
// {941A4793-A705-4312-8DFC-C11CA05F397E}
const CLSID CLSID_DSLibRealAudioDecoder = {0x941a4793, 0xa705, 0x4312, {0x8d, 0xfc, 0xc1, 0x1c, 0xa0, 0x5f, 0x39, 0x7e}};
// {238D0F23-5DC9-45A6-9BE2-666160C324DD}
const CLSID CLSID_DSLibRealVideoDecoder = {0x238d0f23, 0x5dc9, 0x45a6, {0x9b, 0xe2, 0x66, 0x61, 0x60, 0xc3, 0x24, 0xdd}};

// The reverse of SubtypeTag: the code goes into Data1 over the common base, so SubtypeTag on the
// result gives the same code back.
GUID FourccGuid(DWORD code)
{
    GUID g = {0, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    g.Data1 = code;
    return g;
}

// The class id of the audio rules 2 to 7, or GUID_NULL.
CLSID AudioRuleClass(const AM_MEDIA_TYPE& mt)
{
    const GUID& st = mt.subtype;
    DWORD tag = 0;
    bool tagged = SubtypeTag(st, &tag);
    // Subtypes with GUIDs of their own are compared whole, ahead of the untagged exit below; after
    // that exit only tags are left to test.
    if (IsEqualGUID(st, MEDIASUBTYPE_MPEG1Packet) || IsEqualGUID(st, MEDIASUBTYPE_MPEG1Payload) || (tagged && tag == 0x50))
        return CLSID_CMpegAudioCodec;
    if (IsEqualGUID(st, MEDIASUBTYPE_MPEG2_AUDIO))
        return CLSID_CMpegAudioCodec;   // the MPEG audio decoder module's row
    if (IsEqualGUID(st, MEDIASUBTYPE_DVD_LPCM_AUDIO))
        return CLSID_KVR9LPCMDecoder;
    if (!tagged)
        return GUID_NULL;
    if (tag == 0x55)
        return CLSID_DSLibMp3Decoder;
    if (tag == 0x3A || tag == Fourcc("NRMA") || tag == Fourcc("WRMA"))
        return CLSID_DSLibAmrDecoder;
    if (tag == 0x45)
        return CLSID_DSLibG726Codec;
    if (tag == 0xAAC)
        return CLSID_DSLibAacDecoder;
    if (InList(tag, kRealAudioFourccs))
        return CLSID_DSLibRealAudioDecoder;
    // GUID_NULL means that no rule knows the type, which sends TryAudioRules on to the ACM
    // wrapper. A class that is known but cannot be created does not get that second chance.
    return GUID_NULL;
}

bool IsAc3Family(REFGUID subtype)
{
    DWORD tag;
    // This subtype is not built from a tag, so SubtypeTag would reject it; the comparison has to
    // be separate.
    if (IsEqualGUID(subtype, MEDIASUBTYPE_DOLBY_AC3))
        return true;
    return SubtypeTag(subtype, &tag) && (tag == 0x92 || tag == 0x240 || tag == 0x241 || tag == 0x2000);
}

// Audio rule 8: the ACM wrapper, when the pin connects to it directly with this type.
HRESULT TryAcmWrapper(CDSLibFiltersManager& manager, IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE& mt,
                      IBaseFilter** ppDecoder)
{
    IBaseFilter* wrapper = nullptr;
    HRESULT hr = manager.CreateFilter(CLSID_ACMWrapper, &wrapper);
    if (FAILED(hr))
        return hr;
    hr = graph->AddFilter(wrapper, L"ACM Wrapper");
    if (FAILED(hr)) {
        wrapper->Release();
        return hr;
    }
    IPin* input = nullptr;
    hr = GetInputPin(wrapper, 0, &input);
    if (SUCCEEDED(hr)) {
        // ConnectDirect inserts no filters between the pins, so success proves that the wrapper
        // itself takes this type from this pin.
        hr = graph->ConnectDirect(pin, input, &mt);
        input->Release();
    }
    // Removing the wrapper also breaks the trial connection, whether or not it succeeded, so the
    // pin is free again for the caller's real connection.
    graph->RemoveFilter(wrapper);
    wrapper->Release();
    if (FAILED(hr))
        return hr;
    // The trial instance is gone by now; the caller receives a fresh one that has never been in a
    // graph, as with the other rules.
    return manager.CreateFilter(CLSID_ACMWrapper, ppDecoder);
}

// Found ends the loop in ChooseDecoder with a decoder, NextType lets the pin's next media type be
// tried, and EndSearch skips the remaining types and goes straight to the test renderer.
enum class RuleResult { Found, NextType, EndSearch };

RuleResult TryAudioRules(CDSLibFiltersManager& manager, IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE& mt,
                         IBaseFilter** ppDecoder)
{
    if (!IsEqualGUID(mt.majortype, MEDIATYPE_Audio))
        return RuleResult::NextType;
    if (IsAc3Family(mt.subtype)) {
        if (FAILED(manager.CreateFilter(CLSID_DSLibAc3Decoder, ppDecoder)))
            return RuleResult::NextType;
        // The result is not looked at: a decoder without the settings interface still counts as
        // found.
        ConfigureAc3Decoder(*ppDecoder, 0);
        return RuleResult::Found;
    }
    CLSID clsid = AudioRuleClass(mt);
    if (!IsEqualGUID(clsid, GUID_NULL))
        return SUCCEEDED(manager.CreateFilter(clsid, ppDecoder)) ? RuleResult::Found : RuleResult::NextType;
    return SUCCEEDED(TryAcmWrapper(manager, graph, pin, mt, ppDecoder)) ? RuleResult::Found : RuleResult::NextType;
}

// Sends one record under two option numbers, the second only if the first was taken. A failure
// makes TryVideoRules give this decoder up.
HRESULT ConfigureMpeg4Decoder(IBaseFilter* filter)
{
    IDSLibMpeg4DecoderSettings* settings = nullptr;
    HRESULT hr = filter->QueryInterface(IID_IDSLibMpeg4DecoderSettings, reinterpret_cast<void**>(&settings));
    if (FAILED(hr))
        return hr;
    Mpeg4DecoderRecord record = {};
    // The first field carries the record's own size; the fields not set here stay zero from the
    // initializer.
    record.fields[0] = sizeof(record);
    record.fields[1] = 1;   // output as decoded, no post-processing
    hr = settings->SetOption(3, &record, 0);
    if (SUCCEEDED(hr))
        hr = settings->SetOption(5, &record, 0);
    settings->Release();
    return hr;
}

// Tries the MPEG-4 decoder first, by the compression code in the format block, then the other
// decoders by subtype.
RuleResult TryVideoRules(CDSLibFiltersManager& manager, const AM_MEDIA_TYPE& mt, IBaseFilter** ppDecoder)
{
    if (!IsEqualGUID(mt.majortype, MEDIATYPE_Video))
        return RuleResult::NextType;
    // Must compare with S_OK: S_FALSE, for a code outside the list, would pass SUCCEEDED.
    if (GetMpeg4Fourcc(&mt, nullptr) == S_OK) {
        IBaseFilter* decoder = nullptr;
        if (SUCCEEDED(manager.CreateFilter(CLSID_DSLibMpeg4VideoDecoder, &decoder))) {
            if (SUCCEEDED(ConfigureMpeg4Decoder(decoder))) {
                *ppDecoder = decoder;
                return RuleResult::Found;
            }
            // The search goes on with the subtype rules below. A type with an XVID subtype matches
            // none of them, ends the search, and is left to the graph's choice.
            decoder->Release();
        }
    }
    const GUID& st = mt.subtype;
    CLSID clsid = GUID_NULL;
    if (IsEqualGUID(st, MEDIASUBTYPE_MPEG1Video) || IsEqualGUID(st, MEDIASUBTYPE_MPEG1Packet) ||
        IsEqualGUID(st, MEDIASUBTYPE_MPEG1VideoCD) || IsEqualGUID(st, MEDIASUBTYPE_MPEG1Payload) ||
        IsEqualGUID(st, MEDIASUBTYPE_MPEG2_VIDEO)) {
        clsid = CLSID_DSLibMpegVideoDecoderAlt;
    } else if (HasTag(st, Fourcc("MJPG"))) {
        const BITMAPINFOHEADER* bmi = nullptr;
        // The size check keeps the header read inside the format block; a null or short block
        // leaves bmi null and the type is passed over.
        if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo) && mt.pbFormat != nullptr && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
            bmi = &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
        else if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2) && mt.pbFormat != nullptr &&
                 mt.cbFormat >= sizeof(VIDEOINFOHEADER2))
            bmi = &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
        // The subtype alone is not enough for MJPG; the bitmap header has to carry the same code.
        if (bmi == nullptr || bmi->biCompression != Fourcc("MJPG"))
            return RuleResult::NextType;
        clsid = CLSID_MjpegDec;
    } else if (HasTag(st, Fourcc("RV20")) || HasTag(st, Fourcc("RV30")) || HasTag(st, Fourcc("RV40"))) {
        clsid = CLSID_DSLibRealVideoDecoder;
    } else {
        // A video subtype without a rule stops the search, so the pin's later types are not tried.
        // If the first type is unlisted and the second is MJPG, the test renderer decides. The
        // audio rules, by contrast, always move on to the next type.
        return RuleResult::EndSearch;
    }
    return SUCCEEDED(manager.CreateFilter(clsid, ppDecoder)) ? RuleResult::Found : RuleResult::NextType;
}

// No rule found a decoder: the graph connects the pin to the test renderer, and the filter
// it put in front of the renderer is the decoder.
HRESULT DecideThroughTestRenderer(IBaseFilter** ppDecoder, IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE& accepted)
{
    CDSLibFiltersManager manager;
    IBaseFilter* renderer = nullptr;
    HRESULT hr = manager.CreateFilter(CLSID_DSLibTestRenderer, &renderer);
    if (FAILED(hr))
        return hr;
    ITestRendererSettings* settings = nullptr;
    hr = renderer->QueryInterface(IID_ITestRendererSettings, reinterpret_cast<void**>(&settings));
    if (FAILED(hr)) {
        renderer->Release();
        return DSLIB_TRACEHR(hr);
    }
    // The type is set before the connection is attempted, because it is what makes the graph look
    // for a filter that converts the pin's stream into it.
    hr = settings->SetAcceptedType(&accepted);
    settings->Release();
    IPin* input = nullptr;
    if (SUCCEEDED(hr))
        hr = GetInputPin(renderer, 0, &input);
    if (FAILED(hr)) {
        renderer->Release();
        return DSLIB_TRACEHR(hr);
    }
    hr = graph->AddFilter(renderer, L"TRND");
    if (SUCCEEDED(hr)) {
        // Unlike ConnectDirect, Connect may insert filters between the two pins, and that is how a
        // decoder gets into the graph.
        hr = graph->Connect(pin, input);
        if (FAILED(hr))
            graph->RemoveFilter(renderer);
    }
    if (FAILED(hr)) {
        input->Release();
        renderer->Release();
        return hr;
    }
    IPin* upstream = nullptr;
    hr = input->ConnectedTo(&upstream);
    input->Release();
    // The renderer took the pin's stream without a filter between them, so no decoder is needed.
    // The caller's pointer is still null from ChooseDecoder.
    if (SUCCEEDED(hr) && IsEqualObject(upstream, pin)) {
        upstream->Release();
        graph->RemoveFilter(renderer);
        renderer->Release();
        return S_FALSE;
    }
    IBaseFilter* decoder = nullptr;
    if (SUCCEEDED(hr)) {
        PIN_INFO info = {};
        hr = upstream->QueryPinInfo(&info);
        upstream->Release();
        // QueryPinInfo adds a reference to the filter it reports. That reference is kept here and
        // becomes the caller's.
        decoder = info.pFilter;
        if (SUCCEEDED(hr) && decoder == nullptr)
            hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        // Both removals are attempted before either result is checked, so a failure of the first
        // does not leave the renderer in the graph. If both fail, the decoder's error is reported.
        HRESULT hrRemove = graph->RemoveFilter(decoder);
        HRESULT hrRenderer = graph->RemoveFilter(renderer);
        if (FAILED(hrRemove) || FAILED(hrRenderer)) {
            SafeRelease(decoder);
            hr = FAILED(hrRemove) ? hrRemove : hrRenderer;
        }
    } else {
        graph->RemoveFilter(renderer);
    }
    renderer->Release();
    *ppDecoder = decoder;
    // Other success codes are flattened to S_OK, since S_FALSE is reserved for a pin that needs no
    // decoder.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT ChooseDecoder(IBaseFilter** ppDecoder, IGraphBuilder* graph, IPin* pin, bool video)
{
    if (ppDecoder == nullptr || graph == nullptr || pin == nullptr)
        return E_POINTER;
    *ppDecoder = nullptr;
    PIN_DIRECTION direction;
    HRESULT hr = pin->QueryDirection(&direction);
    if (FAILED(hr))
        return hr;
    if (direction != PINDIR_OUTPUT)
        return E_INVALIDARG;
    IEnumMediaTypes* types = nullptr;
    hr = pin->EnumMediaTypes(&types);
    if (FAILED(hr))
        return hr;
    {
        CDSLibFiltersManager manager;
        AM_MEDIA_TYPE* mt = nullptr;
        RuleResult result = RuleResult::NextType;
        // The pin's order of types decides, not the order of the rules: the first type that yields
        // a decoder wins.
        while (result == RuleResult::NextType && types->Next(1, &mt, nullptr) == S_OK) {
            if (mt == nullptr)
                continue;
            IBaseFilter* decoder = nullptr;
            result = video ? TryVideoRules(manager, *mt, &decoder) : TryAudioRules(manager, graph, pin, *mt, &decoder);
            // Freed before the result is examined, so the type is released whichever way the rule
            // went.
            DSLibDeleteMediaType(mt);
            if (result == RuleResult::Found) {
                types->Release();
                *ppDecoder = decoder;
                return S_OK;
            }
        }
    }
    types->Release();

    // What the test renderer will accept: uncompressed YUY2 video or PCM audio, the form in which
    // a decoder is expected to deliver.
    AM_MEDIA_TYPE accepted = {};
    if (video) {
        accepted.majortype = MEDIATYPE_Video;
        accepted.subtype = FourccGuid(Fourcc("YUY2"));
        accepted.formattype = FORMAT_VideoInfo;
    } else {
        accepted.majortype = MEDIATYPE_Audio;
        accepted.subtype = MEDIASUBTYPE_PCM;
        accepted.bFixedSizeSamples = TRUE;
        accepted.formattype = FORMAT_WaveFormatEx;
    }
    return DecideThroughTestRenderer(ppDecoder, graph, pin, accepted);
}

// Adds a filter to the target graph and the caller's list.
HRESULT AddToTarget(IGraphBuilder* target, CDSLibFilterList* filters, IBaseFilter* filter, LPCWSTR name)
{
    HRESULT hr = target->AddFilter(filter, name);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    // Reached only once the graph has accepted the filter, so the list never names one that failed
    // to join.
    if (filters != nullptr)
        filters->Add(filter);
    return S_OK;
}

HRESULT RegisterPin(CDSLibCnManager* pins, IPin* pin)
{
    // The pin list is optional; without one there is nothing to record, and that counts as
    // success.
    if (pins == nullptr)
        return S_OK;
    CDSLibCnPin entry;
    HRESULT hr = entry.Attach(pin, -1);
    if (FAILED(hr))
        return hr;
    return pins->AddPin(entry);
}

// One stream of the probed file: the splitter's first pin of the major type, directly or
// behind the decoder of the library's choice.
HRESULT ProbeStream(IGraphBuilder* target, CDSLibCnManager* pins, CDSLibFilterList* filters, IBaseFilter* splitter,
                    bool video)
{
    IPin* pin = nullptr;
    // A missing stream is no error, so a file with only audio or only video still renders.
    if (FAILED(FindPinByMediaType(splitter, PINDIR_OUTPUT, 0, &pin, video ? MEDIATYPE_Video : MEDIATYPE_Audio, nullptr)))
        return S_OK;   // no such stream
    AM_MEDIA_TYPE mt = {};
    HRESULT hr = GetPinMediaType(pin, &mt);
    // S_FALSE is treated as a failure too, since no usable type came with it; it is turned into
    // E_FAIL so that callers testing FAILED notice.
    if (hr != S_OK) {
        pin->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    bool uncompressed = IsUncompressedSubtype(mt.subtype);
    DSLibFreeMediaType(&mt);
    // The splitter already delivers raw samples, so its own pin is registered and no decoder is
    // looked for.
    if (uncompressed) {
        hr = RegisterPin(pins, pin);
        pin->Release();
        return hr;
    }
    IBaseFilter* decoder = nullptr;
    hr = video ? ChooseVideoDecoder(&decoder, target, pin) : ChooseAudioDecoder(&decoder, target, pin);
    if (FAILED(hr)) {
        pin->Release();
        return hr;
    }
    // This is the S_FALSE answer of the choice, which passes the FAILED test above; the null
    // pointer is what tells it apart.
    if (decoder == nullptr) {   // the graph says the pin needs none
        hr = RegisterPin(pins, pin);
        pin->Release();
        return hr;
    }
    wchar_t name[32];
    if (video)
        wcscpy(name, L"Video decoder");
    else
        swprintf(name, 32, L"ADecoder[%03d]", 0);
    hr = AddToTarget(target, filters, decoder, name);
    IPin* input = nullptr;
    if (SUCCEEDED(hr))
        hr = GetInputPin(decoder, 0, &input);
    if (SUCCEEDED(hr)) {
        // The input is connected before the output pin is registered: transform filters commonly
        // offer output types only once their input is connected, and registering records those
        // types.
        hr = target->Connect(pin, input);
        input->Release();
    }
    IPin* output = nullptr;
    if (SUCCEEDED(hr))
        hr = GetOutputPin(decoder, 0, &output);
    if (SUCCEEDED(hr)) {
        hr = RegisterPin(pins, output);
        output->Release();
    }
    decoder->Release();
    pin->Release();
    return hr;
}

} // namespace

// RGB formats have GUIDs of their own and are compared whole; the rest are recognized by tag. A
// YUY2 subtype gives 0x32595559 and PCM gives 1, both listed; tag 0x55 is not, so such a stream
// goes to a decoder.
bool IsUncompressedSubtype(REFGUID subtype)
{
    static const GUID* const kRgb[] = {&MEDIASUBTYPE_RGB1,   &MEDIASUBTYPE_RGB4,   &MEDIASUBTYPE_RGB8,
                                       &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_RGB555, &MEDIASUBTYPE_RGB24,
                                       &MEDIASUBTYPE_RGB32,  &MEDIASUBTYPE_ARGB32};
    for (const GUID* g : kRgb)
        if (IsEqualGUID(subtype, *g))
            return true;
    DWORD tag;
    return SubtypeTag(subtype, &tag) && InList(tag, kUncompressedFourccs);
}

// Both answers are success codes, so callers must compare with S_OK rather than use SUCCEEDED. The
// same holds for IsDivxFourcc.
HRESULT IsMpeg4VideoFourcc(DWORD fourcc)
{
    return InList(fourcc, kMpeg4Fourccs) ? S_OK : S_FALSE;
}

HRESULT IsDivxFourcc(DWORD fourcc)
{
    return InList(fourcc, kDivxFourccs) ? S_OK : S_FALSE;
}

HRESULT GetMpeg4Fourcc(const AM_MEDIA_TYPE* pmt, DWORD* fourcc)
{
    if (pmt == nullptr)
        return E_POINTER;
    DWORD compression;
    // The block must be present and at least as large as the header its format type names, or the
    // read would run past its end.
    if (IsEqualGUID(pmt->formattype, FORMAT_VideoInfo) && pmt->pbFormat != nullptr && pmt->cbFormat >= sizeof(VIDEOINFOHEADER))
        compression = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader.biCompression;
    else if (IsEqualGUID(pmt->formattype, FORMAT_VideoInfo2) && pmt->pbFormat != nullptr &&
             pmt->cbFormat >= sizeof(VIDEOINFOHEADER2))
        compression = reinterpret_cast<const VIDEOINFOHEADER2*>(pmt->pbFormat)->bmiHeader.biCompression;
    else
        return E_FAIL;
    if (IsMpeg4VideoFourcc(compression) != S_OK)
        return S_FALSE;
    // The output is written only on S_OK; for the other results the caller's variable keeps its
    // old value.
    if (fourcc != nullptr)
        *fourcc = compression;
    return S_OK;
}

HRESULT ChooseAudioDecoder(IBaseFilter** ppDecoder, IGraphBuilder* graph, IPin* pin)
{
    return ChooseDecoder(ppDecoder, graph, pin, false);
}

HRESULT ChooseVideoDecoder(IBaseFilter** ppDecoder, IGraphBuilder* graph, IPin* pin)
{
    return ChooseDecoder(ppDecoder, graph, pin, true);
}

HRESULT ConfigureAc3Decoder(IBaseFilter* filter, int mode)
{
    if (filter == nullptr)
        return E_POINTER;
    IDSLibAc3DecoderSettings* settings = nullptr;
    // An absent interface is not an error, so this can be called on a decoder of another make.
    if (FAILED(filter->QueryInterface(IID_IDSLibAc3DecoderSettings, reinterpret_cast<void**>(&settings))))
        return S_FALSE;
    LONG config1 = 0, config2 = 0;
    settings->GetSpeakerConfig(&config1, &config2);
    settings->SetOutputLevel(6.0);
    HRESULT hr = S_OK;
    // Mode 1 alone switches the two options on, the second only if the first was taken; the audio
    // rules pass 0 and leave them alone.
    if (mode == 1) {
        hr = settings->SetOption23(1);
        if (SUCCEEDED(hr))
            hr = settings->SetOption21(1);
    }
    if (SUCCEEDED(hr))
        hr = settings->SetOutputLevel(6.0);
    if (SUCCEEDED(hr)) {
        LONG state1 = 0, state2 = 0, state3 = 0;
        settings->GetOutputState(&state1, &state2, &state3);
        // Only the first value is changed, to 1; the second is read just before and written back
        // as it was.
        settings->SetOutputState(1, state2);
    }
    settings->Release();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT RenderFileThroughProbe(LPCWSTR path, IGraphBuilder* target, CDSLibCnManager* pins, CDSLibFilterList* filters)
{
    if (path == nullptr || target == nullptr)
        return E_POINTER;
    // Happens after the argument check but before anything can fail, so pins of an earlier file
    // are gone even when this one cannot be opened.
    if (pins != nullptr)
        pins->Clear();

    CDSLibGraph* scratch = nullptr;
    try {
        scratch = new CDSLibGraph();
    } catch (bad_hresult* e) {
        HRESULT hr = e->hr;
        delete e;
        return DSLIB_TRACEHR(hr);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    IGraphBuilder* graph = scratch->GetGraph();
    CDSLibFilterList renderers;
    HRESULT hr = S_OK;
    // The renderers must be in place before RenderFile, because the graph tries filters it already
    // holds before adding others. Each can take one stream, so up to 50 are caught; the names run
    // from TRND00000000 to TRND00000049.
    for (int i = 0; i < 50 && SUCCEEDED(hr); ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"TRND%08d", i);
        IBaseFilter* renderer = nullptr;
        hr = CreateAndAddFilter(graph, &renderer, CLSID_DSLibTestRenderer, name);
        if (SUCCEEDED(hr)) {
            renderers.Add(renderer);
            renderer->Release();
        }
    }
    if (SUCCEEDED(hr))
        hr = graph->RenderFile(path, nullptr);
    if (SUCCEEDED(hr)) {
        // Runs from the end so that a removal does not shift indices still to be visited. With
        // three renderers and only number 1 connected, 2 goes, 1 stays, 0 goes, and one is left.
        for (int i = renderers.Count() - 1; i >= 0; --i)
            if (renderers.IsInputConnected(i, 0) != S_OK)
                renderers.RemoveAt(i, graph);
        // No renderer received a stream, so the file has nothing to play.
        if (renderers.Count() == 0)
            hr = E_INVALIDARG;
    }
    IBaseFilter* source = nullptr;
    CLSID sourceClsid = GUID_NULL, splitterClsid = GUID_NULL;
    if (SUCCEEDED(hr))
        hr = FindSourceFilter(graph, &source, 0, &sourceClsid);
    if (SUCCEEDED(hr))
        hr = FindSplitterFilter(graph, nullptr, 0, &splitterClsid);
    renderers.RemoveAllFromGraph(graph);
    // The source instance itself moves to the target graph with its file already loaded, and a
    // filter can be in only one graph at a time. The splitter is not kept; its class id is enough
    // to create a new one.
    if (source != nullptr)
        graph->RemoveFilter(source);
    scratch->RemoveAllFilters();
    delete scratch;
    if (FAILED(hr)) {
        if (source != nullptr)
            source->Release();
        return hr;
    }

    IBaseFilter* splitter = nullptr;
    hr = AddToTarget(target, filters, source, L"FileSource");
    if (SUCCEEDED(hr)) {
        // Equal class ids mean that the source does the splitting itself, so no second filter is
        // created. The extra reference in that branch lets splitter and source be released
        // separately at the end.
        if (!IsEqualGUID(splitterClsid, sourceClsid)) {
            hr = CreateFilterByClsid(&splitter, splitterClsid);
            if (SUCCEEDED(hr))
                hr = AddToTarget(target, filters, splitter, L"Splitter");
            IPin* out = nullptr;
            IPin* in = nullptr;
            if (SUCCEEDED(hr))
                hr = GetOutputPin(source, 0, &out);
            if (SUCCEEDED(hr))
                hr = GetInputPin(splitter, 0, &in);
            if (SUCCEEDED(hr))
                hr = target->Connect(out, in);
            SafeRelease(out);
            SafeRelease(in);
        } else {
            splitter = source;
            splitter->AddRef();
        }
    }
    if (SUCCEEDED(hr))
        hr = ProbeStream(target, pins, filters, splitter, true);
    // Audio is tried only if the video step succeeded, and a file without video counts as success
    // there.
    if (SUCCEEDED(hr))
        hr = ProbeStream(target, pins, filters, splitter, false);
    SafeRelease(splitter);
    source->Release();
    return FAILED(hr) ? hr : S_OK;
}
