// MP3 files as PCM: the frame headers are walked to find the audio and to count its
// samples (an ID3v2 tag in front, a leading Xing/Info/VBRI frame and anything after the last
// whole frame are left out), and the frames are decoded by the system's MP3 decoder through
// the audio compression manager. The decoder's and the encoder's delays stay in the audio.
#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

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
bool ParseHeader(const uint8_t* p, FrameHeader& h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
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

bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.rate == b.rate && a.channels == b.channels;
}

// The frame of an encoder's summary (Xing, Info or VBRI) carries no audio.
bool IsSummaryFrame(const uint8_t* frame, DWORD available, const FrameHeader& h) {
  const DWORD side = h.version == 3 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
  if (available >= 4 + side + 4 && (!memcmp(frame + 4 + side, "Xing", 4) || !memcmp(frame + 4 + side, "Info", 4)))
    return true;
  return available >= 36 + 4 && !memcmp(frame + 36, "VBRI", 4);
}

// Wine's and Windows' converter managers keep their driver lists unlocked: opening and
// closing of streams is done one at a time in this library.
CRITICAL_SECTION* AcmLock() {
  static CRITICAL_SECTION* cs = [] {
    auto* c = new CRITICAL_SECTION;  // lives as long as the process
    InitializeCriticalSection(c);
    return c;
  }();
  return cs;
}

struct AcmGuard {
  AcmGuard() { EnterCriticalSection(AcmLock()); }
  ~AcmGuard() { LeaveCriticalSection(AcmLock()); }
};

class Mp3Pcm : public PcmSource {
 public:
  ~Mp3Pcm() override;
  bool Init(std::unique_ptr<InputFile> file, AudioError& err);
  bool Read(float* out, size_t max, size_t* got, AudioError& err) override;

 private:
  bool Scan(AudioError& err);
  bool OpenDecoder(AudioError& err);
  // One conversion step; sets done_ when the decoder has given everything.
  bool Decode(AudioError& err);

  std::unique_ptr<InputFile> file_;
  FrameHeader first_;
  uint64_t dataStart_ = 0, dataEnd_ = 0, filePos_ = 0;
  HACMSTREAM stream_ = nullptr;
  ACMSTREAMHEADER header_{};
  bool prepared_ = false;
  std::vector<uint8_t> src_, dst_;
  DWORD srcLen_ = 0;
  std::vector<int16_t> pcm_;  // decoded, not yet handed out
  size_t pcmPos_ = 0;
  bool done_ = false;
};

Mp3Pcm::~Mp3Pcm() {
  if (!stream_) return;
  AcmGuard guard;
  if (prepared_) {
    header_.cbSrcLength = static_cast<DWORD>(src_.size());
    header_.cbDstLength = static_cast<DWORD>(dst_.size());
    acmStreamUnprepareHeader(stream_, &header_, 0);
  }
  acmStreamClose(stream_, 0);
}

bool Mp3Pcm::Init(std::unique_ptr<InputFile> file, AudioError& err) {
  file_ = std::move(file);
  return Scan(err) && OpenDecoder(err);
}

bool Mp3Pcm::Scan(AudioError& err) {
  const uint64_t size = file_->Size();
  uint64_t pos = 0;
  uint8_t tag[10];
  DWORD got = 0;
  if (!file_->Seek(0, err) || !file_->Read(tag, 10, &got, err)) return false;
  if (got == 10 && !memcmp(tag, "ID3", 3) && (tag[6] | tag[7] | tag[8] | tag[9]) < 0x80) {
    const uint64_t body = static_cast<uint64_t>(tag[6]) << 21 | tag[7] << 14 | tag[8] << 7 | tag[9];
    pos = 10 + body + ((tag[5] & 0x10) ? 10 : 0);
  }
  // Frames are walked in a window of the file; a frame never spans more than the window.
  std::vector<uint8_t> window(1 << 18);
  uint64_t winStart = 0;
  DWORD winLen = 0;
  auto at = [&](uint64_t p, DWORD need) -> const uint8_t* {
    if (p >= winStart && p + need <= winStart + winLen) return &window[p - winStart];
    if (p + need > size) return nullptr;
    AudioError e;
    if (!file_->Seek(p, e) || !file_->Read(window.data(), static_cast<DWORD>(window.size()), &winLen, e)) return nullptr;
    winStart = p;
    return winLen >= need ? window.data() : nullptr;
  };
  // The first frame: a header whose next frame (or the end of the file) follows it.
  const uint64_t searchEnd = std::min<uint64_t>(size, pos + (1 << 20));
  bool found = false;
  for (; pos + 4 <= searchEnd; ++pos) {
    const uint8_t* p = at(pos, 4);
    if (!p) break;
    FrameHeader h, next;
    if (!ParseHeader(p, h)) continue;
    const uint64_t after = pos + h.length;
    const uint8_t* q = after + 4 <= size ? at(after, 4) : nullptr;
    if (after == size || (q && ParseHeader(q, next) && SameStream(h, next))) {
      first_ = h;
      found = true;
      break;
    }
  }
  if (!found) return AudioFail(err, kAudioInvalidInput, "not a supported audio file");
  channels = first_.channels;
  rate = first_.rate;
  dataStart_ = pos;
  uint64_t count = 0;
  bool firstFrame = true;
  for (;;) {
    const uint8_t* p = at(pos, 4);
    FrameHeader h;
    if (!p || !ParseHeader(p, h) || !SameStream(h, first_) || pos + h.length > size) break;
    if (firstFrame) {
      const uint8_t* whole = at(pos, std::min<DWORD>(h.length, 64));
      // A summary frame holds no audio: the decoder does not get it (some decode it as silence).
      if (whole && IsSummaryFrame(whole, std::min<DWORD>(h.length, 64), h)) dataStart_ = pos + h.length;
      else ++count;
      firstFrame = false;
    } else {
      ++count;
    }
    pos += h.length;
  }
  dataEnd_ = pos;
  frames = count * first_.samples;
  if (count == 0) return AudioFail(err, kAudioInvalidInput, "MP3 file without audio frames");
  filePos_ = dataStart_;
  return file_->Seek(dataStart_, err);
}

bool Mp3Pcm::OpenDecoder(AudioError& err) {
  MPEGLAYER3WAVEFORMAT in{};
  in.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  in.wfx.nChannels = static_cast<WORD>(channels);
  in.wfx.nSamplesPerSec = rate;
  in.wfx.nAvgBytesPerSec = first_.kbps * 125;
  in.wfx.nBlockAlign = 1;
  in.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  in.wID = MPEGLAYER3_ID_MPEG;
  in.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
  in.nBlockSize = static_cast<WORD>(first_.length);
  in.nFramesPerBlock = 1;
  in.nCodecDelay = 0;
  WAVEFORMATEX out{};
  out.wFormatTag = WAVE_FORMAT_PCM;
  out.nChannels = static_cast<WORD>(channels);
  out.nSamplesPerSec = rate;
  out.wBitsPerSample = 16;
  out.nBlockAlign = static_cast<WORD>(2 * channels);
  out.nAvgBytesPerSec = rate * out.nBlockAlign;
  AcmGuard guard;
  MMRESULT r = acmStreamOpen(&stream_, nullptr, &in.wfx, &out, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
  if (r != MMSYSERR_NOERROR) {
    stream_ = nullptr;
    return AudioFail(err, kAudioSystemCall, "no MP3 decoder (audio compression manager error " + std::to_string(r) + ")", r);
  }
  src_.resize(1 << 16);
  // Room for everything the input chunk can hold at the lowest bit rate, with frames to spare.
  const size_t perByte = (static_cast<size_t>(rate) * out.nBlockAlign + 999) / 1000;  // at 8 kbit/s
  dst_.resize(src_.size() * perByte + 4 * 1152 * out.nBlockAlign);
  header_.cbStruct = sizeof header_;
  header_.pbSrc = src_.data();
  header_.cbSrcLength = static_cast<DWORD>(src_.size());
  header_.pbDst = dst_.data();
  header_.cbDstLength = static_cast<DWORD>(dst_.size());
  r = acmStreamPrepareHeader(stream_, &header_, 0);
  if (r != MMSYSERR_NOERROR) return AudioFail(err, kAudioSystemCall, "MP3 decoder refused its buffers", r);
  prepared_ = true;
  return true;
}

bool Mp3Pcm::Decode(AudioError& err) {
  if (filePos_ < dataEnd_ && srcLen_ < src_.size()) {
    const DWORD room = static_cast<DWORD>(std::min<uint64_t>(src_.size() - srcLen_, dataEnd_ - filePos_));
    DWORD got = 0;
    if (!file_->Read(src_.data() + srcLen_, room, &got, err)) return false;
    if (got < room) dataEnd_ = filePos_ + got;  // the file shrank
    srcLen_ += got;
    filePos_ += got;
  }
  const bool last = filePos_ >= dataEnd_;
  header_.cbSrcLength = srcLen_;
  header_.cbSrcLengthUsed = 0;
  header_.cbDstLengthUsed = 0;
  const MMRESULT r = acmStreamConvert(stream_, &header_, last ? ACM_STREAMCONVERTF_END : 0);
  if (r != MMSYSERR_NOERROR) return AudioFail(err, kAudioSystemCall, "MP3 decoding failed", r);
  const DWORD used = std::min(header_.cbSrcLengthUsed, srcLen_);
  const DWORD produced = std::min(header_.cbDstLengthUsed, static_cast<DWORD>(dst_.size()));
  memmove(src_.data(), src_.data() + used, srcLen_ - used);
  srcLen_ -= used;
  if (pcmPos_ > 0) {
    pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<ptrdiff_t>(pcmPos_));
    pcmPos_ = 0;
  }
  const size_t at = pcm_.size();
  pcm_.resize(at + produced / 2);
  memcpy(pcm_.data() + at, dst_.data(), produced / 2 * 2);
  // Without progress at the end of the input the decoder has nothing more to give; a
  // decoder that takes nothing of a full buffer has met data it cannot read. What it would
  // not take is left out.
  if (produced == 0 && (last ? (used == 0 || srcLen_ == 0) : (used == 0 && srcLen_ == src_.size()))) done_ = true;
  return true;
}

bool Mp3Pcm::Read(float* out, size_t max, size_t* got, AudioError& err) {
  *got = 0;
  const size_t want = max * channels;
  while (pcm_.size() - pcmPos_ < want && !done_)
    if (!Decode(err)) return false;
  const size_t n = std::min(want, pcm_.size() - pcmPos_) / channels * channels;
  for (size_t i = 0; i < n; ++i) out[i] = pcm_[pcmPos_ + i] / 32768.0f;
  pcmPos_ += n;
  *got = n / channels;
  return true;
}

}  // namespace

std::unique_ptr<PcmSource> OpenMp3Pcm(std::unique_ptr<InputFile> file, AudioError& err) {
  auto mp3 = std::make_unique<Mp3Pcm>();
  if (!mp3->Init(std::move(file), err)) return nullptr;
  return mp3;
}

}  // namespace optavo
