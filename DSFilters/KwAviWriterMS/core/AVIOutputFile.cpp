/*
 * Builds the AVI headers in a memory buffer, appends media chunks behind them on disk and goes
 * back at the end to fill in sizes and indexes. Streams and their formats are set up first, then
 * _init writes provisional headers, the streams' write calls feed WriteChunk, and finalize
 * completes the file. WriteChunk records accepted chunks in per-stream indexes, opens a further
 * RIFF part when the current one is full, and refuses a chunk whose index entries would find no
 * room later. Chunk positions are kept relative to the first 'movi' fourcc throughout.
 */
#include "AVIOutputFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

using namespace KwAvi;

namespace {

constexpr uint64_t k4G = 0x100000000ull;

// Rounded a * b / c as the system's MulDiv does it; -1 for a zero divisor.
uint32_t MulDivU(uint32_t a, uint32_t b, uint32_t c)
{
    if (c == 0)
        return 0xFFFFFFFFu;
    // Adding c / 2 rounds to nearest: 1001 * 1000000 / 30000 is 33366.67 and gives 33367. The sum
    // fits into 64 bits even for the largest arguments.
    uint64_t r = (uint64_t(a) * b + c / 2) / c;
    return r > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(r);
}

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

// ---- chunk index ------------------------------------------------------------------------

AVIChunkIndex::~AVIChunkIndex() { clear(); }

void AVIChunkIndex::clear()
{
    while (m_head) {
        AVIChunkIndexBlock* next = m_head->next;
        delete m_head;
        m_head = next;
    }
    m_tail = nullptr;
    m_total = 0;
}

bool AVIChunkIndex::add(const AVIChunkIndexEntry& e)
{
    // Entry 2049 is the first to open a second block. If that allocation fails, list and total
    // stay as they were.
    if (!m_tail || m_tail->count >= AVIChunkIndexBlock::kEntries) {
        auto* b = new (std::nothrow) AVIChunkIndexBlock;
        if (!b)
            return false;
        if (m_tail)
            m_tail->next = b;
        else
            m_head = b;
        m_tail = b;
    }
    m_tail->entries[m_tail->count++] = e;
    ++m_total;
    return true;
}

// Allocates before it frees, so a failed allocation leaves the index intact. On success size()
// drops to 0, so callers must read the count first. An empty index still yields a non-null array,
// which keeps null as the sign of failure.
std::unique_ptr<AVIChunkIndexEntry[]> AVIChunkIndex::flatten()
{
    std::unique_ptr<AVIChunkIndexEntry[]> out(new (std::nothrow) AVIChunkIndexEntry[m_total ? m_total : 1]);
    if (!out)
        return nullptr;
    size_t n = 0;
    for (AVIChunkIndexBlock* b = m_head; b; b = b->next) {
        memcpy(&out[n], b->entries, sizeof(AVIChunkIndexEntry) * size_t(b->count));
        n += size_t(b->count);
    }
    clear();
    return out;
}

// ---- streams ----------------------------------------------------------------------------

void AVIOutputStream::setFormat(const void* format, uint32_t len)
{
    if (len != m_format.size())
        std::vector<uint8_t>(len).swap(m_format);
    if (len)
        memcpy(m_format.data(), format, len);
}

void AVIVideoOutputStream::write(uint32_t flags, const void* data, uint32_t size, int)
{
    // WriteChunk throws for a refused chunk, so such a frame is not counted. It may also close the
    // first part, and at that moment the frame being written is not yet in the count, which is
    // right because it lands in the next part.
    m_file->WriteChunk(chunkId, flags, data, size);
    ++frames;
}

bool AVIVideoOutputStream::finish()
{
    // A stream without frames gets length 1, not 0.
    streamInfo.dwLength = frames ? uint32_t(std::min<uint64_t>(frames, 0xFFFFFFFFu)) : 1;
    return true;
}

uint32_t AVIAudioOutputStream::ChunkIdFor(int streamNumber)
{
    // The 0 has neither a video nor an audio tail, so WriteChunk rejects it. Number 0 gives
    // '00wb', which WriteChunk refuses as well, because audio streams start at 1.
    if (streamNumber < 0 || streamNumber > 99)
        return 0;
    return MakeFourCC(char('0' + streamNumber / 10), char('0' + streamNumber % 10), 'w', 'b');
}

void AVIAudioOutputStream::write(uint32_t flags, const void* data, uint32_t size, int streamNumber)
{
    m_file->WriteChunk(ChunkIdFor(streamNumber), flags, data, size);
    bytes += size;
}

bool AVIAudioOutputStream::finish()
{
    // The offsets are those of WAVEFORMATEX: average bytes per second at 8, block align at 12. The
    // length is counted in blocks, so 1000000 bytes with block align 4 give 250000. A block align
    // of 0 is taken as 1 to avoid dividing by zero.
    if (m_format.size() < 16)
        return false;
    uint32_t avgBytes = ReadU32(m_format.data() + 8);
    uint32_t blockAlign = ReadU16(m_format.data() + 12);
    uint32_t align = blockAlign ? blockAlign : 1;
    streamInfo.dwScale = align;
    streamInfo.dwRate = avgBytes;
    uint64_t len = bytes / align;
    streamInfo.dwLength = bytes ? uint32_t(std::min<uint64_t>(len, 0xFFFFFFFFu)) : 1;
    return true;
}

AVIOutput::~AVIOutput()
{
    delete videoOut;
    for (AVIAudioOutputStream* a : audioOut)
        delete a;
}

// ---- file -------------------------------------------------------------------------------

AVIOutputFile::AVIOutputFile() : m_hdr(new uint8_t[kHeaderAreaSize]()) {}

AVIOutputFile::~AVIOutputFile()
{
    // Reached with an open file when finalize did not run or did not get to its close. Cutting at
    // the highest written position drops the space that writeData and WriteChunk allocated ahead.
    if (m_io && m_io->isOpen()) {
        m_io->setEnd(m_highWater);
        m_io->close();
    }
}

bool AVIOutputFile::initOutputStreams(int nAudio)
{
    if (nAudio < 0 || nAudio > 99 || videoOut)
        return false;
    videoOut = new (std::nothrow) AVIVideoOutputStream(this);
    if (!videoOut)
        return false;
    // On a failed allocation the streams made so far stay owned by the base class, which deletes
    // them. As videoOut is then set, a second call returns false.
    for (int i = 0; i < nAudio; ++i) {
        auto* a = new (std::nothrow) AVIAudioOutputStream(this);
        if (!a)
            return false;
        audioOut.push_back(a);
    }
    return true;
}

size_t AVIOutputFile::hdrWrite(const void* data, size_t len)
{
    // m_hdrPos never passes kHeaderAreaSize, so the subtraction cannot wrap. Null data means len
    // zero bytes, and the returned offset is what later patches are based on.
    if (len > kHeaderAreaSize - m_hdrPos)
        throw MyError("%s error: the headers do not fit into %u bytes", "AVIOutput",
                      unsigned(kHeaderAreaSize));
    size_t at = m_hdrPos;
    if (data)
        memcpy(m_hdr.get() + at, data, len);
    else
        memset(m_hdr.get() + at, 0, len);
    m_hdrPos += len;
    m_hdrHigh = std::max(m_hdrHigh, m_hdrPos);
    return at;
}

void AVIOutputFile::hdrPatch(size_t at, const void* data, size_t len)
{
    if (at > kHeaderAreaSize || len > kHeaderAreaSize - at)
        throw MyError("%s error: the headers do not fit into %u bytes", "AVIOutput",
                      unsigned(kHeaderAreaSize));
    memcpy(m_hdr.get() + at, data, len);
}

size_t AVIOutputFile::hdrBeginList(uint32_t type)
{
    uint32_t h[3] = {kFccLIST, 0, type};
    return hdrWrite(h, sizeof h);
}

void AVIOutputFile::hdrEndList(size_t listPos)
{
    // The size field leaves out the fourcc and itself: a list begun at 12 and ended at 100 gets
    // 80. Nested lists must be ended innermost first, each after its last chunk.
    uint32_t size = uint32_t(m_hdrPos - listPos - 8);
    hdrPatch(listPos + 4, &size, 4);
}

size_t AVIOutputFile::hdrChunk(uint32_t fcc, const void* data, uint32_t len)
{
    uint32_t h[2] = {fcc, len};
    size_t at = hdrWrite(h, sizeof h);
    hdrWrite(data, len);
    // RIFF chunks start at even offsets, so an odd payload gets a zero byte that the size field
    // does not count. The result is the chunk header's offset; payload patches add 8 to it.
    if (len & 1)
        hdrWrite(nullptr, 1);
    return at;
}

void AVIOutputFile::seekTo(uint64_t pos)
{
    if (!m_io->seek(pos))
        throw MyWin32Error("%s: %%s", m_io->lastError());
    m_pos = pos;
}

void AVIOutputFile::writeData(const void* data, size_t len)
{
    if (!m_preextFailed) {
        uint64_t want = m_pos + m_reserve + len;
        // Grows the file in large steps ahead of the data. The new end is the wanted position
        // rounded up to 8 MiB plus another 8 MiB: 10000000 becomes 25165824. No further step is
        // taken until less than 8 MiB is left. A failure here is not an error; it only turns the
        // growing off, and the write itself decides.
        if (want + 0x800000 > m_preextEnd) {
            uint64_t newEnd = (want + 0xFFFFFF) & ~uint64_t(0x7FFFFF);
            if (newEnd > m_fileSize) {
                if (m_io->setEnd(newEnd))
                    m_fileSize = newEnd;
                else
                    m_preextFailed = true;
            }
            m_preextEnd = newEnd;
        }
    }
    if (!m_io->write(data, len))
        throw MyWin32Error("%s: %%s", m_io->lastError());
    m_pos += len;
    // finalize seeks back to patch headers, so the current position can lie below the end of the
    // data; the maximum keeps the real end.
    m_highWater = std::max(m_highWater, m_pos);
    m_fileSize = std::max(m_fileSize, m_pos);
}

bool AVIOutputFile::_init(const char* fileName, int width, int height, int nAudio, bool interleaved)
{
    // initOutputStreams must have run with the same nAudio. Stream formats must be set by now too,
    // since the size of each 'strf' chunk is fixed here and finalize cannot enlarge it.
    if (!videoOut || nAudio < 0 || size_t(nAudio) != audioOut.size() || m_initialized || !fileName)
        return false;

    m_legacyIndex.reset(new AVIChunkIndex);
    m_videoIndex.reset(new AVIChunkIndex);
    m_audio.clear();
    m_audio.resize(size_t(nAudio));
    for (AudioRecord& r : m_audio)
        r.index.reset(new AVIChunkIndex);
    m_groups.assign(size_t(nAudio) + 1, GroupTrack{});
    m_indexBytes = 0;

    // Every header in memory first.
    m_hdrPos = m_hdrHigh = 0;
    uint32_t riff[3] = {kFccRIFF, 0, kFccAVI};
    hdrWrite(riff, sizeof riff);
    size_t hdrl = hdrBeginList(kFcchdrl);

    const AVISTREAMHEADER& vh = videoOut->streamInfo;
    m_avih = MainAVIHeader{};
    m_avih.dwMicroSecPerFrame = MulDivU(vh.dwScale, 1000000, vh.dwRate);
    m_avih.dwFlags = interleaved ? (kAvifHasIndex | kAvifIsInterleaved) : kAvifHasIndex;
    m_avih.dwTotalFrames = vh.dwLength;
    m_avih.dwStreams = uint32_t(nAudio) + 1;
    m_avih.dwWidth = uint32_t(width);
    m_avih.dwHeight = uint32_t(height);
    m_posAvih = hdrChunk(kFccavih, &m_avih, sizeof m_avih);

    static const uint8_t zeros[4120] = {};
    size_t strl = hdrBeginList(kFccstrl);
    m_posVideoStrh = hdrChunk(kFccstrh, &videoOut->streamInfo, sizeof(AVISTREAMHEADER));
    hdrChunk(kFccstrf, videoOut->getFormat(), videoOut->getFormatLen());
    // Placeholder of the exact size of a super index: 24 header bytes after fourcc and size, plus
    // 256 entries of 16 bytes, make 4120. writeStdIndexes overwrites it in place; in a one-part
    // file it stays JUNK. Sixteen of them exceed the header area, so hdrWrite's limit is reached
    // long before 99 audio streams.
    m_posVideoJunk = hdrChunk(kFccJUNK, zeros, sizeof zeros);
    hdrEndList(strl);

    for (int i = 0; i < nAudio; ++i) {
        AVIAudioOutputStream* a = audioOut[size_t(i)];
        size_t l = hdrBeginList(kFccstrl);
        m_audio[size_t(i)].strhPos = hdrChunk(kFccstrh, &a->streamInfo, sizeof(AVISTREAMHEADER));
        m_audio[size_t(i)].strfPos = hdrChunk(kFccstrf, a->getFormat(), a->getFormatLen());
        m_audio[size_t(i)].junkPos = hdrChunk(kFccJUNK, zeros, sizeof zeros);
        hdrEndList(l);
    }

    size_t odml = hdrBeginList(kFccodml);
    m_posDmlh = hdrChunk(kFccdmlh, zeros, 248);
    hdrEndList(odml);
    hdrEndList(hdrl);

    // Pads so that the 'movi' list begins on a 2048-byte boundary, counting the JUNK header's own
    // 8 bytes. With m_hdrPos at 8700, pad is 1532 and the list starts at 10240.
    uint32_t pad = uint32_t(-int64_t(m_hdrPos) - 8) & 0x7FF;
    if (pad) {
        uint32_t h[2] = {kFccJUNK, pad};
        hdrWrite(h, sizeof h);
        size_t at = hdrWrite(nullptr, pad);
        if (pad > 80)
            m_hdr[at] = ' ';
    }

    // The file.
    m_io = CreateAviFileIo();
    // The headers are complete by now, so headers that are too large throw before a file is
    // created.
    if (!m_io->create(fileName))
        throw MyError("AVIOutputFile::_init - error opening file");
    m_pos = 0;
    m_highWater = 0;
    m_fileSize = 0;
    m_preextEnd = 0;
    m_preextFailed = false;
    writeData(m_hdr.get(), m_hdrHigh);

    m_riffCount = 0;
    m_curRiffSize = 0;
    m_riffPos[0] = 0;
    m_moviPos[0] = m_pos;
    // The size is provisional; finalize puts in the real one for each part. m_moviPos holds the
    // position of the 'LIST' fourcc, so 'movi' lies 8 bytes further and the first chunk gets
    // relative position 4.
    uint32_t movi[3] = {kFccLIST, 0x7FFFFFFF, kFccmovi};
    writeData(movi, sizeof movi);
    m_fileSize = std::max(m_fileSize, m_pos);
    m_initialized = true;
    return true;
}

uint32_t AVIOutputFile::streamChunkId(int streamNumber) const
{
    return streamNumber == 0 ? videoOut->chunkId : AVIAudioOutputStream::ChunkIdFor(streamNumber);
}

// A standard index holds at most 3072 entries, and every entry's offset from the index's
// base (the group's first relative position) must fit into 32 bits.
bool AVIOutputFile::StartsNewStdIndex(int64_t base, uint32_t count, int64_t rel, uint64_t firstMoviPos)
{
    if (count == 0 || count >= kEntriesPerStdIndex)
        return true;
    // The base is a relative position while the data position is absolute, so offsets include the
    // start of the 'movi' list. With the list at 10240 and base 4, the first chunk's data lie at
    // 10260 and its offset is 10256. The unsigned difference needs rel not to lie before base.
    const uint64_t dataPos = uint64_t(rel) + firstMoviPos + 16;
    return dataPos - uint64_t(base) >= k4G;
}

size_t AVIOutputFile::StdIndexGroupEnd(const AVIChunkIndexEntry* entries, size_t begin, size_t count,
                                       uint64_t firstMoviPos)
{
    if (begin >= count)
        return count;
    // The entry at begin belongs to the group unconditionally, so the result exceeds begin and the
    // loop in writeStdIndexes advances.
    size_t end = begin + 1;
    while (end < count && !StartsNewStdIndex(entries[begin].pos, uint32_t(end - begin), entries[end].pos, firstMoviPos))
        ++end;
    return end;
}

void AVIOutputFile::updateReserve()
{
    uint64_t indexes = 0;
    for (const KindStats& s : m_stats) {
        if (s.maxDist == 0)
            continue;
        // Estimates how many chunks one standard index can cover if all lie as far apart as the
        // widest gap seen. For 7000 chunks at most 1000000 bytes apart, 4 GiB would allow 4294,
        // the cap makes it 3072, and three indexes are reserved.
        uint64_t per = std::min<uint64_t>(k4G / s.maxDist, kEntriesPerStdIndex);
        if (per == 0)
            per = 1;
        indexes += (s.count + per - 1) / per;
    }
    m_reserve = 32 * indexes + 16 * (m_stats[0].count + m_stats[1].count) + 8;
    m_reserve32 = uint32_t(std::min<uint64_t>(m_reserve, 0xFFFFFFFFu));
}

void AVIOutputFile::WriteChunk(uint32_t ckid, uint32_t flags, const void* data, uint32_t size)
{
    if (!m_initialized)
        throw MyError("%s error: the file is not open", "AVIOutput");
    // Bit 31 of an index entry's size marks a chunk that is not a key frame, so sizes must fit
    // into 31 bits. An empty chunk is accepted, with or without a data pointer.
    if (size > 0x7FFFFFFF || (size && !data))
        throw MyError("%s error: invalid chunk of %u bytes", "AVIOutput", size);

    // Which stream the chunk belongs to: 'dc'/'db' video, '##wb' audio.
    const uint32_t tail = ckid >> 16;
    int streamNumber = -1;
    if (tail == (uint32_t('d') | ('c' << 8)) || tail == (uint32_t('d') | ('b' << 8))) {
        streamNumber = 0;
    } else if (tail == (uint32_t('w') | ('b' << 8))) {
        int d0 = int(ckid & 0xFF) - '0', d1 = int((ckid >> 8) & 0xFF) - '0';
        if (d0 >= 0 && d0 <= 9 && d1 >= 0 && d1 <= 9)
            streamNumber = d0 * 10 + d1;
        if (streamNumber < 1 || size_t(streamNumber) > m_audio.size())
            throw MyError("%s error: couldn't add audio chunk to index", "AVIOutput");
    } else {
        throw MyError("%s error: couldn't add chunk to index", "AVIOutput");
    }

    // The two digits are compared as a little-endian word: '00' is 0x3030, while '01' is 0x3130
    // and '10' is 0x3031. So stream 00 is counted in the first statistics slot and the others in
    // the second.
    const int kind = (ckid & 0xFFFF) <= 0x3030 ? 0 : 1;
    // Counts the padded data plus 16, which is 8 more than the chunk takes in the file: 101 bytes
    // cost 118 and occupy 110.
    const uint64_t cost = uint64_t(size) + (size & 1) + 16;
    const bool newRiff = m_curRiffSize + cost > m_riffLimit;
    // Where the chunk will lie: after the first part's 'idx1' and the next part's headers
    // when a new part begins.
    uint64_t pos = m_pos;
    if (newRiff) {
        // These sums must match what closeRiff and beginRiff write: an 8-byte header and 16 bytes
        // per entry for 'idx1', then six 32-bit words. The limit checks below rely on the
        // predicted position.
        if (m_riffCount == 0 && m_legacyIndex)
            pos += 8 + 16 * uint64_t(m_legacyIndex->size());
        pos += 24;
    }
    const int64_t rel = int64_t(pos - m_moviPos[0] - 8);

    // Limits are checked before anything is written, so that a refused chunk leaves a
    // file that still finalises: 64 RIFF parts (the last one keeps room for the standard
    // indexes that finalize adds) and 256 standard indexes per stream once the file has
    // two parts.
    GroupTrack& g = m_groups[size_t(streamNumber)];
    const bool newGroup = StartsNewStdIndex(g.base, g.count, rel, m_moviPos[0]);
    const int riffOfChunk = m_riffCount + (newRiff ? 1 : 0);
    if (riffOfChunk >= kMaxRiffs)
        throw MyError("%s: Exceeded maximum RIFF count (%d)", "AVIOutput", kMaxRiffs);
    {
        const uint64_t indexBytes = m_indexBytes + 8 + (newGroup ? 32 : 0);
        const uint64_t used = (newRiff ? 0 : m_curRiffSize) + cost;
        // Standard indexes are not split over parts: a part may leave one index's size unused.
        const uint64_t perPart = m_riffLimit - kMaxStdIndexChunk;
        // Adds what is left of the chunk's part to the capacity of the parts after it. The
        // standard indexes of all streams, including this chunk's entry, must fit there.
        const uint64_t room = (used < perPart ? perPart - used : 0) + uint64_t(kMaxRiffs - 1 - riffOfChunk) * perPart;
        if (indexBytes > room)
            throw MyError("%s: Exceeded maximum RIFF count (%d)", "AVIOutput", kMaxRiffs);
    }
    if (riffOfChunk >= 1) {
        uint32_t need = g.groups + (newGroup ? 1 : 0);
        // Once a second part exists finalize writes standard indexes for all streams, so the
        // largest group count decides, not just that of this chunk's stream. A one-part file gets
        // none and is not limited here.
        for (size_t s = 0; s < m_groups.size(); ++s)
            if (s != size_t(streamNumber))
                need = std::max(need, m_groups[s].groups);
        if (need > uint32_t(kMaxStdIndexes))
            throw MyError("Maximum number of extended AVI indices exceeded (%d)\n", kMaxStdIndexes);
    }

    KindStats& st = m_stats[kind];
    st.maxDist = std::max(st.maxDist, pos - st.lastPos);
    ++st.count;
    updateReserve();

    // Claims the disk space before writing, with room for the indexes, so a full disk is noticed
    // while the file can still be completed. Rounding down to 2048 still leaves over 4096 bytes
    // beyond the reserve: a sum of 100000 gives 104448.
    const uint64_t need = (pos + size + m_reserve + 6166) & ~uint64_t(0x7FF);
    if (m_fileSize < need) {
        if (!m_io->setEnd(need))
            throw MyError("Not enough disk space to write additional data.");
        m_fileSize = need;
    }

    if (newRiff) {
        // closeRiff advances m_riffCount and resets the part's size; beginRiff then uses the new
        // number. Chunk positions may be taken from m_pos only after both.
        closeRiff();
        beginRiff();
    }
    st.lastPos = m_pos;

    AVIChunkIndexEntry e;
    e.pos = int64_t(m_pos - m_moviPos[0] - 8);
    e.ckid = ckid;
    e.size = size | ((flags & kAviifKeyFrame) ? 0 : 0x80000000u);

    if (streamNumber == 0) {
        AVISTREAMHEADER& h = videoOut->streamInfo;
        h.dwSuggestedBufferSize = std::max(h.dwSuggestedBufferSize, size);
        if (!m_videoIndex->add(e))
            throw MyError("%s error: couldn't add video chunk to index", "AVIOutput");
    } else {
        AVISTREAMHEADER& h = audioOut[size_t(streamNumber - 1)]->streamInfo;
        h.dwSuggestedBufferSize = std::max(h.dwSuggestedBufferSize, size);
        if (!m_audio[size_t(streamNumber - 1)].index->add(e))
            throw MyError("%s error: couldn't add audio chunk to index", "AVIOutput");
    }
    // Null from the second part on, since closeRiff releases it after writing 'idx1'; that index
    // covers the first part only.
    if (m_legacyIndex && !m_legacyIndex->add(e))
        throw MyError("%s error: couldn't add chunk to index", "AVIOutput");

    if (newGroup) {
        g.base = e.pos;
        g.count = 0;
        ++g.groups;
        m_indexBytes += 32;
    }
    ++g.count;
    ++g.entries;
    m_indexBytes += 8;

    uint32_t hdr[2] = {ckid, size};
    writeData(hdr, sizeof hdr);
    m_curRiffSize += cost;
    if (size)
        writeData(data, size);
    if (size & 1) {
        static const uint8_t zero = 0;
        writeData(&zero, 1);
    }
}

void AVIOutputFile::closeRiff()
{
    const int n = m_riffCount;
    // Taken before 'idx1' is written, because that chunk follows the 'movi' list and does not
    // belong to it. The RIFF size further down is taken after it and includes it.
    m_moviSize[n] = m_pos - m_moviPos[n] - 8;
    if (n == 0) {
        m_avih.dwTotalFrames = uint32_t(std::min<uint64_t>(videoOut->frames, 0xFFFFFFFFu));
        if (m_legacyIndex) {
            const size_t count = m_legacyIndex->size();
            auto entries = m_legacyIndex->flatten();
            std::unique_ptr<AVIINDEXENTRY[]> out(new (std::nothrow) AVIINDEXENTRY[count ? count : 1]);
            if (!entries || !out)
                throw MyMemoryError();
            for (size_t i = 0; i < count; ++i) {
                out[i].ckid = entries[i].ckid;
                out[i].dwFlags = (entries[i].size & 0x80000000u) ? 0 : kAviifKeyFrame;
                out[i].dwChunkOffset = uint32_t(uint64_t(entries[i].pos));
                out[i].dwChunkLength = entries[i].size & 0x7FFFFFFFu;
            }
            uint64_t bytes = uint64_t(count) * sizeof(AVIINDEXENTRY);
            uint32_t hdr[2] = {kFccidx1, uint32_t(bytes)};
            writeData(hdr, sizeof hdr);
            if (count)
                writeData(out.get(), size_t(bytes));
            m_legacyIndex.reset();
        }
    }
    m_riffSize[n] = m_pos - m_riffPos[n] - 8;
    ++m_riffCount;
    m_curRiffSize = 0;
}

void AVIOutputFile::beginRiff()
{
    const int n = m_riffCount;
    if (n > kMaxRiffs - 1)
        throw MyError("%s: Exceeded maximum RIFF count (%d)", "AVIOutput", kMaxRiffs);
    m_riffPos[n] = m_pos;
    uint32_t h[6] = {kFccRIFF, 0x7F000000, kFccAVIX, kFccLIST, 0x7F000000, kFccmovi};
    writeData(h, sizeof h);
    // The 'movi' list follows the 12 bytes of RIFF fourcc, size and type.
    m_moviPos[n] = m_riffPos[n] + 12;
}

void AVIOutputFile::writeStdIndexes(AVIOutputStream* stream, int streamNumber, AVIChunkIndex& index,
                                    size_t junkPos)
{
    // Must be read before flatten, which empties the index.
    const size_t count = index.size();
    auto entries = index.flatten();
    if (!entries)
        throw MyMemoryError();

    const uint32_t chunkId = streamChunkId(streamNumber);
    const uint32_t sampleSize = stream->streamInfo.dwSampleSize;
    std::vector<AVISUPERINDEXENTRY> super;

    size_t i = 0;
    while (i < count) {
        // The group: up to 3072 entries whose data lie less than 4 GiB past the base.
        const size_t end = StdIndexGroupEnd(entries.get(), i, count, m_moviPos[0]);
        const uint32_t n = uint32_t(end - i);
        if (super.size() >= size_t(kMaxStdIndexes))
            throw MyError("Maximum number of extended AVI indices exceeded (%d)\n", kMaxStdIndexes);

        const uint64_t chunkBytes = 8ull * n + 32;
        // An index is never split, so one that does not fit opens another part. The super index
        // entry is filled in afterwards because its offset must point behind the new part's
        // headers.
        if (m_curRiffSize + chunkBytes > m_riffLimit) {
            closeRiff();
            beginRiff();
        }

        AVISUPERINDEXENTRY se{};
        se.qwOffset = m_pos;
        se.dwSize = uint32_t(chunkBytes);
        uint64_t sizes = 0;

        AVISTDINDEXHEADER h{};
        h.fcc = MakeFourCC('i', 'x', char('0' + streamNumber / 10), char('0' + streamNumber % 10));
        // Leaves out the 8 bytes of fourcc and size that chunkBytes includes: 100 entries give 824
        // here and 832 there.
        h.cb = 24 + 8 * n;
        h.wLongsPerEntry = 2;
        h.bIndexSubType = 0;
        h.bIndexType = kIndexTypeChunks;
        h.nEntriesInUse = n;
        h.dwChunkId = chunkId;
        h.qwBaseOffset = uint64_t(entries[i].pos);
        writeData(&h, sizeof h);

        AVISTDINDEXENTRY batch[64];
        size_t inBatch = 0;
        for (size_t j = i; j < end; ++j) {
            const uint64_t dataPos = uint64_t(entries[j].pos) + m_moviPos[0] + 16;
            batch[inBatch].dwOffset = uint32_t(dataPos - h.qwBaseOffset);
            // Bit 31 is passed on as the mark for a chunk that is not a key frame; only the byte
            // total masks it off.
            batch[inBatch].dwSize = entries[j].size;
            sizes += entries[j].size & 0x7FFFFFFFu;
            if (++inBatch == 64) {
                writeData(batch, sizeof batch);
                inBatch = 0;
            }
        }
        if (inBatch)
            writeData(batch, inBatch * sizeof(AVISTDINDEXENTRY));
        m_curRiffSize += chunkBytes;

        if (streamNumber == 0)
            se.dwDuration = n;
        else
            se.dwDuration = sampleSize ? uint32_t(sizes / sampleSize) : n;
        super.push_back(se);
        i = end;
    }

    uint8_t block[sizeof(AVISUPERINDEXHEADER) + 256 * sizeof(AVISUPERINDEXENTRY)] = {};
    AVISUPERINDEXHEADER sh{};
    sh.fcc = kFccindx;
    sh.cb = 4120;
    sh.wLongsPerEntry = 4;
    sh.bIndexSubType = 0;
    sh.bIndexType = kIndexTypeIndexes;
    sh.nEntriesInUse = uint32_t(super.size());
    sh.dwChunkId = chunkId;
    memcpy(block, &sh, sizeof sh);
    if (!super.empty())
        memcpy(block + sizeof sh, super.data(), super.size() * sizeof(AVISUPERINDEXENTRY));
    // Replaces the JUNK header and payload in the memory copy only; it reaches the disk when
    // finalize rewrites the headers.
    hdrPatch(junkPos, block, sizeof block);
}

bool AVIOutputFile::finalize()
{
    if (!m_initialized)
        return true;
    if (!videoOut->finish())
        return false;
    for (AVIAudioOutputStream* a : audioOut)
        if (!a->finish())
            return false;

    // m_riffCount counts closed parts, so 1 already means that a second part is open. This must
    // run before the last closeRiff, as the indexes go into the open part and may add more.
    if (m_riffCount >= 1) {
        writeStdIndexes(videoOut, 0, *m_videoIndex, m_posVideoJunk);
        for (size_t i = 0; i < audioOut.size(); ++i)
            writeStdIndexes(audioOut[i], int(i) + 1, *m_audio[i].index, m_audio[i].junkPos);
    }

    closeRiff();
    // Cuts off the space allocated ahead. The header writes below all lie before this end, so the
    // file does not grow again.
    if (!m_io->setEnd(m_pos))
        throw MyWin32Error("%s: %%s", m_io->lastError());
    m_fileSize = m_pos;

    m_avih.dwSuggestedBufferSize = videoOut->streamInfo.dwSuggestedBufferSize;
    hdrPatch(m_posAvih + 8, &m_avih, sizeof m_avih);
    hdrPatch(m_posVideoStrh + 8, &videoOut->streamInfo, sizeof(AVISTREAMHEADER));
    for (size_t i = 0; i < audioOut.size(); ++i) {
        hdrPatch(m_audio[i].strhPos + 8, &audioOut[i]->streamInfo, sizeof(AVISTREAMHEADER));
        // The chunk's size was fixed by _init, so a format that has grown since is copied only up
        // to the old length.
        uint32_t oldLen;
        memcpy(&oldLen, m_hdr.get() + m_audio[i].strfPos + 4, 4);
        uint32_t len = std::min(oldLen, audioOut[i]->getFormatLen());
        if (len)
            hdrPatch(m_audio[i].strfPos + 8, audioOut[i]->getFormat(), len);
    }
    // Length of the whole video stream, whereas dwTotalFrames in the main header was set when the
    // first part closed and covers that part alone.
    uint32_t totalFrames = videoOut->streamInfo.dwLength;
    hdrPatch(m_posDmlh + 8, &totalFrames, 4);
    uint32_t riffSize0 = uint32_t(m_riffSize[0]);
    hdrPatch(4, &riffSize0, 4);

    seekTo(0);
    writeData(m_hdr.get(), m_hdrHigh);
    // The 'movi' list headers and the later parts lie outside the memory copy, so their sizes are
    // patched on disk one by one.
    for (int n = 0; n < m_riffCount; ++n) {
        uint32_t r = uint32_t(m_riffSize[n]), m = uint32_t(m_moviSize[n]);
        seekTo(m_riffPos[n] + 4);
        writeData(&r, 4);
        seekTo(m_moviPos[n] + 4);
        writeData(&m, 4);
    }
    m_initialized = false;
    if (!m_io->close())
        throw MyError("AVIOutputFile::finalize() - File closing failed");
    return true;
}
