// Encoding interleaved 16-bit blocks into a file: WAV through the project's audio writer
// module, MP3 through its LAME encoder module, Ogg Vorbis through its Ogg Vorbis encoder
// module, each followed by the writer. Blocks arrive in the layout the caller feeds and are
// converted to the target's rate and channels first. The writer builds the file under a
// temporary name and gives it its name only when it is complete.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "VavComponents.h"
#include "VavPcmConvert.h"
#include "VavTargetFormat.h"

struct IBaseFilter;
struct IVavPcmSource;

namespace vav {

class FilterGraph;

class AudioEncoder {
public:
    AudioEncoder() = default;
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    // Whether the encoders here take the target as given: an MPEG rate and one or two
    // channels for MP3 (the bitrate becomes the nearest the rate allows); for Ogg Vorbis
    // the rate, channels and the bitrate itself, with minimum <= bitrate <= maximum where
    // they are set. False for kinds without an encoder.
    static bool Accepts(const TargetFormat& target);

    // Builds the encoding graph and opens the file. The blocks are taken to come in the
    // target's layout until SetInputLayout says otherwise. With `keepOnFailure` a file whose
    // writing failed keeps what reached the disk (a recording cannot be made again).
    HRESULT Open(const std::wstring& path, const TargetFormat& target, bool keepOnFailure = false);
    // Tags (key, value in code page 1252) of the files opened from now on: ID3 tags of an MP3
    // file, Vorbis comments of an Ogg Vorbis one; a WAV file has none.
    void SetTags(std::vector<std::pair<std::string, std::string>> tags) { m_tags = std::move(tags); }
    bool IsOpen() const { return m_source != nullptr; }
    // The layout of the blocks Write gets; only before the first block.
    HRESULT SetInputLayout(PcmLayout input);
    HRESULT Write(const int16_t* samples, size_t count);
    // Ends the stream and the file; the first failure of the whole file is returned (the
    // incomplete file is then not kept, unless opened to keep it).
    HRESULT Close();

private:
    HRESULT BuildGraph(const std::wstring& path, const TargetFormat& target, bool keepOnFailure);
    HRESULT FinishFile();
    void Teardown();

    FilterGraph* m_graph = nullptr;
    IBaseFilter* m_sourceFilter = nullptr;
    IVavPcmSource* m_source = nullptr;
    IUnknown* m_writer = nullptr;      // the writer filter
    PcmConverter m_converter;
    std::vector<int16_t> m_converted;
    HRESULT m_failure = S_OK;
    bool m_written = false;
    bool m_keepOnFailure = false;
    std::vector<std::pair<std::string, std::string>> m_tags;
};

}  // namespace vav
