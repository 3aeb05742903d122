// CMediaType and the AM_MEDIA_TYPE helpers. Format blocks are always task memory, so a
// media type can be handed across modules and freed by the receiver.
#include "streams.h"

// Copies, compares and frees media types whose format block and pUnk are owned by the structure
// holding them. The free functions do the memory work, and CMediaType wraps them so that its
// destructor and Set release what it holds. CopyMediaType, CreateAudioMediaType and InitMediaType
// overwrite their target without freeing it, so whatever it owned must be released first, as Set
// does. FreeMediaType empties the structure but does not free it, and clears the pointers so that
// a second call does nothing; DeleteMediaType also frees the structure.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt)
{
    if (mt.cbFormat != 0 || mt.pbFormat != NULL) {
        CoTaskMemFree(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = NULL;
    }
    if (mt.pUnk != NULL) {
        mt.pUnk->Release();
        mt.pUnk = NULL;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt)
{
    if (pmt == NULL)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

// Makes a deep copy: the fields are copied first, then the format block is replaced by one of its
// own and pUnk gets a reference. A size without a block, or a block without a size, becomes an
// empty format.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource)
{
    CheckPointer(pmtTarget, E_POINTER);
    CheckPointer(pmtSource, E_POINTER);
    *pmtTarget = *pmtSource;
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat != NULL) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (pmtTarget->pbFormat == NULL) {
            // The plain copy brought over pUnk without a reference. Clearing it leaves a target
            // that owns nothing, so a later FreeMediaType releases nothing of the source's.
            pmtTarget->cbFormat = 0;
            pmtTarget->pUnk = NULL;
            return E_OUTOFMEMORY;
        }
        CopyMemory(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
    } else {
        pmtTarget->cbFormat = 0;
        pmtTarget->pbFormat = NULL;
    }
    if (pmtTarget->pUnk != NULL)
        pmtTarget->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc)
{
    if (pSrc == NULL)
        return NULL;
    AM_MEDIA_TYPE* pMediaType = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (pMediaType == NULL)
        return NULL;
    if (FAILED(CopyMediaType(pMediaType, pSrc))) {
        // The failed copy owns nothing, so only the structure itself has to go.
        CoTaskMemFree(pMediaType);
        return NULL;
    }
    return pMediaType;
}

HRESULT WINAPI CreateAudioMediaType(const WAVEFORMATEX* pwfx, AM_MEDIA_TYPE* pmt, BOOL bSetFormat)
{
    CheckPointer(pwfx, E_POINTER);
    CheckPointer(pmt, E_POINTER);
    ZeroMemory(pmt, sizeof *pmt);
    pmt->majortype = MEDIATYPE_Audio;
    // 22 is the size of the fields WAVEFORMATEXTENSIBLE adds to WAVEFORMATEX; with a smaller
    // cbSize, SubFormat may not be there to read.
    if (pwfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE && pwfx->cbSize >= 22)
        pmt->subtype = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(pwfx)->SubFormat;
    else {
        // The audio subtype GUID carries the format tag in its first 32 bits.
        pmt->subtype = MEDIASUBTYPE_PCM;
        pmt->subtype.Data1 = pwfx->wFormatTag;
    }
    pmt->formattype = FORMAT_WaveFormatEx;
    pmt->bFixedSizeSamples = TRUE;
    pmt->bTemporalCompression = FALSE;
    pmt->lSampleSize = pwfx->nBlockAlign;
    pmt->pUnk = NULL;
    if (bSetFormat) {
        // For PCM the extra bytes are dropped and cbSize is cleared below, so it cannot announce
        // data that was not copied. Other formats keep theirs: a cbSize of 22 gives 18 + 22 = 40
        // bytes.
        ULONG cb = pwfx->wFormatTag == WAVE_FORMAT_PCM ? sizeof(WAVEFORMATEX) : sizeof(WAVEFORMATEX) + pwfx->cbSize;
        pmt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(cb));
        if (pmt->pbFormat == NULL)
            return E_OUTOFMEMORY;
        CopyMemory(pmt->pbFormat, pwfx, cb > sizeof(WAVEFORMATEX) ? cb : sizeof(WAVEFORMATEX));
        if (pwfx->wFormatTag == WAVE_FORMAT_PCM)
            reinterpret_cast<WAVEFORMATEX*>(pmt->pbFormat)->cbSize = 0;
        // Set only once the block exists, so running out of memory leaves size and pointer both
        // empty.
        pmt->cbFormat = cb;
    }
    return S_OK;
}

// ---- CMediaType ------------------------------------------------------------------------
CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID* type)
{
    InitMediaType();
    majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& mt, HRESULT* phr)
{
    // The base fields hold no values yet, so the copy may overwrite them. *phr is written only on
    // failure.
    HRESULT hr = CopyMediaType(this, &mt);
    if (FAILED(hr)) {
        InitMediaType();
        if (phr)
            *phr = hr;
    }
}

CMediaType::CMediaType(const CMediaType& mt, HRESULT* phr) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(mt), phr) {}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const CMediaType& mt)
{
    // The result of Set is dropped here: if memory runs out, the object is left in its initial
    // state. Call Set directly where that matters.
    Set(mt);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& mt)
{
    Set(mt);
    return *this;
}

// Compares the three GUIDs and the bytes of the format block. The sample size, the fixed-size and
// compression flags and pUnk take no part, so types that differ only there are equal.
BOOL CMediaType::operator==(const CMediaType& mt) const
{
    return IsEqualGUID(majortype, mt.majortype) && IsEqualGUID(subtype, mt.subtype) &&
           IsEqualGUID(formattype, mt.formattype) && cbFormat == mt.cbFormat &&
           (cbFormat == 0 || pbFormat == mt.pbFormat ||
            (pbFormat != NULL && mt.pbFormat != NULL && memcmp(pbFormat, mt.pbFormat, cbFormat) == 0));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& mt)
{
    // Without this test, self-assignment would free the format block before copying it.
    if (&mt == static_cast<const AM_MEDIA_TYPE*>(this))
        return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &mt);
    if (FAILED(hr)) {
        // The old contents are already gone, so a failed Set leaves an initial type, not the
        // previous one.
        InitMediaType();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CMediaType::Set(const CMediaType& mt) { return Set(static_cast<const AM_MEDIA_TYPE&>(mt)); }

void CMediaType::SetSampleSize(ULONG sz)
{
    // Zero stands for samples of varying size.
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

// pformat must lie outside the current block, which AllocFormatBuffer may free before the copy. On
// failure the old format is kept.
BOOL CMediaType::SetFormat(const BYTE* pformat, ULONG cb)
{
    if (cb == 0) {
        ResetFormatBuffer();
        return TRUE;
    }
    if (AllocFormatBuffer(cb) == NULL)
        return FALSE;
    CopyMemory(pbFormat, pformat, cb);
    return TRUE;
}

void CMediaType::ResetFormatBuffer()
{
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    cbFormat = 0;
    pbFormat = NULL;
}

// A block of the same size is reused with its old bytes; a new one is uninitialised. The old block
// is freed only after the new one is allocated, so a NULL result changes nothing.
BYTE* CMediaType::AllocFormatBuffer(ULONG length)
{
    if (cbFormat == length && pbFormat != NULL)
        return pbFormat;
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (p == NULL)
        return NULL;
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = p;
    cbFormat = length;
    return p;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length)
{
    if (cbFormat == length && pbFormat != NULL)
        return pbFormat;
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (p == NULL)
        return NULL;
    if (pbFormat) {
        // Keeps the smaller of the two sizes: growing from 40 to 88 bytes preserves 40 and leaves
        // 48 uninitialised, and shrinking from 88 to 40 preserves the first 40.
        CopyMemory(p, pbFormat, cbFormat < length ? cbFormat : length);
        CoTaskMemFree(pbFormat);
    }
    pbFormat = p;
    cbFormat = length;
    return p;
}

// Sets the starting values without freeing anything, so it may run only when the object owns no
// block and no pUnk.
void CMediaType::InitMediaType()
{
    ZeroMemory(static_cast<AM_MEDIA_TYPE*>(this), sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const
{
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(subtype, GUID_NULL) ||
           IsEqualGUID(formattype, GUID_NULL);
}

// GUID_NULL is a wildcard in ppartial only, so the test is not symmetric. A null format type there
// skips the format block as well.
BOOL CMediaType::MatchesPartial(const CMediaType* ppartial) const
{
    if (!IsEqualGUID(ppartial->majortype, GUID_NULL) && !IsEqualGUID(majortype, ppartial->majortype))
        return FALSE;
    if (!IsEqualGUID(ppartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, ppartial->subtype))
        return FALSE;
    if (!IsEqualGUID(ppartial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, ppartial->formattype))
            return FALSE;
        // Once the format type is given, the block counts too: a partial type with an empty block
        // does not match one holding 18 bytes.
        if (cbFormat != ppartial->cbFormat)
            return FALSE;
        if (cbFormat != 0 && memcmp(pbFormat, ppartial->pbFormat, cbFormat) != 0)
            return FALSE;
    }
    return TRUE;
}
