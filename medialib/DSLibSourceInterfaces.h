// Interfaces that every source object of the library answers: the description of what it
// opened (IDSLibSourceMediaInfo), the content texts without IDispatch (IDSLibAMMediaContent)
// and the choice of audio and sub-picture streams (ISourceStreamSelector).
#pragma once

#include "DSLibSystem.h"
#include "DSLibMediaInfo.h"

#include <DvdStreamInfo.h>

// {14A962E2-5DCB-463C-B12C-CFE3412A7A1F}
inline constexpr IID IID_IDSLibSourceMediaInfo =
    {0x14a962e2, 0x5dcb, 0x463c, {0xb1, 0x2c, 0xcf, 0xe3, 0x41, 0x2a, 0x7a, 0x1f}};
// {44AD9BBD-3E8B-40B7-BF56-7FDACC2158E4}
inline constexpr IID IID_IDSLibAMMediaContent =
    {0x44ad9bbd, 0x3e8b, 0x40b7, {0xbf, 0x56, 0x7f, 0xda, 0xcc, 0x21, 0x58, 0xe4}};
// {2E5D2773-783B-4633-8DAE-B848F60B01A4}
inline constexpr IID IID_ISourceStreamSelector =
    {0x2e5d2773, 0x783b, 0x4633, {0x8d, 0xae, 0xb8, 0x48, 0xf6, 0x0b, 0x01, 0xa4}};

struct IDSLibSourceMediaInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSourceInfo(MediaSourceInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamCount(int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoStreamCount(int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamInfo(int index, MediaAudioStreamInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoStreamInfo(int index, MediaVideoStreamInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSourceAudioStreamInfo(int index, MediaAudioStreamInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSourceVideoStreamInfo(int index, MediaVideoStreamInfo* info) = 0;
};

// The content getters of IAMMediaContent, without IDispatch.
struct IDSLibAMMediaContent : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_AuthorName(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Title(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Rating(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Description(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Copyright(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BaseURL(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LogoURL(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LogoIconURL(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WatermarkURL(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MoreInfoURL(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MoreInfoBannerImage(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MoreInfoBannerURL(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MoreInfoText(BSTR* text) = 0;
};

// Audio and sub-picture streams of a source with several (a DVD title): the second argument
// of each selection is not used.
struct ISourceStreamSelector : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamCount(int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamInfo(int index, BYTE* selected, DvdAudioStreamInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectAudioStream(int index, int unused) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectAudioStreamById(int streamId, int unused) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubpictureCount(int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubpictureInfo(int index, BYTE* selected, DvdSubpictureInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectSubpicture(int index, int unused) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectSubpictureById(int streamId, int unused) = 0;
};
