// CMediaType: an AM_MEDIA_TYPE that owns its format block, and the media type helpers.
// It adds no data and no virtual functions, so an AM_MEDIA_TYPE* may be read as a
// CMediaType* (the pins rely on that).
#pragma once
#include <windows.h>
#include <cguid.h>
#include <strmif.h>
#include <mmreg.h>

// The destructor is not virtual: deleting an object through an AM_MEDIA_TYPE pointer would skip it
// and leak the format block.
class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    explicit CMediaType(const GUID* majortype);
    // Copying the format block can fail, and with phr left NULL the caller is not told.
    CMediaType(const AM_MEDIA_TYPE& mt, HRESULT* phr = NULL);
    CMediaType(const CMediaType& mt, HRESULT* phr = NULL);
    ~CMediaType();

    CMediaType& operator=(const CMediaType& mt);
    CMediaType& operator=(const AM_MEDIA_TYPE& mt);
    BOOL operator==(const CMediaType& mt) const;
    BOOL operator!=(const CMediaType& mt) const { return !(*this == mt); }

    // Does the work of assignment but returns an HRESULT, which operator= cannot.
    HRESULT Set(const CMediaType& mt);
    HRESULT Set(const AM_MEDIA_TYPE& mt);

    // Looks at the major type only: a type with no subtype or format still passes.
    BOOL IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* p) { majortype = *p; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* p) { subtype = *p; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* p) { formattype = *p; }

    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    // SetVariableSize clears just the flag, so lSampleSize may still hold 4, say, while this
    // returns 0.
    ULONG GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }
    void SetSampleSize(ULONG sz);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    void SetTemporalCompression(BOOL bCompressed) { bTemporalCompression = bCompressed; }

    // Points at the object's own block, so do not keep it across a call that replaces the format.
    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    BOOL SetFormat(const BYTE* pFormat, ULONG length);
    void ResetFormatBuffer();
    BYTE* AllocFormatBuffer(ULONG length);
    BYTE* ReallocFormatBuffer(ULONG length);

    void InitMediaType();
    BOOL MatchesPartial(const CMediaType* ppartial) const;
    BOOL IsPartiallySpecified() const;
};

// Pairs with CreateMediaType and frees the structure too; FreeMediaType frees only what the
// structure owns, as suits a local variable.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt);
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc);
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);
HRESULT WINAPI CreateAudioMediaType(const WAVEFORMATEX* pwfx, AM_MEDIA_TYPE* pmt, BOOL bSetFormat);
