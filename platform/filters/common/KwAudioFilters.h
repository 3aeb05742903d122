// Contract of the audio file writing filters: the audio file writer, the Ogg Vorbis encoder
// and the two MP3 encoders (one around the LAME encoder library, one around an ACM codec).
// The media library's audio encoders build graphs from them and drive them through the
// interfaces below; the filter modules implement them. Class ids are those of the filters
// manager's table; the four output format ids are the ones the encoders' jobs carry.
#pragma once

#include <windows.h>
#include <unknwn.h>

// ---- class ids (rows of the filters manager's table) ----------------------------------
// {9B797D82-4C44-434F-9FF7-74C21585AB1C}  "KwAudioWriter.ax"
inline constexpr CLSID CLSID_KwAudioWriter =
    {0x9b797d82, 0x4c44, 0x434f, {0x9f, 0xf7, 0x74, 0xc2, 0x15, 0x85, 0xab, 0x1c}};
// {6A637D79-197D-4EA1-90BC-C0F9E1BDB7D9}  "KwOggVorbisEncoder.ax"
inline constexpr CLSID CLSID_KwOggVorbisEncoder =
    {0x6a637d79, 0x197d, 0x4ea1, {0x90, 0xbc, 0xc0, 0xf9, 0xe1, 0xbd, 0xb7, 0xd9}};
// {0ECDF276-FE04-4929-8F5A-47D13C29C5DA}  "KwMp3Encoder.ax" (LAME encoder library)
inline constexpr CLSID CLSID_KwMp3Encoder =
    {0x0ecdf276, 0xfe04, 0x4929, {0x8f, 0x5a, 0x47, 0xd1, 0x3c, 0x29, 0xc5, 0xda}};
// {0F008FEE-5950-4567-8579-E8887A738A6A}  "KwMp3AcmEncoder.ax" (ACM codec)
inline constexpr CLSID CLSID_KwMp3AcmEncoder =
    {0x0f008fee, 0x5950, 0x4567, {0x85, 0x79, 0xe8, 0x88, 0x7a, 0x73, 0x8a, 0x6a}};

// ---- output format ids: what the writer writes ----------------------------------------
// {FAD40D11-DD16-4DBA-8B86-2E7910EB78F8}  RIFF WAVE from PCM
inline constexpr GUID OutputFormatWav =
    {0xfad40d11, 0xdd16, 0x4dba, {0x8b, 0x86, 0x2e, 0x79, 0x10, 0xeb, 0x78, 0xf8}};
// {BCA934C5-8BF8-4240-B412-DD3B2C787E94}  Ogg pages from the Ogg Vorbis encoder
inline constexpr GUID OutputFormatOgg =
    {0xbca934c5, 0x8bf8, 0x4240, {0xb4, 0x12, 0xdd, 0x3b, 0x2c, 0x78, 0x7e, 0x94}};
// {1ED75155-991B-416A-B1DE-DAD4A62FF139}  Windows Media Audio: known, but not written
//                                          (the writer's format call refuses it)
inline constexpr GUID OutputFormatWma =
    {0x1ed75155, 0x991b, 0x416a, {0xb1, 0xde, 0xda, 0xd4, 0xa6, 0x2f, 0xf1, 0x39}};
// {B2A21E65-AB7C-4A27-9A61-522C83121C19}  MP3 frames (ID3v2.3 tag first, ID3v1 tag last)
inline constexpr GUID OutputFormatMp3 =
    {0xb2a21e65, 0xab7c, 0x4a27, {0x9a, 0x61, 0x52, 0x2c, 0x83, 0x12, 0x1c, 0x19}};

// Media subtype of an Ogg byte stream (major type MEDIATYPE_Stream): the Ogg encoder's
// output and what the asynchronous file reader reports for an Ogg file once the Ogg
// encoder module is registered.
// {D2855FA9-61A7-4DB0-B979-71F297C17A04}
inline constexpr GUID MEDIASUBTYPE_KwOggStream =
    {0xd2855fa9, 0x61a7, 0x4db0, {0xb9, 0x79, 0x71, 0xf2, 0x97, 0xc1, 0x7a, 0x04}};

// ---- interfaces ------------------------------------------------------------------------
// {0E9C7E3B-68C5-4753-AE00-B1A210E3220C}
inline constexpr IID IID_IKwAudioWriter =
    {0x0e9c7e3b, 0x68c5, 0x4753, {0xae, 0x00, 0xb1, 0xa2, 0x10, 0xe3, 0x22, 0x0c}};
// {04677757-87E2-4ED7-AEA0-53A8E2E0008C}
inline constexpr IID IID_IKwAudioFormat =
    {0x04677757, 0x87e2, 0x4ed7, {0xae, 0xa0, 0x53, 0xa8, 0xe2, 0xe0, 0x00, 0x8c}};
// {61D65478-33CF-4FBE-85B4-7BC102C99AF8}
inline constexpr IID IID_IKwAudioTags =
    {0x61d65478, 0x33cf, 0x4fbe, {0x85, 0xb4, 0x7b, 0xc1, 0x02, 0xc9, 0x9a, 0xf8}};
// {B9F1F844-AF0F-425C-A1EC-99D1DBDCEAB6}
inline constexpr IID IID_IKwAudioAppend =
    {0xb9f1f844, 0xaf0f, 0x425c, {0xa1, 0xec, 0x99, 0xd1, 0xdb, 0xdc, 0xea, 0xb6}};
// {68CCF4C1-5428-46B7-B82F-6005898E404B}
inline constexpr IID IID_IKwAudioFileClosed =
    {0x68ccf4c1, 0x5428, 0x46b7, {0xb8, 0x2f, 0x60, 0x05, 0x89, 0x8e, 0x40, 0x4b}};

// The writer's own interface. The writer also answers IFileSinkFilter2, IKwAudioTags,
// IKwAudioAppend and IKwAudioFormat; the latter is the format call of the Windows Media Audio
// path, which always fails (no such encoder here), so such a job is skipped.
struct IKwAudioWriter : public IUnknown {
    // One of the four output format ids; E_INVALIDARG for any other id, VFW_E_WRONG_STATE
    // while the input pin is connected. The default is OutputFormatWav.
    virtual HRESULT STDMETHODCALLTYPE SetOutputFormat(REFGUID format) = 0;   // slot 3
    // Bytes in the output file so far (headers and tags included); after Finalize the
    // size of the finished file. E_POINTER for null.
    virtual HRESULT STDMETHODCALLTYPE GetBytesWritten(LONGLONG* bytes) = 0;  // slot 4
    // Ends the file: final sizes (WAV), ID3v1 tag (MP3), closes it, then tells the filter
    // upstream of the input pin through IKwAudioFileClosed. S_FALSE when no file is open.
    // The file otherwise stays open across Stop and Run, so several runs make one file.
    virtual HRESULT STDMETHODCALLTYPE Finalize() = 0;                        // slot 5
    // What Finalize does after a failed write (a full disk): by default it deletes the
    // unfinished file and returns the failure. With `keep` it keeps the file up to the last
    // whole sample that reached the disk, with final sizes, and still returns the failure
    // (the file is then complete, but shorter than what was delivered). Set before the run.
    virtual HRESULT STDMETHODCALLTYPE SetKeepOnFailure(BOOL keep) = 0;      // slot 6
};

// An encoder's output format. In: sample rate (Hz), channels, bits per sample of the PCM
// input, bitrate (bits per second), and an optional quality mode (null: constant bitrate;
// 3: variable bitrate). S_OK when taken as given; S_FALSE when some value was adjusted
// to the nearest one the encoder supports, the adjusted values written back; a failure
// when the encoder cannot work with the input at all.
struct IKwAudioFormat : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFormat(int* sampleRate, int* channels, int* bitsPerSample,
                                                int* bitsPerSecond, const int* qualityMode) = 0; // slot 3
};

// Tags for the output file: key ("title", "artist", "album", "year", "comment"; other keys
// are kept where the format has room for them) and value, both in code page 1252. A key
// given again replaces its value. E_POINTER for null texts.
struct IKwAudioTags : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetTag(const char* key, const char* value) = 0; // slot 3
};

// Append switch of a multi-segment job: TRUE before the first segment runs, FALSE once
// the last one has started. While it is on, the end of a segment's stream does not end
// the encoded stream: the next run continues it.
struct IKwAudioAppend : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetAppend(BOOL append) = 0; // slot 3
};

// Answered by an encoder that has to touch the finished file (the LAME encoder writes the
// Info tag of a variable-bitrate stream): the writer calls it after it closed the file.
struct IKwAudioFileClosed : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE FileClosed(LPCWSTR path) = 0; // slot 3
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IKwAudioWriter, 0x0e9c7e3b, 0x68c5, 0x4753, 0xae, 0x00, 0xb1, 0xa2, 0x10, 0xe3, 0x22, 0x0c)
__CRT_UUID_DECL(IKwAudioFormat, 0x04677757, 0x87e2, 0x4ed7, 0xae, 0xa0, 0x53, 0xa8, 0xe2, 0xe0, 0x00, 0x8c)
__CRT_UUID_DECL(IKwAudioTags, 0x61d65478, 0x33cf, 0x4fbe, 0x85, 0xb4, 0x7b, 0xc1, 0x02, 0xc9, 0x9a, 0xf8)
__CRT_UUID_DECL(IKwAudioAppend, 0xb9f1f844, 0xaf0f, 0x425c, 0xa1, 0xec, 0x99, 0xd1, 0xdb, 0xdc, 0xea, 0xb6)
__CRT_UUID_DECL(IKwAudioFileClosed, 0x68ccf4c1, 0x5428, 0x46b7, 0xb8, 0x2f, 0x60, 0x05, 0x89, 0x8e, 0x40, 0x4b)
#endif
