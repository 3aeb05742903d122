// A saver owner without a network reader behind it: the stream title comes from the
// metadata buffer that the test or tool fills; the reader's own methods answer E_NOTIMPL.
#pragma once

#include "HttpFilesSaver.h"

#include <cstring>
#include <string>

class StubReader : public CHttpFilesSaver
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** p) override { *p = nullptr; return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetEvents(HANDLE, HANDLE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUrl(const char* url) override { StoreUrl(url); return S_OK; }
    HRESULT STDMETHODCALLTYPE Start() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTimeout(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExpectedBitrate(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllowedFormats(DWORD) override { return E_NOTIMPL; }

    // Puts an in-band metadata block carrying the title into the metadata buffer.
    void SetMetadataTitle(const std::string& title)
    {
        char* buffer = MetadataBuffer();
        std::memset(buffer, 0, HTTPRADIO_TEXT_SIZE);
        const std::string block = "StreamTitle='" + title + "';StreamUrl='';";
        std::memcpy(buffer, block.data(), std::min<size_t>(block.size(), HTTPRADIO_TEXT_SIZE - 1));
    }
};
