// The stand-in run time's objects as its parts see each other.
#pragma once
#include "WmfApi.h"

#include <wmsbuffer.h>

#include <string>
#include <vector>

#include "AsfMux.h"

namespace kwwmf {

// A media type with its own copy of the format block (no interface pointer kept).
struct MediaType {
    WM_MEDIA_TYPE mt{};
    std::vector<BYTE> format;

    HRESULT Set(const WM_MEDIA_TYPE* src);
    // The WMF two-call pattern: null pType asks for the size.
    HRESULT Get(WM_MEDIA_TYPE* pType, DWORD* pcbType) const;
};

// Reference counting shared by the objects.
#define KWWMF_REFCOUNT                                                                              \
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }      \
    ULONG STDMETHODCALLTYPE Release() override                                                      \
    {                                                                                               \
        LONG n = InterlockedDecrement(&m_refs);                                                     \
        if (n == 0)                                                                                 \
            delete this;                                                                            \
        return ULONG(n);                                                                            \
    }                                                                                               \
    LONG m_refs = 1

HRESULT CreateProfileManager(IWMProfileManager** pp);
HRESULT CreateStreamConfig(REFGUID streamType, IWMStreamConfig** pp);
HRESULT CreateWriter(IWMWriter** pp);
HRESULT CreateFileSink(IWMWriterFileSink** pp);
HRESULT CreateBuffer(DWORD size, INSSBuffer** pp);

// Video the stand-in encodes itself (Motion JPEG) and the audio it takes as is (PCM).
constexpr DWORD kFccMJPG = MAKEFOURCC('M', 'J', 'P', 'G');
bool IsStandInVideoCodec(const WM_MEDIA_TYPE& mt);
bool IsStandInAudioCodec(const WM_MEDIA_TYPE& mt);

// What the writer hands its file sinks (only the stand-in's sinks take it).
// {6A1E3F42-5B7C-4D21-9E0A-3C55D2A7B914}
DEFINE_GUID(IID_IKwAsfSink, 0x6a1e3f42, 0x5b7c, 0x4d21, 0x9e, 0x0a, 0x3c, 0x55, 0xd2, 0xa7, 0xb9, 0x14);
MIDL_INTERFACE("6A1E3F42-5B7C-4D21-9E0A-3C55D2A7B914")
IKwAsfSink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE BeginFile(const std::vector<kwasf::StreamDesc>* streams,
                                                const std::vector<kwasf::CodecEntry>* codecs, DWORD prerollMs) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteMediaObject(WORD stream, QWORD time, BOOL key, const BYTE* data,
                                                       DWORD size) = 0;
    // Ends the file if the sink's Close has not done so.
    virtual HRESULT STDMETHODCALLTYPE EndFile() = 0;
};

} // namespace kwwmf
