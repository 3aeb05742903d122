// Contract of the media reader module "KwVavMedia.dll": the format object decodes through it
// the files its own readers leave (WAV with compressed formats, Windows Media, whatever the
// program's media library builds a chain for). The module is built with the media library, a
// floor above the components, and the components' server loads it from the program's folder
// at its first use; the server itself links nothing of the library.
#pragma once

#include <windows.h>

// One opened file; only plain values cross the module boundary.
struct IVavMediaReader {
    virtual void STDMETHODCALLTYPE Release() = 0;
    // Opens the file. *isOgg tells whether the library took it for an Ogg stream (also when
    // the open fails); VAV_E_NO_DECODER for a kind the library knows but builds no chain for.
    virtual HRESULT STDMETHODCALLTYPE Open(LPCWSTR path, BOOL* isOgg) = 0;
    // Rate and channels of the decoded frames.
    virtual void STDMETHODCALLTYPE GetLayout(int* rate, int* channels) = 0;
    // Frames of the whole file, -1 when not known.
    virtual LONGLONG STDMETHODCALLTYPE Frames() = 0;
    // The name of the file's own format, valid as long as the reader.
    virtual LPCSTR STDMETHODCALLTYPE FormatName() = 0;
    // Up to maxFrames interleaved 16-bit frames; *got 0 (with S_OK) at the end of the file.
    virtual HRESULT STDMETHODCALLTYPE Read(short* dst, SIZE_T maxFrames, SIZE_T* got) = 0;
};

// The module's one export, under this name: a new reader (not opened) in *reader.
#define VAV_MEDIA_READER_EXPORT "VavCreateMediaReader"
typedef HRESULT(WINAPI* VavCreateMediaReaderFn)(IVavMediaReader** reader);
