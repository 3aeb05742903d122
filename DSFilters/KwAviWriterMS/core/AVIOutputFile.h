// Writes one AVI file: a RIFF 'AVI ' part, then RIFF 'AVIX' parts once the first part is
// full, with the legacy 'idx1' index of the first part and OpenDML super and standard
// indexes for files of more than one part. Errors are raised as MyError objects.
#pragma once
#include "AviErrors.h"
#include "AviFileIo.h"
#include "AviFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

class AVIOutputFile;

// One entry of the internal chunk index.
struct AVIChunkIndexEntry {
    int64_t  pos;       // chunk header position relative to the first 'movi' fourcc
    uint32_t ckid;
    uint32_t size;      // bits 0-30 size, bit 31 set for a chunk that is not a key frame
};
static_assert(sizeof(AVIChunkIndexEntry) == 16);

struct AVIChunkIndexBlock {
    static constexpr int kEntries = 2048;
    AVIChunkIndexBlock* next = nullptr;
    AVIChunkIndexEntry entries[kEntries];
    int count = 0;
};

// A list of blocks of 2048 entries: adding an entry never copies the index.
class AVIChunkIndex {
public:
    AVIChunkIndex() = default;
    AVIChunkIndex(const AVIChunkIndex&) = delete;
    AVIChunkIndex& operator=(const AVIChunkIndex&) = delete;
    ~AVIChunkIndex();

    bool add(const AVIChunkIndexEntry& e);       // false when a block cannot be allocated
    size_t size() const { return m_total; }
    // All entries in order in one array (null when it cannot be allocated); the blocks
    // are freed.
    std::unique_ptr<AVIChunkIndexEntry[]> flatten();

private:
    void clear();
    AVIChunkIndexBlock* m_head = nullptr;
    AVIChunkIndexBlock* m_tail = nullptr;
    size_t m_total = 0;
};

class AVIOutputStream {
public:
    explicit AVIOutputStream(AVIOutputFile* file) : m_file(file) {}
    virtual ~AVIOutputStream() = default;
    AVIOutputStream(const AVIOutputStream&) = delete;
    AVIOutputStream& operator=(const AVIOutputStream&) = delete;

    // streamNumber names the audio stream in the file (1, 2 ...); the video stream ignores it.
    virtual void write(uint32_t flags, const void* data, uint32_t size, int streamNumber = 0) = 0;
    // Puts the final values into the stream header before the headers are rewritten.
    virtual bool finish() = 0;

    void setFormat(const void* format, uint32_t len);
    const uint8_t* getFormat() const { return m_format.empty() ? nullptr : m_format.data(); }
    uint32_t getFormatLen() const { return uint32_t(m_format.size()); }

    KwAvi::AVISTREAMHEADER streamInfo{};

protected:
    AVIOutputFile* m_file;
    std::vector<uint8_t> m_format;
};

class AVIVideoOutputStream : public AVIOutputStream {
public:
    using AVIOutputStream::AVIOutputStream;
    void write(uint32_t flags, const void* data, uint32_t size, int streamNumber = 0) override;
    bool finish() override;

    uint32_t chunkId = KwAvi::kFcc00dc;
    uint64_t frames = 0;
};

class AVIAudioOutputStream : public AVIOutputStream {
public:
    using AVIOutputStream::AVIOutputStream;
    void write(uint32_t flags, const void* data, uint32_t size, int streamNumber = 0) override;
    bool finish() override;

    static uint32_t ChunkIdFor(int streamNumber);   // '01wb' ...; 0 outside 0..99
    uint64_t bytes = 0;
};

class AVIOutput {
public:
    AVIOutput() = default;
    virtual ~AVIOutput();
    AVIOutput(const AVIOutput&) = delete;
    AVIOutput& operator=(const AVIOutput&) = delete;

    AVIVideoOutputStream* videoOut = nullptr;
    std::vector<AVIAudioOutputStream*> audioOut;
};

class AVIOutputFile : public AVIOutput {
public:
    static constexpr uint64_t kRiffLimit = 0x7F000000;
    static constexpr size_t kHeaderAreaSize = 65536;
    static constexpr int kMaxRiffs = 64;
    static constexpr int kMaxStdIndexes = 256;
    static constexpr uint32_t kEntriesPerStdIndex = 3072;
    static constexpr uint64_t kMaxStdIndexChunk = 32 + 8 * uint64_t(kEntriesPerStdIndex);
    static constexpr uint64_t kMinRiffLimit = 65536;

    AVIOutputFile();
    ~AVIOutputFile() override;

    // Creates one video and nAudio audio output streams; false when an allocation fails.
    bool initOutputStreams(int nAudio);
    bool _init(const char* fileName, int width, int height, int nAudio, bool interleaved);
    bool finalize();
    void WriteChunk(uint32_t ckid, uint32_t flags, const void* data, uint32_t size);

    KwAvi::MainAVIHeader& mainHeader() { return m_avih; }
    // Size limit of every RIFF part; lowered by tests only (not below 64 KiB, so that the
    // largest standard index always fits into a part).
    void setRiffLimit(uint64_t limit) { m_riffLimit = limit < kMinRiffLimit ? kMinRiffLimit : limit; }
    uint64_t riffLimit() const { return m_riffLimit; }
    int riffCount() const { return m_riffCount; }
    bool isOpen() const { return m_io && m_io->isOpen(); }

    // Standard-index grouping: whether the entry at relative position rel starts a new
    // group after `count` entries whose first lies at `base`; and the end of the group
    // that begins at entries[begin].
    static bool StartsNewStdIndex(int64_t base, uint32_t count, int64_t rel, uint64_t firstMoviPos);
    static size_t StdIndexGroupEnd(const AVIChunkIndexEntry* entries, size_t begin, size_t count,
                                   uint64_t firstMoviPos);

private:
    struct AudioRecord {
        size_t strhPos = 0, strfPos = 0, junkPos = 0;
        std::unique_ptr<AVIChunkIndex> index;
    };
    struct KindStats {
        uint64_t lastPos = 0, maxDist = 0, count = 0;
    };
    // Standard-index groups that a stream's chunks need so far (same grouping as finalize).
    struct GroupTrack {
        int64_t base = 0;
        uint32_t count = 0;
        uint32_t groups = 0;
        uint64_t entries = 0;
    };

    // header area
    size_t hdrWrite(const void* data, size_t len);
    size_t hdrBeginList(uint32_t type);
    void hdrEndList(size_t listPos);
    size_t hdrChunk(uint32_t fcc, const void* data, uint32_t len);
    void hdrPatch(size_t at, const void* data, size_t len);

    // file
    void writeData(const void* data, size_t len);
    void seekTo(uint64_t pos);
    void closeRiff();
    void beginRiff();
    void writeStdIndexes(AVIOutputStream* stream, int streamNumber, AVIChunkIndex& index,
                         size_t junkPos);
    uint32_t streamChunkId(int streamNumber) const;
    void updateReserve();

    std::unique_ptr<AviFileIo> m_io;
    uint64_t m_pos = 0;
    uint64_t m_highWater = 0;
    uint64_t m_fileSize = 0;

    std::unique_ptr<uint8_t[]> m_hdr;
    size_t m_hdrPos = 0, m_hdrHigh = 0;

    KwAvi::MainAVIHeader m_avih{};
    size_t m_posAvih = 0, m_posVideoStrh = 0, m_posVideoJunk = 0, m_posDmlh = 0;
    std::vector<AudioRecord> m_audio;

    int m_riffCount = 0;
    uint64_t m_riffPos[kMaxRiffs]{}, m_riffSize[kMaxRiffs]{};
    uint64_t m_moviPos[kMaxRiffs]{}, m_moviSize[kMaxRiffs]{};
    uint64_t m_curRiffSize = 0;

    std::unique_ptr<AVIChunkIndex> m_legacyIndex;
    std::unique_ptr<AVIChunkIndex> m_videoIndex;
    std::vector<GroupTrack> m_groups;   // per stream number
    uint64_t m_indexBytes = 0;          // what the standard indexes of all streams take so far

    uint64_t m_riffLimit = kRiffLimit;
    KindStats m_stats[2];
    uint32_t m_reserve32 = 0;
    uint64_t m_reserve = 0;
    uint64_t m_preextEnd = 0;
    bool m_preextFailed = false;
    bool m_initialized = false;
};
