// MP3 files as PCM: the frame headers are walked to find the audio and to count its
// samples (an ID3v2 tag in front, a leading Xing/Info/VBRI frame and anything after the last
// whole frame are left out), and the frames are decoded by libmpg123, gapless: the encoder's
// delay and padding that a LAME/Xing header declares are cut off (with the decoder's own
// delay), so a track holds the sound the file was made of and nothing before it.
#include <windows.h>

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "AudioPcm.h"

namespace optavo {

namespace {

struct FrameHeader {
    int version = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    DWORD rate = 0;
    int channels = 0;
    DWORD kbps = 0;
    DWORD length = 0;  // bytes of the whole frame
    DWORD samples = 0;
};

// A layer III frame header; false for anything else (free-format frames included).
bool ParseHeader(const uint8_t* p, FrameHeader& h)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3, layer = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || (p[3] & 3) == 2)
        return false;
    static const DWORD kRates1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const DWORD kRates2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const DWORD kSampleRates[3] = {44100, 48000, 32000};
    h.version = version;
    h.kbps = version == 3 ? kRates1[bitrateIndex] : kRates2[bitrateIndex];
    h.rate = kSampleRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    h.samples = version == 3 ? 1152 : 576;
    h.length = h.samples / 8 * h.kbps * 1000 / h.rate + padding;
    return h.length >= 4;
}

bool SameStream(const FrameHeader& a, const FrameHeader& b)
{
    return a.version == b.version && a.rate == b.rate && a.channels == b.channels;
}

// The frame of an encoder's summary (Xing, Info or VBRI) carries no audio.
bool IsSummaryFrame(const uint8_t* frame, DWORD available, const FrameHeader& h)
{
    const DWORD side = h.version == 3 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    if (available >= 4 + side + 4 && (!memcmp(frame + 4 + side, "Xing", 4) || !memcmp(frame + 4 + side, "Info", 4)))
        return true;
    return available >= 36 + 4 && !memcmp(frame + 36, "VBRI", 4);
}

class Mp3Pcm : public PcmSource {
public:
    ~Mp3Pcm() override;
    bool Init(std::unique_ptr<InputFile> file, AudioError& err);
    bool Read(float* out, size_t max, size_t* got, AudioError& err) override;

private:
    bool Scan(AudioError& err);
    bool OpenDecoder(AudioError& err);
    // Feeds the decoder the next piece of the file; sets fedAll_ after the last one.
    bool Feed(AudioError& err);

    std::unique_ptr<InputFile> file_;
    FrameHeader first_;
    uint64_t streamStart_ = 0;  // the first frame (a summary frame included: it holds the delays)
    uint64_t dataEnd_ = 0, filePos_ = 0;
    mpg123_handle* decoder_ = nullptr;
    std::vector<uint8_t> feed_;
    std::vector<int16_t> pcm_;  // decoded, not yet handed out
    size_t pcmPos_ = 0;
    bool fedAll_ = false;
    bool done_ = false;
};

Mp3Pcm::~Mp3Pcm()
{
    if (decoder_)
        mpg123_delete(decoder_);
}

bool Mp3Pcm::Init(std::unique_ptr<InputFile> file, AudioError& err)
{
    file_ = std::move(file);
    return Scan(err) && OpenDecoder(err);
}

bool Mp3Pcm::Scan(AudioError& err)
{
    const uint64_t size = file_->Size();
    uint64_t pos = 0;
    uint8_t tag[10];
    DWORD got = 0;
    if (!file_->Seek(0, err) || !file_->Read(tag, 10, &got, err))
        return false;
    if (got == 10 && !memcmp(tag, "ID3", 3) && (tag[6] | tag[7] | tag[8] | tag[9]) < 0x80) {
        const uint64_t body = static_cast<uint64_t>(tag[6]) << 21 | tag[7] << 14 | tag[8] << 7 | tag[9];
        pos = 10 + body + ((tag[5] & 0x10) ? 10 : 0);
    }
    // Frames are walked in a window of the file; a frame never spans more than the window.
    std::vector<uint8_t> window(1 << 18);
    uint64_t winStart = 0;
    DWORD winLen = 0;
    auto at = [&](uint64_t p, DWORD need) -> const uint8_t* {
        if (p >= winStart && p + need <= winStart + winLen)
            return &window[p - winStart];
        if (p + need > size)
            return nullptr;
        AudioError e;
        if (!file_->Seek(p, e) || !file_->Read(window.data(), static_cast<DWORD>(window.size()), &winLen, e))
            return nullptr;
        winStart = p;
        return winLen >= need ? window.data() : nullptr;
    };
    // The first frame: a header whose next frame (or the end of the file) follows it.
    const uint64_t searchEnd = std::min<uint64_t>(size, pos + (1 << 20));
    bool found = false;
    for (; pos + 4 <= searchEnd; ++pos) {
        const uint8_t* p = at(pos, 4);
        if (!p)
            break;
        FrameHeader h, next;
        if (!ParseHeader(p, h))
            continue;
        const uint64_t after = pos + h.length;
        const uint8_t* q = after + 4 <= size ? at(after, 4) : nullptr;
        if (after == size || (q && ParseHeader(q, next) && SameStream(h, next))) {
            first_ = h;
            found = true;
            break;
        }
    }
    if (!found)
        return AudioFail(err, kAudioInvalidInput, "not a supported audio file");
    channels = first_.channels;
    rate = first_.rate;
    streamStart_ = pos;
    uint64_t count = 0;
    bool firstFrame = true;
    for (;;) {
        const uint8_t* p = at(pos, 4);
        FrameHeader h;
        if (!p || !ParseHeader(p, h) || !SameStream(h, first_) || pos + h.length > size)
            break;
        if (firstFrame) {
            const uint8_t* whole = at(pos, std::min<DWORD>(h.length, 64));
            // A summary frame holds no audio: the decoder does not get it (some decode it as silence).
            if (!whole || !IsSummaryFrame(whole, std::min<DWORD>(h.length, 64), h))
                ++count;
            firstFrame = false;
        } else {
            ++count;
        }
        pos += h.length;
    }
    dataEnd_ = pos;
    frames = count * first_.samples;
    if (count == 0)
        return AudioFail(err, kAudioInvalidInput, "MP3 file without audio frames");
    filePos_ = streamStart_;
    return file_->Seek(streamStart_, err);
}

bool Mp3Pcm::OpenDecoder(AudioError& err)
{
    int code = MPG123_OK;
    decoder_ = mpg123_new(nullptr, &code);
    if (!decoder_)
        return AudioFail(err, kAudioSystemCall, "no MP3 decoder");
    mpg123_param(decoder_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    mpg123_format_none(decoder_);
    mpg123_format(decoder_, static_cast<long>(rate), channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(decoder_) != MPG123_OK)
        return AudioFail(err, kAudioSystemCall, "the MP3 decoder cannot start");
    feed_.resize(1 << 16);
    // The length the summary frame declares, delays and padding taken off. Without one every
    // frame is sound.
    for (;;) {
        long r = 0;
        int c = 0, e = 0;
        const int got = mpg123_getformat(decoder_, &r, &c, &e);
        if (got == MPG123_OK)
            break;
        if (got != MPG123_NEED_MORE || fedAll_)
            return AudioFail(err, kAudioInvalidInput, "MP3 file without audio frames");
        if (!Feed(err))
            return false;
    }
    const off_t length = mpg123_length(decoder_);
    if (length > 0 && static_cast<uint64_t>(length) < frames)
        frames = static_cast<uint64_t>(length);
    return true;
}

bool Mp3Pcm::Feed(AudioError& err)
{
    const DWORD room = static_cast<DWORD>(std::min<uint64_t>(feed_.size(), dataEnd_ - filePos_));
    DWORD got = 0;
    if (room > 0 && !file_->Read(feed_.data(), room, &got, err))
        return false;
    filePos_ += got;
    if (got < room || filePos_ >= dataEnd_)
        fedAll_ = true;  // the end (or the file shrank)
    if (got > 0 && mpg123_feed(decoder_, feed_.data(), got) != MPG123_OK)
        return AudioFail(err, kAudioSystemCall, "MP3 decoding failed");
    return true;
}

bool Mp3Pcm::Read(float* out, size_t max, size_t* got, AudioError& err)
{
    *got = 0;
    const size_t want = max * channels;
    while (pcm_.size() - pcmPos_ < want && !done_) {
        if (pcmPos_ > 0) {
            pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<ptrdiff_t>(pcmPos_));
            pcmPos_ = 0;
        }
        const size_t at = pcm_.size();
        pcm_.resize(at + 1152 * 4 * channels);
        size_t bytes = 0;
        const int r = mpg123_read(decoder_, reinterpret_cast<unsigned char*>(pcm_.data() + at),
                                  (pcm_.size() - at) * sizeof(int16_t), &bytes);
        pcm_.resize(at + bytes / sizeof(int16_t));
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT)
            continue;
        if (r == MPG123_NEED_MORE && !fedAll_) {
            if (!Feed(err))
                return false;
            continue;
        }
        // The end of the input, or damage the decoder cannot step over: what came is the sound.
        done_ = true;
    }
    const size_t n = std::min(want, pcm_.size() - pcmPos_) / channels * channels;
    for (size_t i = 0; i < n; ++i)
        out[i] = pcm_[pcmPos_ + i] / 32768.0f;
    pcmPos_ += n;
    *got = n / channels;
    return true;
}

}  // namespace

std::unique_ptr<PcmSource> OpenMp3Pcm(std::unique_ptr<InputFile> file, AudioError& err)
{
    auto mp3 = std::make_unique<Mp3Pcm>();
    if (!mp3->Init(std::move(file), err))
        return nullptr;
    return mp3;
}

}  // namespace optavo
