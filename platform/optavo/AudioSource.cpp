// Audio files as CD audio: the WAV reader, and the conversion of any reader's samples to
// 44.1 kHz 16-bit stereo (channels mixed down, the rate changed by a windowed-sinc
// interpolator, samples rounded to 16 bits).
//
// A 44.1 kHz file of one or two channels of 8 or 16 bits comes out bit for bit as stored
// (a mono file on both sides); every other file goes through floating point.
#include "AudioSource.h"

#include <mmreg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AudioPcm.h"

namespace optavo {

// Returns false whatever it is given, so that a failing bool function can fill err and leave in
// one statement. All three fields are overwritten, so nothing of an earlier error remains.
bool AudioFail(AudioError& err, DWORD en, const std::string& text, DWORD se)
{
    err.en = en;
    err.se = se;
    err.text = text;
    return false;
}

// ---- file access --------------------------------------------------------------------------
InputFile::~InputFile()
{
    if (h_ != INVALID_HANDLE_VALUE)
        CloseHandle(h_);
}

// For calls that failed just before: the system error is read first, because building the message
// string may call the system and change it.
bool InputFile::Fail(const char* what, AudioError& err)
{
    const DWORD se = GetLastError();
    return AudioFail(err, kAudioSystemCall, std::string(what) + " '" + path_ + "'", se);
}

// Meant to be called once per object, since a second call would overwrite the handle without
// closing it. Any failure to open, not just a missing file, gives kAudioNotFound, with the system
// error telling the cases apart.
bool InputFile::Open(const char* path, AudioError& err)
{
    path_ = path ? path : "";
    h_ = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                     nullptr);
    if (h_ == INVALID_HANDLE_VALUE) {
        const DWORD se = GetLastError();
        return AudioFail(err, kAudioNotFound, "cannot open '" + path_ + "'", se);
    }
    LARGE_INTEGER li{};
    if (!GetFileSizeEx(h_, &li))
        return Fail("cannot read the size of", err);
    size_ = static_cast<uint64_t>(li.QuadPart);
    return true;
}

bool InputFile::Seek(uint64_t pos, AudioError& err)
{
    LARGE_INTEGER li;
    li.QuadPart = static_cast<LONGLONG>(pos);
    return SetFilePointerEx(h_, li, nullptr, FILE_BEGIN) ? true : Fail("cannot seek in", err);
}

// Repeats ReadFile until n bytes have come or it delivers none, which marks the end of the file. A
// short count therefore means the end to callers such as WavPcm::Init. On failure *got is left
// untouched.
bool InputFile::Read(void* p, DWORD n, DWORD* got, AudioError& err)
{
    DWORD total = 0;
    while (total < n) {
        DWORD k = 0;
        if (!ReadFile(h_, static_cast<char*>(p) + total, n - total, &k, nullptr))
            return Fail("cannot read", err);
        if (k == 0)
            break;
        total += k;
    }
    *got = total;
    return true;
}

namespace {

constexpr DWORD kCdRate = 44100;
constexpr int kMaxChannels = 32;
constexpr DWORD kMinRate = 1000, kMaxRate = 768000;
constexpr double kPi = 3.14159265358979323846;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift, because a value of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// ---- WAV ----------------------------------------------------------------------------------
class WavPcm : public PcmSource {
public:
    enum Kind { kInt, kFloat };

    bool Init(std::unique_ptr<InputFile> file, AudioError& err);
    bool Read(float* out, size_t max, size_t* got, AudioError& err) override;

private:
    std::unique_ptr<InputFile> file_;
    Kind kind_ = kInt;
    int bytes_ = 2;  // per sample
    // Bytes of sample data not yet read; Init makes it a whole number of frames and Read keeps it
    // so.
    uint64_t left_ = 0;
    std::vector<uint8_t> raw_;
};

// Walks the RIFF chunks from offset 12 until the data chunk, remembering the format on the way and
// skipping other chunks. On success the file stands at the first sample, which Read relies on
// because it never seeks.
bool WavPcm::Init(std::unique_ptr<InputFile> file, AudioError& err)
{
    file_ = std::move(file);
    uint8_t hdr[12];
    DWORD got = 0;
    if (!file_->Seek(0, err) || !file_->Read(hdr, 12, &got, err))
        return false;
    if (got != 12 || memcmp(hdr, "RIFF", 4) || memcmp(hdr + 8, "WAVE", 4))
        return AudioFail(err, kAudioInvalidInput, "not a WAV file");
    bool haveFormat = false;
    WORD tag = 0, bits = 0, align = 0;
    uint64_t pos = 12;
    const uint64_t size = file_->Size();
    while (pos + 8 <= size) {
        uint8_t ch[8];
        if (!file_->Seek(pos, err) || !file_->Read(ch, 8, &got, err))
            return false;
        if (got != 8)
            break;
        const uint32_t len = Le32(ch + 4);
        if (!memcmp(ch, "fmt ", 4)) {
            uint8_t f[40] = {};
            if (len < 16)
                return AudioFail(err, kAudioInvalidInput, "damaged WAV format");
            // Takes at most the 40 bytes that f holds, however long the chunk claims to be. The
            // first 16 are required, while the extensible form needs all 40.
            if (!file_->Read(f, std::min<uint32_t>(len, sizeof f), &got, err))
                return false;
            if (got < 16)
                return AudioFail(err, kAudioInvalidInput, "damaged WAV format");
            tag = Le16(f);
            channels = Le16(f + 2);
            rate = Le32(f + 4);
            align = Le16(f + 12);
            bits = Le16(f + 14);
            if (tag == WAVE_FORMAT_EXTENSIBLE) {
                // The sub-format's first two bytes are the plain format tag; the rest is fixed.
                static const uint8_t kBase[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
                if (len < 40 || got < 40 || memcmp(f + 26, kBase, sizeof kBase))
                    return AudioFail(err, kAudioInvalidInput, "unsupported WAV format");
                tag = Le16(f + 24);
            }
            haveFormat = true;
        } else if (!memcmp(ch, "data", 4)) {
            if (!haveFormat)
                return AudioFail(err, kAudioInvalidInput, "WAV data before its format");
            // The loop condition guarantees pos + 8 <= size, so size - start below cannot wrap
            // below zero.
            const uint64_t start = pos + 8;
            // A header that promises more than the file holds (a cut file, or a streamed one that
            // never had its sizes written) gives what is there.
            left_ = std::min<uint64_t>(len, size - start);
            if (tag == WAVE_FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
                kind_ = kInt;
            } else if (tag == WAVE_FORMAT_IEEE_FLOAT && (bits == 32 || bits == 64)) {
                kind_ = kFloat;
            } else {
                return AudioFail(
                    err, kAudioInvalidInput,
                    "unsupported WAV format (tag " + std::to_string(tag) + ", " + std::to_string(bits) + " bits)");
            }
            // The divisor is exact, as just the sizes 8, 16, 24, 32 and 64 get this far. The test
            // of align that follows makes sure that frames are packed without padding, because
            // Read steps through them by bytes_ alone; it also keeps align from being zero in the
            // division.
            bytes_ = bits / 8;
            if (channels < 1 || channels > kMaxChannels || rate < kMinRate || rate > kMaxRate ||
                align != channels * bytes_)
                return AudioFail(err, kAudioInvalidInput,
                                 "unsupported WAV format (" + std::to_string(channels) + " channels, " +
                                     std::to_string(rate) + " Hz)");
            // An incomplete last frame is dropped: 1003 bytes of 16-bit stereo give 250 frames,
            // and left_ becomes 1000.
            frames = left_ / align;
            left_ = frames * align;
            return file_->Seek(start, err);
        }
        // RIFF chunks are padded to an even length, so a chunk of 5 bytes moves pos by 14. The sum
        // is 64 bits wide, so a huge length ends the loop instead of wrapping round.
        pos += 8 + static_cast<uint64_t>(len) + (len & 1);
    }
    return AudioFail(err, kAudioInvalidInput, "WAV file without data");
}

bool WavPcm::Read(float* out, size_t max, size_t* got, AudioError& err)
{
    *got = 0;
    const size_t frameBytes = static_cast<size_t>(channels) * bytes_;
    // Limits the request to whole frames that remain, so the end of the data gives n = 0 and
    // success with *got = 0.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(max, left_ / frameBytes));
    if (n == 0)
        return true;
    raw_.resize(n * frameBytes);
    DWORD read = 0;
    // The size fits a DWORD at the converter's request of 16384 frames: the largest frame is 32
    // channels of 8 bytes, which makes 4 MiB.
    if (!file_->Read(raw_.data(), static_cast<DWORD>(raw_.size()), &read, err))
        return false;
    const size_t frames = read / frameBytes;
    left_ = frames == n ? left_ - read : 0;  // a file that shrank ends here
    const uint8_t* p = raw_.data();
    const size_t samples = frames * channels;
    for (size_t i = 0; i < samples; ++i, p += bytes_) {
        float v;
        if (kind_ == kFloat) {
            if (bytes_ == 4) {
                memcpy(&v, p, 4);
            } else {
                double d;
                memcpy(&d, p, 8);
                v = static_cast<float>(d);
            }
            // A NaN is the one value unequal to itself. Left in, it would spoil each output sample
            // whose filter window covers it.
            if (!(v == v))
                v = 0;  // NaN
        } else if (bytes_ == 1) {
            // Samples of 8 bits are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and
            // 255 becomes 127/128.
            v = (static_cast<int>(p[0]) - 128) / 128.0f;
        } else if (bytes_ == 2) {
            // Dividing by a power of two is exact in a float, and quantize multiplies by the same
            // 32768, so 16-bit samples at 44.1 kHz return unchanged.
            v = static_cast<int16_t>(Le16(p)) / 32768.0f;
        } else if (bytes_ == 3) {
            // The three bytes go into the top of a 32-bit word and are shifted back down so that
            // the sign is carried along: FF FF FF becomes 0xFFFFFF00 and then -1.
            const int32_t s =
                static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                     static_cast<uint32_t>(p[2]) << 24) >>
                8;
            v = s / 8388608.0f;
        } else {
            // Divided as a double and rounded once to float. The largest positive values round up
            // to 1.0, which quantize later clamps.
            v = static_cast<float>(static_cast<int32_t>(Le32(p)) / 2147483648.0);
        }
        out[i] = v;
    }
    *got = frames;
    return true;
}

// ---- conversion to CD audio ---------------------------------------------------------------

// The interpolation filter: a sinc low-pass under the lower of the two Nyquist rates,
// Kaiser-windowed, tabulated for kPhases + 1 fractional positions (interpolated between).
class SincTable {
public:
    static constexpr int kPhases = 256;
    static constexpr int kZeroCrossings = 24;

    // Builds one row of weights for each fractional position j / kPhases. Row 0 lies on an input
    // sample and row kPhases on the next one; that extra row lets the caller read Row(j + 1) for
    // the last phase, 255.
    SincTable(DWORD inRate, DWORD outRate)
    {
        // The cutoff is a fraction of the input's Nyquist rate, and a lower one needs a longer
        // filter. From 48000 Hz fc is 0.8728 and half_ is 28, so 56 taps; when the rate is raised
        // fc stays 0.95 and half_ is 26.
        const double fc = 0.95 * std::min(1.0, static_cast<double>(outRate) / inRate);
        half_ = static_cast<int>(std::ceil(kZeroCrossings / fc));
        const int taps = 2 * half_;
        coeff_.resize(static_cast<size_t>(kPhases + 1) * taps);
        const double beta = 8.6, i0beta = BesselI0(beta);
        for (int j = 0; j <= kPhases; ++j) {
            const double f = static_cast<double>(j) / kPhases;
            float* row = &coeff_[static_cast<size_t>(j) * taps];
            double sum = 0;
            // The taps cover half_ input samples up to and including i, and half_ after it. Index
            // m + half_ - 1 maps the first of them to column 0, the order in which
            // CdConverter::Read walks the row.
            for (int m = -half_ + 1; m <= half_; ++m) {
                const double t = f - m;  // distance of input sample i + m from the output position i + f
                const double x = fc * t;
                // At the centre the quotient would be 0 / 0, so its limit of 1 is used.
                const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(kPi * x) / (kPi * x);
                const double r = t / half_;
                // The window is 1 at the centre and falls towards the edges. Where |r| reaches 1,
                // as for m = half_ in row 0, it is set to 0, which also keeps a negative number
                // out of the square root.
                const double w = std::fabs(r) >= 1 ? 0 : BesselI0(beta * std::sqrt(1 - r * r)) / i0beta;
                const double c = fc * sinc * w;
                row[m + half_ - 1] = static_cast<float>(c);
                sum += c;
            }
            for (int k = 0; k < taps; ++k)
                row[k] = static_cast<float>(row[k] / sum);  // no ripple at DC
        }
    }

    int Half() const { return half_; }
    const float* Row(int j) const { return &coeff_[static_cast<size_t>(j) * 2 * half_]; }

private:
    // Sums the power series of the modified Bessel function of order zero, getting each term from
    // the one before, and stops once a term no longer matters to a double.
    static double BesselI0(double x)
    {
        double sum = 1, term = 1;
        for (int k = 1; k < 50; ++k) {
            term *= (x / (2 * k)) * (x / (2 * k));
            sum += term;
            if (term < sum * 1e-17)
                break;
        }
        return sum;
    }

    int half_;
    std::vector<float> coeff_;
};

class CdConverter : public CdAudioSource {
public:
    explicit CdConverter(std::unique_ptr<PcmSource> src) : src_(std::move(src))
    {
        inRate_ = src_->rate;
        // The output length is rounded up, so a single frame at 48000 Hz still gives one: (44100 +
        // 47999) / 48000 = 1. It rests on the frame count the source declares, because Size() has
        // to be known before anything is decoded.
        outTotal_ = inRate_ == kCdRate ? src_->frames : (src_->frames * kCdRate + inRate_ - 1) / inRate_;
        size_ = outTotal_ * 4;
        if (inRate_ != kCdRate)
            table_ = std::make_unique<SincTable>(inRate_, kCdRate);
    }

    bool Read(void* buffer, DWORD n, DWORD* got, AudioError& err) override;

private:
    // Reads source frames until frame `last` is held or the source ended.
    bool FillTo(int64_t last, AudioError& err);
    // Drops held frames before `first`.
    void DropBefore(int64_t first);
    // Gives silence for frames that are not held. That is right before the start and after the end
    // of the source, but a frame dropped too early or not yet filled would also read as silence,
    // so FillTo must come first.
    float At(int64_t n, int ch) const
    {
        if (n < base_)
            return 0;
        const uint64_t rel = static_cast<uint64_t>(n - base_);
        return rel < count_ ? in_[2 * rel + ch] : 0.0f;
    }

    std::unique_ptr<PcmSource> src_;
    std::unique_ptr<SincTable> table_;
    DWORD inRate_ = kCdRate;
    uint64_t outTotal_ = 0, outDone_ = 0;
    std::vector<float> in_;  // held frames, stereo interleaved: frames base_ .. base_ + count_ - 1
    // Source frame number of the first frame in in_. It changes together with in_ and count_, and
    // in_ holds 2 * count_ floats.
    int64_t base_ = 0;
    uint64_t count_ = 0;
    bool ended_ = false;
    std::vector<float> raw_;  // the source's frames before mixing down
    std::vector<float> mixed_;
};

// Appends blocks mixed to stereo until base_ + count_ passes `last`. Reaching the end of the
// source is success, not an error: ended_ is set, the source is not asked again, and At supplies
// silence for the rest.
bool CdConverter::FillTo(int64_t last, AudioError& err)
{
    const int channels = src_->channels;
    while (!ended_ && base_ + static_cast<int64_t>(count_) <= last) {
        const size_t want = 16384;
        raw_.resize(want * channels);
        size_t got = 0;
        if (!src_->Read(raw_.data(), want, &got, err))
            return false;
        if (got == 0) {
            ended_ = true;
            break;
        }
        const size_t at = in_.size();
        in_.resize(at + 2 * got);
        // Taken after the resize, which may move the buffer.
        float* o = &in_[at];
        const float* s = raw_.data();
        if (channels == 1) {
            for (size_t i = 0; i < got; ++i)
                o[2 * i] = o[2 * i + 1] = s[i];
        } else if (channels == 2) {
            memcpy(o, s, got * 2 * sizeof(float));
        } else {
            // Front left and right as they are, every further channel on both sides at half
            // weight, scaled so that the mix cannot exceed full scale.
            const float scale = 1.0f / (1.0f + 0.5f * (channels - 2));
            // With six channels scale is 1/3: if all are at 1.0, each side gets (1 + 0.5 * 4) / 3
            // = 1.0.
            for (size_t i = 0; i < got; ++i, s += channels) {
                float rest = 0;
                for (int c = 2; c < channels; ++c)
                    rest += s[c];
                o[2 * i] = (s[0] + 0.5f * rest) * scale;
                o[2 * i + 1] = (s[1] + 0.5f * rest) * scale;
            }
        }
        count_ += got;
    }
    return true;
}

// Frees input that no later output needs. Erasing shifts the remaining samples down, so small
// drops are put off: with 20000 frames held, 9999 are kept for now and 10000 are erased. Callers
// may not assume that base_ has reached `first`.
void CdConverter::DropBefore(int64_t first)
{
    // Near the start of the file the filter window reaches back before frame 0, so `first` can be
    // negative.
    if (first <= base_)
        return;
    const uint64_t drop = std::min<uint64_t>(static_cast<uint64_t>(first - base_), count_);
    if (drop < count_ / 2 && drop < 65536)
        return;  // move the rest only when it pays
    in_.erase(in_.begin(), in_.begin() + static_cast<ptrdiff_t>(2 * drop));
    base_ += static_cast<int64_t>(drop);
    count_ -= drop;
}

// Produces output in blocks of up to 16384 frames: fill the input, convert, then drop what is used
// up. The count follows outTotal_, so a source that ends early is completed with silence and
// Size() stays true. If a block fails, *got still counts the blocks finished before it.
bool CdConverter::Read(void* buffer, DWORD n, DWORD* got, AudioError& err)
{
    *got = 0;
    int16_t* out = static_cast<int16_t*>(buffer);
    // Whole frames only: n = 10 gives 2 frames, 8 bytes.
    uint64_t want = std::min<uint64_t>(n / 4, outTotal_ - outDone_);
    while (want > 0) {
        const uint64_t block = std::min<uint64_t>(want, 16384);
        const int64_t k0 = static_cast<int64_t>(outDone_);
        const int64_t kEnd = k0 + static_cast<int64_t>(block);
        // Rounds to the nearest integer and clamps. The clamp is needed because 1.0 becomes 32768,
        // and because the filter can overshoot the peaks of its input.
        auto quantize = [](float v) -> int16_t {
            const long s = std::lrint(static_cast<double>(v) * 32768.0);
            return static_cast<int16_t>(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
        };
        // At equal rates each output frame is the source frame of the same number, so no filter
        // touches it.
        if (!table_) {
            if (!FillTo(kEnd - 1, err))
                return false;
            for (int64_t k = k0; k < kEnd; ++k, out += 2) {
                out[0] = quantize(At(k, 0));
                out[1] = quantize(At(k, 1));
            }
            DropBefore(kEnd);
        } else {
            const int half = table_->Half();
            // Splits the place of output frame k in the input into a whole frame and a remainder
            // in units of 1/44100. From 48000 Hz, k = 1 gives 48000, so i = 1 and rem = 3900.
            // Working from k in integers keeps rounding errors from building up over a long file.
            auto position = [&](int64_t k, int64_t* i, uint64_t* rem) {
                const uint64_t num = static_cast<uint64_t>(k) * inRate_;
                *i = static_cast<int64_t>(num / kCdRate);
                *rem = num % kCdRate;
            };
            int64_t iLast;
            uint64_t rem;
            position(kEnd - 1, &iLast, &rem);
            // The window of the block's last frame ends at iLast + half, the furthest input the
            // block needs.
            if (!FillTo(iLast + half, err))
                return false;
            for (int64_t k = k0; k < kEnd; ++k, out += 2) {
                int64_t i;
                position(k, &i, &rem);
                // Turns the remainder into a table row and a fraction: rem = 3900 gives 22.64, so
                // rows 22 and 23 with a = 0.64. As rem stays below 44100, j is at most 255 and row
                // j + 1 exists.
                const double phase = static_cast<double>(rem) * SincTable::kPhases / kCdRate;
                const int j = static_cast<int>(phase);
                const float a = static_cast<float>(phase - j);
                const float* r0 = table_->Row(j);
                const float* r1 = table_->Row(j + 1);
                float s0[2] = {0, 0}, s1[2] = {0, 0};
                const int64_t first = i - half + 1;
                // True when the whole window is held, so samples can be read directly. The first
                // test must precede the unsigned cast, which a negative difference would turn into
                // a huge number. Otherwise At fills the gaps: at k = 0 from 48000 Hz the window
                // starts at frame -27.
                const bool inside = first >= base_ && static_cast<uint64_t>(i + half - base_) < count_;
                for (int m = 0; m < 2 * half; ++m) {
                    float l, r;
                    if (inside) {
                        const float* p = &in_[2 * static_cast<size_t>(first + m - base_)];
                        l = p[0];
                        r = p[1];
                    } else {
                        l = At(first + m, 0);
                        r = At(first + m, 1);
                    }
                    s0[0] += l * r0[m];
                    s0[1] += r * r0[m];
                    s1[0] += l * r1[m];
                    s1[1] += r * r1[m];
                }
                // Interpolates linearly between the results of the two neighbouring rows, which
                // equals filtering with interpolated weights.
                out[0] = quantize(s0[0] + a * (s1[0] - s0[0]));
                out[1] = quantize(s0[1] + a * (s1[1] - s0[1]));
            }
            int64_t iNext;
            position(kEnd, &iNext, &rem);
            // The next block's first window starts at iNext - half + 1, so these frames must
            // outlive the block even though it has already used them.
            DropBefore(iNext - half + 1);
        }
        outDone_ += block;
        want -= block;
        *got += static_cast<DWORD>(block * 4);
    }
    return true;
}

bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    const size_t n = strlen(suffix);
    // The length test comes first, since a name shorter than the suffix would put the pointer
    // before the string.
    return s.size() >= n && _stricmp(s.c_str() + s.size() - n, suffix) == 0;
}

}  // namespace

std::unique_ptr<PcmSource> OpenWavPcm(std::unique_ptr<InputFile> file, AudioError& err)
{
    auto wav = std::make_unique<WavPcm>();
    if (!wav->Init(std::move(file), err))
        return nullptr;
    return wav;
}

// Picks the reader by content, not by name, apart from the refused extensions. The file passes to
// the reader and the reader to the converter, so the returned object owns them all.
std::unique_ptr<CdAudioSource> OpenCdAudio(const char* path, AudioError& err)
{
    const std::string name = path ? path : "";
    if (name.empty()) {
        AudioFail(err, kAudioInvalidInput, "path missing");
        return nullptr;
    }
    // Windows Media files have no decoder here.
    for (const char* ext : {".wma", ".wmv", ".asf"}) {
        if (EndsWithNoCase(name, ext)) {
            AudioFail(err, kAudioInvalidInput,
                      "'" + name + "' is a Windows Media file, which cannot be written as audio");
            return nullptr;
        }
    }
    auto file = std::make_unique<InputFile>();
    if (!file->Open(name.c_str(), err))
        return nullptr;
    // These 12 bytes just choose the reader, and the file is left standing after them;
    // WavPcm::Init seeks back to 0 itself. Anything without the RIFF/WAVE mark, a shorter file
    // included, goes to the MP3 reader.
    uint8_t head[12] = {};
    DWORD got = 0;
    if (!file->Read(head, sizeof head, &got, err))
        return nullptr;
    std::unique_ptr<PcmSource> pcm;
    if (got == 12 && !memcmp(head, "RIFF", 4) && !memcmp(head + 8, "WAVE", 4))
        pcm = OpenWavPcm(std::move(file), err);
    else
        pcm = OpenMp3Pcm(std::move(file), err);
    if (!pcm) {
        // Puts the file name in front, as messages such as "not a WAV file" lack it; the error
        // numbers stay as the reader set them.
        err.text = "'" + name + "': " + err.text;
        return nullptr;
    }
    return std::make_unique<CdConverter>(std::move(pcm));
}

}  // namespace optavo
