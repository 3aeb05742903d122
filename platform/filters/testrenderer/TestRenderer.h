// Test renderer: a renderer filter that accepts one configurable media type (by default any
// type except an unparsed byte stream) and drops what it receives. Graph probes connect a
// pin to it to see what the graph inserts in between.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <strmif.h>

// {32CB4E9F-3403-4CF0-B3BD-2E600BFB7DF6}
inline constexpr CLSID CLSID_TestRenderer =
    {0x32cb4e9f, 0x3403, 0x4cf0, {0xb3, 0xbd, 0x2e, 0x60, 0x0b, 0xfb, 0x7d, 0xf6}};

// {C7C07D69-CAD5-4B6A-A1B9-728E54B4E672}
inline constexpr IID IID_ITestRendererSettings =
    {0xc7c07d69, 0xcad5, 0x4b6a, {0xa1, 0xb9, 0x72, 0x8e, 0x54, 0xb4, 0xe6, 0x72}};

struct ITestRendererSettings : public IUnknown {
    // The type the input pin accepts from now on: the major type must match, and the subtype
    // and format type too unless they are GUID_NULL. Null: back to the default. E_FAIL while
    // the input pin is connected.
    virtual HRESULT STDMETHODCALLTYPE SetAcceptedType(const AM_MEDIA_TYPE* pmt) = 0; // slot 3
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITestRendererSettings, 0xc7c07d69, 0xcad5, 0x4b6a, 0xa1, 0xb9, 0x72, 0x8e, 0x54, 0xb4, 0xe6, 0x72)
#endif
