// The writer filter's class id and its own interfaces: the contract between the filter and
// its callers (the filters manager's table, the tests, the Windows Media writer's profile
// calls). Include <initguid.h> before this header in exactly one file of a module.
#pragma once
#include <windows.h>
#include <unknwn.h>

// {ABD4F709-DC6B-484C-846B-7300537B7316}
DEFINE_GUID(CLSID_KwAviWriterMSFilter, 0xabd4f709, 0xdc6b, 0x484c, 0x84, 0x6b, 0x73, 0x00, 0x53, 0x7b, 0x73, 0x16);
// {AF8CE153-0BA9-4C5C-8E83-6A2B1CB1345F}
DEFINE_GUID(IID_IAviWriterMSConfig, 0xaf8ce153, 0x0ba9, 0x4c5c, 0x8e, 0x83, 0x6a, 0x2b, 0x1c, 0xb1, 0x34, 0x5f);
// {E035B1E0-AACB-4018-9343-E0F53C3281B3}
DEFINE_GUID(IID_IAviWriterMSAsfConfig, 0xe035b1e0, 0xaacb, 0x4018, 0x93, 0x43, 0xe0, 0xf5, 0x3c, 0x32, 0x81, 0xb3);
// {EDC846D3-7E03-4495-B486-79B52FB9E942}
DEFINE_GUID(IID_IAviWriterMSControl, 0xedc846d3, 0x7e03, 0x4495, 0xb4, 0x86, 0x79, 0xb5, 0x2f, 0xb9, 0xe9, 0x42);
// {BF78522F-BB81-40B4-9F64-7FB7A2BB279B}
DEFINE_GUID(IID_IDSAviWriterExPassThru, 0xbf78522f, 0xbb81, 0x40b4, 0x9f, 0x64, 0x7f, 0xb7, 0xa2, 0xbb, 0x27, 0x9b);
// {E6140CF9-5A7B-48CC-82C1-55FAD617CC86}
DEFINE_GUID(IID_IDSAviWriterEx, 0xe6140cf9, 0x5a7b, 0x48cc, 0x82, 0xc1, 0x55, 0xfa, 0xd6, 0x17, 0xcc, 0x86);
// {725B0B67-6638-4BB7-B7B8-E63AF892DD31}
DEFINE_GUID(IID_IDSAviWriterExControls, 0x725b0b67, 0x6638, 0x4bb7, 0xb7, 0xb8, 0xe6, 0x3a, 0xf8, 0x92, 0xdd, 0x31);
// {6F8437C2-0D71-46E7-BBB0-5A3FFCEAA45E}
DEFINE_GUID(IID_IDSAviWriterExPassThru_2, 0x6f8437c2, 0x0d71, 0x46e7, 0xbb, 0xb0, 0x5a, 0x3f, 0xfc, 0xea, 0xa4, 0x5e);

// Output modes of IAviWriterMSConfig.
enum KwAviWriterOutputMode { kAviWriterModeNone = 0, kAviWriterModeAvi = 1, kAviWriterModeAsf = 2,
                             kAviWriterModeAsfPassThrough = 3, kAviWriterModeWmv = 4 };

// Sizes of the Windows Media stream configuration records; each record begins with its size.
constexpr DWORD kWmfVideoStreamConfigSize = 408;
constexpr DWORD kWmfAudioStreamConfigSize = 384;

// The 37 words of IDSAviWriterEx's eleventh slot (kept for the slot's calling convention).
struct DSAviWriterExSlot11Args {
    DWORD words[37];
};
static_assert(sizeof(DSAviWriterExSlot11Args) == 148, "37 words");

MIDL_INTERFACE("AF8CE153-0BA9-4C5C-8E83-6A2B1CB1345F")
IAviWriterMSConfig : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetOutputMode(int* pMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputMode(int mode) = 0;
};

MIDL_INTERFACE("E035B1E0-AACB-4018-9343-E0F53C3281B3")
IAviWriterMSAsfConfig : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ResetProfile() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamConfigCount(int* pCount) = 0;
    // pConfig: a video record of kWmfVideoStreamConfigSize bytes.
    virtual HRESULT STDMETHODCALLTYPE SetVideoStreamConfig(const void* pConfig) = 0;
    // pConfig: an audio record of kWmfAudioStreamConfigSize bytes.
    virtual HRESULT STDMETHODCALLTYPE SetAudioStreamConfig(const void* pConfig) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2(void* pArg) = 0;
};

MIDL_INTERFACE("EDC846D3-7E03-4495-B486-79B52FB9E942")
IAviWriterMSControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ControlReserved() = 0;
};

MIDL_INTERFACE("BF78522F-BB81-40B4-9F64-7FB7A2BB279B")
IDSAviWriterExPassThru : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetBytesWritten(LONGLONG* pBytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE PassThruReserved(DWORD_PTR arg) = 0;
};

MIDL_INTERFACE("E6140CF9-5A7B-48CC-82C1-55FAD617CC86")
IDSAviWriterEx : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetMaxVolumeSize(LONGLONG bytes) = 0;                      // 3
    virtual HRESULT STDMETHODCALLTYPE GetMaxVolumeSize(LONGLONG* pBytes) = 0;                    // 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0;      // 5
    virtual HRESULT STDMETHODCALLTYPE Reserved6(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0;      // 6
    virtual HRESULT STDMETHODCALLTYPE SetFrameRate(double fps) = 0;                              // 7
    virtual HRESULT STDMETHODCALLTYPE GetFrameRate(double* pFps) = 0;                            // 8
    virtual HRESULT STDMETHODCALLTYPE Reserved9(DWORD_PTR a, DWORD_PTR b) = 0;                   // 9
    virtual HRESULT STDMETHODCALLTYPE Reserved10(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0;     // 10
    virtual HRESULT STDMETHODCALLTYPE Reserved11(DSAviWriterExSlot11Args args) = 0;              // 11
    virtual HRESULT STDMETHODCALLTYPE Reserved12(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0;     // 12
    virtual HRESULT STDMETHODCALLTYPE Reserved13(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0;     // 13
    virtual HRESULT STDMETHODCALLTYPE Reserved14(DWORD_PTR a, DWORD_PTR b) = 0;                  // 14
    virtual HRESULT STDMETHODCALLTYPE Reserved15(DWORD_PTR a, DWORD_PTR b) = 0;                  // 15
    virtual HRESULT STDMETHODCALLTYPE Reserved16(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d) = 0; // 16
    virtual HRESULT STDMETHODCALLTYPE Reserved17(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0;     // 17
    // Ends writing at once: the thread is stopped and the file finalised.
    virtual HRESULT STDMETHODCALLTYPE StopWriting() = 0;                                         // 18
};

MIDL_INTERFACE("725B0B67-6638-4BB7-B7B8-E63AF892DD31")
IDSAviWriterExControls : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ControlsReserved1(DWORD_PTR arg) = 0;
    virtual HRESULT STDMETHODCALLTYPE ControlsReserved2(DWORD_PTR arg) = 0;
    virtual HRESULT STDMETHODCALLTYPE ControlsReserved3(DWORD_PTR arg) = 0;
};

MIDL_INTERFACE("6F8437C2-0D71-46E7-BBB0-5A3FFCEAA45E")
IDSAviWriterExPassThru_2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetFramesWritten(LONGLONG* pFrames, DWORD_PTR arg) = 0;
};
