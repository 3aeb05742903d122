// The title and author an audio file carries in its own tags: an ID3 version 2 tag at the
// start or a version 1 tag in the last 128 bytes of MPEG audio, the Vorbis comments of an
// Ogg Vorbis stream; and the stream its first header describes. Plain C++ over byte buffers (the file is read by the caller), so the
// readers also build natively for fuzzing. Texts come out as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dslibtags {

struct TagTexts {
    std::string title;
    std::string author;
    std::string album;
    bool Empty() const { return title.empty() && author.empty() && album.empty(); }
};

// An ID3v2 tag (versions 2.2 to 2.4) at the start of `data`; fields found overwrite `out`.
// False when the data holds no such tag.
bool ReadId3v2(const uint8_t* data, size_t size, TagTexts* out);
// An ID3v1 tag in a file's last 128 bytes (Latin-1 texts, spaces and zeros trimmed).
bool ReadId3v1(const uint8_t* last128, size_t size, TagTexts* out);
// The Vorbis comments (TITLE, ARTIST) of the first logical stream of Ogg pages at the start
// of `data`; a comment packet cut off by the end of the data gives the fields it holds.
bool ReadVorbisComments(const uint8_t* data, size_t size, TagTexts* out);

// The stream a file describes in its own first header, before any decoder.
struct StreamHeader {
    uint16_t formatTag = 0;       // 0x50 MPEG layers 1 and 2, 0x55 layer 3, 0x674F Ogg Vorbis
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSecond = 0;   // the frame's bitrate (the average a Xing header gives of a variable
                                  // one); the nominal one of a Vorbis stream
};
// The first MPEG audio frame of `data` (after an ID3 version 2 tag) whose next frame, where the
// data reaches it, begins with a matching header.
bool ReadMpegAudioHeader(const uint8_t* data, size_t size, StreamHeader* out);
// The identification header of the first Vorbis stream in the Ogg pages at the start of `data`.
bool ReadVorbisHeader(const uint8_t* data, size_t size, StreamHeader* out);

// What the readers look at: the file's first bytes up to this many.
constexpr size_t kHeadBytes = 256 * 1024;

}  // namespace dslibtags
