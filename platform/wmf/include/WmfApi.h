// The Windows Media Format run time as the writer uses it: the interfaces the toolchain's
// headers lack (declared from the public Windows Media Format documentation), the entry
// points' signatures, and the resolver that picks the run time at run time.
//
// Resolution (once per process): SONVIX_WMF=system | standin | <full path of a module>;
// unset, the stand-in kwwmf.dll (from this module's folder) under Wine, whose own run time
// cannot write, else the system's wmvcore.dll. Modules are loaded by full path only.
#pragma once
#include <windows.h>
#include <unknwn.h>
#include <wmsdkidl.h>

#ifndef KWWMF_DECLARED_SINKS
#define KWWMF_DECLARED_SINKS

DEFINE_GUID(IID_IWMWriterFileSink, 0x96406be5, 0x2b2b, 0x11d3, 0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff);
DEFINE_GUID(IID_IWMWriterFileSink2, 0x14282ba7, 0x4aef, 0x4205, 0x8c, 0xe5, 0xc2, 0x29, 0x03, 0x5a, 0x05, 0xbc);
DEFINE_GUID(IID_IWMRegisterCallback, 0xcf4b1f99, 0x4de2, 0x4e49, 0xa3, 0x63, 0x25, 0x27, 0x40, 0xd9, 0x9b, 0xc1);
DEFINE_GUID(IID_IWMVideoMediaProps, 0x96406bcf, 0x2b2b, 0x11d3, 0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff);

MIDL_INTERFACE("96406be5-2b2b-11d3-b36b-00c04f6108ff")
IWMWriterFileSink : public IWMWriterSink {
    virtual HRESULT STDMETHODCALLTYPE Open(LPCWSTR pwszFilename) = 0;
};

MIDL_INTERFACE("14282ba7-4aef-4205-8ce5-c229035a05bc")
IWMWriterFileSink2 : public IWMWriterFileSink {
    virtual HRESULT STDMETHODCALLTYPE Start(QWORD cnsStartTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop(QWORD cnsStopTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsStopped(BOOL* pfStopped) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFileDuration(QWORD* pcnsDuration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFileSize(QWORD* pcbFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsClosed(BOOL* pfClosed) = 0;
};

MIDL_INTERFACE("cf4b1f99-4de2-4e49-a363-252740d99bc1")
IWMRegisterCallback : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Advise(IWMStatusCallback* pCallback, void* pvContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(IWMStatusCallback* pCallback, void* pvContext) = 0;
};

MIDL_INTERFACE("96406bcf-2b2b-11d3-b36b-00c04f6108ff")
IWMVideoMediaProps : public IWMMediaProps {
    virtual HRESULT STDMETHODCALLTYPE GetMaxKeyFrameSpacing(LONGLONG* pllTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaxKeyFrameSpacing(LONGLONG llTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQuality(DWORD* pdwQuality) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetQuality(DWORD dwQuality) = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IWMWriterFileSink, 0x96406be5, 0x2b2b, 0x11d3, 0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff)
__CRT_UUID_DECL(IWMWriterFileSink2, 0x14282ba7, 0x4aef, 0x4205, 0x8c, 0xe5, 0xc2, 0x29, 0x03, 0x5a, 0x05, 0xbc)
__CRT_UUID_DECL(IWMRegisterCallback, 0xcf4b1f99, 0x4de2, 0x4e49, 0xa3, 0x63, 0x25, 0x27, 0x40, 0xd9, 0x9b, 0xc1)
__CRT_UUID_DECL(IWMVideoMediaProps, 0x96406bcf, 0x2b2b, 0x11d3, 0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff)
#endif

#endif // KWWMF_DECLARED_SINKS

// The entry points (WINAPI, exported by name).
typedef HRESULT(WINAPI* PFN_WMCreateProfileManager)(IWMProfileManager** ppProfileManager);
typedef HRESULT(WINAPI* PFN_WMCreateWriter)(IUnknown* pUnkCert, IWMWriter** ppWriter);
typedef HRESULT(WINAPI* PFN_WMCreateWriterFileSink)(IWMWriterFileSink** ppSink);

struct WmfFunctions {
    PFN_WMCreateProfileManager CreateProfileManager;
    PFN_WMCreateWriter CreateWriter;
    PFN_WMCreateWriterFileSink CreateWriterFileSink;
};

enum WmfRuntimeKind { kWmfRuntimeNone = 0, kWmfRuntimeStandIn, kWmfRuntimeSystem, kWmfRuntimePath, kWmfRuntimeInjected };

// The entry points of the chosen run time; the module stays loaded. A failure to resolve
// is returned (and returned again on later calls).
HRESULT WmfGetFunctions(const WmfFunctions** ppFunctions);
// Which run time WmfGetFunctions chose (kWmfRuntimeNone before the first call or after a
// failure).
WmfRuntimeKind WmfGetRuntimeKind();
// Tests: every later WmfGetFunctions answers this table (copied); null returns to the
// normal resolution.
void WmfSetFunctionsForTest(const WmfFunctions* pFunctions);
