// A record and notification sender without a reader behind it: the interface methods
// that belong to the reader and the saver answer E_NOTIMPL. Used by tests and tools.
#pragma once

#include "HttpInfo.h"

// Lets code that needs a CHttpInfo, such as a decoder, run without a station. The caller fills the
// inherited record through Info() with what the reader would have found, for example bitrate,
// channels and sample rate, and passes the object's address on. The overrides here exist to make
// the class concrete: they keep no state, and the control methods ignore their arguments and
// report failure.
class StubInfo : public CHttpInfo
{
public:
    // The out pointer is nulled as COM requires on failure. Even IID_IUnknown is refused, so the
    // object can be used only through its C++ type.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** p) override { *p = nullptr; return E_NOINTERFACE; }
    // The counts are constant and Release deletes nothing, so the object can live on the stack; it
    // must outlast whatever holds its address.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetEvents(HANDLE, HANDLE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefFileName(const char*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTimeStampFormat(const char*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTrackSplitting(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRecording(BOOL, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddFilterListEntry(LONG, const char*, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearFilterList(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPathForSaving(const char*, const char*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSecondFolder(const char*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStreamTitlePattern(const char*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPreceedingSucceedingTime(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUrl(const char*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Start() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSaveTempCopies(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTimeout(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddIgnoreListEntry(const char*, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetForcedSaverType(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExpectedBitrate(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllowedFormats(DWORD) override { return E_NOTIMPL; }
};

