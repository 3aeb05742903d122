// MPEG-2 program stream demultiplexer for DVD video objects.
#include "MPEG2Parser.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <mmreg.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <limits>

#include "DvdMediaTypes.h"

namespace {

// Splits a DVD program stream into elementary streams and hands their packets to output pins. Scan
// or ScanBuffer comes first: ScanBytes records the streams and the first navigation pack, and
// ApplyScan turns that record into pins, a time origin and an angle table. Parse then walks
// successive buffers, where navigation packs decide whether the following packets belong to the
// current angle and which offset their times get. RefreshDelivery, SetSegment and Reset prepare
// the connection flags, segment bounds and end marks that Parse relies on.
inline uint16_t Be16(const BYTE* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t Be32(const BYTE* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// Packets with these ids have no flag or header-length bytes, so their payload starts right after
// the 6-byte start code and length. Reading pes[8] of such a packet would take payload for a
// header size.
inline bool NoExtensionHeader(uint8_t id)
{
    return id == 0xBC || id == 0xBE || id == 0xBF || id == 0xF0 || id == 0xF1 || id == 0xF2 || id == 0xF8 ||
           id == 0xFF;
}

// Multiplying before dividing keeps the fraction: 1 tick gives 111 units and 90000 ticks give
// 10,000,000. A 33-bit time stamp times 10,000,000 stays near 8.6e16, well within 64 bits.
inline int64_t To100ns(int64_t ticks90k) { return ticks90k * 10000000 / 90000; }

// The next start code prefix at or after pos; cb when none (the last 3 bytes stay).
LONG NextStartCode(const BYTE* p, LONG pos, LONG cb)
{
    while (pos + 3 <= cb) {
        // A third byte above 1 rules out a prefix starting at pos, pos + 1 or pos + 2, because
        // each would need a 0 or 1 there. In 00 00 05 00 00 01 the search jumps from 0 to 3 and
        // matches.
        if (p[pos + 2] > 1) {
            pos += 3;
            continue;
        }
        if (p[pos] == 0 && p[pos + 1] == 0 && p[pos + 2] == 1)
            return pos;
        ++pos;
    }
    return cb;
}

// Payload offset of a PES packet of total length plen, or -1 when its header does not fit.
LONG PayloadOffset(const BYTE* pes, LONG plen)
{
    uint8_t id = pes[3];
    if (NoExtensionHeader(id))
        return 6;
    if (plen < 9)
        return -1;
    // pes[8] counts the header bytes after the ninth. With pes[8] = 5 the payload starts at 14; a
    // packet of 14 bytes then has an empty payload, and one of 12 bytes gives -1.
    LONG off = 9 + pes[8];
    return off <= plen ? off : -1;
}

void FixedSize(CMediaType& mt)
{
    mt.bFixedSizeSamples = TRUE;
    mt.bTemporalCompression = FALSE;
    mt.lSampleSize = 1;
}

// Offers a type twice, as bare payload and as whole PES packets. Which of the two a pin agreed on
// is found later by RefreshDelivery from the major type, and Parse then delivers in that form.
void AddWithPes(std::vector<CMediaType>& types, const CMediaType& mt)
{
    types.push_back(mt);
    CMediaType pes(mt);
    pes.majortype = SV_MEDIATYPE_MPEG2_PES;
    types.push_back(pes);
}

// Bit rates in kbit/s, indexed by layer - 1 and the 4-bit header index. Index 15 has no column, so
// MpegAudioTypes must reject it before the lookup.
const int kMpeg1Bitrates[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},   // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},      // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},       // layer III
};
// Two consecutive frame size codes share a rate, so the index is the code shifted right by one.
// The highest accepted code, 37, gives 18, the last entry.
const int kAc3Rates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};

}  // namespace

// =====================================================================================
// Angle table
// =====================================================================================
void CKwAngelsManager::Add(const KwAngleEntry& e)
{
    // Works on a copy so that an angle outside 1 to 10 can be stored as angle 1 while the caller's
    // entry stays as it was.
    KwAngleEntry c = e;
    if (c.angle <= 0 || c.angle > 10)
        c.angle = 1;
    m_entries.push_back(c);
}

// Finds the table entry for a cell and remembers it, since many navigation packs in a row name the
// same cell. The pointer refers into m_entries, so a later Add may invalidate it. A cell that is
// not in the table gives null and leaves the remembered hit alone.
const KwAngleEntry* CKwAngelsManager::Lookup(uint16_t vobId, uint8_t cellId, int* pIndex)
{
    if (m_lastIndex >= 0 && m_lastVob == vobId && m_lastCell == cellId) {
        if (pIndex)
            *pIndex = m_lastIndex;
        return &m_entries[m_lastIndex];
    }
    // Cells of one angle block share (vob, cell) ids only across angles; prefer the current angle.
    int found = -1;
    for (int i = 0; i < (int)m_entries.size(); ++i) {
        const KwAngleEntry& e = m_entries[i];
        if (e.vobId == vobId && e.cellId == cellId) {
            if (found < 0)
                found = i;
            if (e.angle == m_currentAngle) {
                found = i;
                break;
            }
        }
    }
    if (found < 0)
        return nullptr;
    m_lastVob = vobId;
    m_lastCell = cellId;
    m_lastIndex = found;
    // A newly entered cell may carry a clock discontinuity that has not been applied yet. The
    // remembered-hit path above leaves this flag alone, so OnNavPack applies the new offset once
    // per visit to the cell.
    m_reported = false;
    if (pIndex)
        *pIndex = found;
    return &m_entries[found];
}

// Finds the time offset in force at a cell: the start time of the last discontinuity entry up to
// and including it. With entries A (discontinuity, 0), B, C (discontinuity, 50,000,000) and D,
// searching for B gives 0 and for D gives 50,000,000. The result stays in m_pendingStart, where -1
// means none was found.
bool CKwAngelsManager::AngleSearch(uint16_t vobId, uint8_t cellId)
{
    m_pendingStart = -1;
    for (const KwAngleEntry& e : m_entries) {
        if (e.stcDiscontinuity)
            m_pendingStart = e.startTime;
        if (e.vobId == vobId && e.cellId == cellId && e.angle == m_currentAngle)
            break;
    }
    return m_pendingStart >= 0;
}

// =====================================================================================
// Parser
// =====================================================================================
CMPEG2Parser::CMPEG2Parser(CParserNotify* pNotify, double rate) : m_pNotify(pNotify), m_dRate(rate) {}

CMPEG2Parser::~CMPEG2Parser()
{
    for (CStream*& head : m_Streams) {
        while (head) {
            // The link is read before the node that holds it is deleted.
            CStream* n = head->next;
            delete head;
            head = n;
        }
    }
}

// Asks the framework for eight blocks of 65536 bytes, 512 KB together. Either pointer may be null.
void CMPEG2Parser::ReadSizes(LONG* pBlockSize, LONG* pBlockCount)
{
    if (pBlockSize)
        *pBlockSize = 0x10000;
    if (pBlockCount)
        *pBlockCount = 8;
}

// Caches what each pin is connected with, so that Parse need not ask for the media type on each
// packet. Has to run again after pins connect or disconnect; otherwise Parse would deliver in the
// wrong form and count the wrong streams towards the end.
void CMPEG2Parser::RefreshDelivery()
{
    m_nConnected = 0;
    for (CStream* head : m_Streams) {
        for (CStream* s = head; s; s = s->next) {
            AM_MEDIA_TYPE mt = {};
            s->wholePacket = false;
            s->connected = false;
            if (s->notify && s->notify->GetConnectionMediaType(&mt) == S_OK) {
                s->wholePacket = IsEqualGUID(mt.majortype, SV_MEDIATYPE_MPEG2_PES) != FALSE;
                s->connected = true;
                ++m_nConnected;
                // GetConnectionMediaType fills in a copy whose format block belongs to the caller,
                // so it is released on each pass.
                FreeMediaType(mt);
            }
        }
    }
}

// A null pointer leaves that value as it was, so the bounds and the rate can be changed
// separately.
void CMPEG2Parser::SetSegment(const REFERENCE_TIME* pStart, const REFERENCE_TIME* pStop, const double* pRate)
{
    if (pStart)
        m_tSegStart = *pStart;
    if (pStop)
        m_tSegStop = *pStop;
    if (pRate)
        m_dRate = *pRate;
}

// Prepares for data from a new position. Packets are dropped until the next navigation pack, which
// also recomputes the time offset because of m_reevaluate. Pins, the time origin and the segment
// bounds are kept.
void CMPEG2Parser::Reset()
{
    m_bNavSync = false;
    m_nEnded = 0;
    for (CStream* head : m_Streams)
        for (CStream* s = head; s; s = s->next)
            s->ended = s->started = false;
    m_Angles.m_reevaluate = true;
}

// Returns the packet's 33-bit presentation time in 90 kHz ticks, or -1 if it has none or its
// marker bits are wrong. The 14-byte minimum is the 9 fixed header bytes plus the 5 of the time
// stamp.
int64_t CMPEG2Parser::ReadPts(const BYTE* pes, LONG cb)
{
    if (cb < 14 || NoExtensionHeader(pes[3]) || !(pes[7] & 0x80) || pes[8] < 5)
        return -1;
    const BYTE* p = pes + 9;
    if ((p[0] & 0xE0) != 0x20 || !(p[0] & 1) || !(p[2] & 1) || !(p[4] & 1))
        return -1;
    // The value is spread over five bytes as 3, 8, 7, 8 and 7 bits, with marker bits between. For
    // 21 00 05 BF 21 the parts are 65536 + 24448 + 16 = 90000, one second.
    return (int64_t(p[0] & 0x0E) << 29) | (int64_t(p[1]) << 22) | (int64_t(p[2] >> 1) << 15) | (int64_t(p[3]) << 7) |
           (p[4] >> 1);
}

LONG CMPEG2Parser::ProbeLength(LONGLONG size)
{
    // Below 20 MiB the whole selection is probed, above that half of it, up to 20 MiB. So 15 MiB
    // is read in full, 30 MiB gives 15 MiB and 100 MiB gives 20 MiB.
    LONGLONG half = size / 2;
    if (half < 0xA00000)
        return (LONG)std::min<LONGLONG>(size, 0x7FFFFFFF);
    return (LONG)std::min<LONGLONG>(half, 0x1400000);
}

// Recognises the pair of private packets, PCI followed by DSI, that opens a video object unit.
// Returns 1 with nav filled in, 0 if the bytes are something else, and -1 if more data is needed
// to tell.
int CMPEG2Parser::NavPack(const BYTE* p, LONG cb, NavInfo& nav)
{
    // p points at 00 00 01 BF.
    if (cb < 7)
        return -1;
    if (p[6] != 0)
        return 0;
    LONG l1 = Be16(p + 4) + 6;
    if (cb < l1 + 7)
        return cb > 34 ? -1 : -1;
    // The second packet must follow the first directly and carry sub-stream 1, where the first
    // carried 0. The size check above guarantees that d[6] can be read.
    const BYTE* d = p + l1;
    if (!(d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0xBF) || d[6] != 1)
        return 0;
    LONG l2 = Be16(d + 4) + 6;
    if (cb < l1 + l2)
        return -1;
    // PCI: start time at payload offset 12 after the sub-stream byte; DSI: VOB id at 24, cell id at 27.
    if (l1 < 6 + 1 + 16 || l2 < 6 + 1 + 28)
        return 0;
    // Covers both packets, so callers step over the pair at once. The minimum lengths just checked
    // keep the reads below inside their packets: the last byte of the start time is p[22] and the
    // cell id is d[34].
    nav.length = l1 + l2;
    nav.vobuStart = Be32(p + 7 + 12);
    nav.vobId = Be16(d + 7 + 24);
    nav.cellId = d[7 + 27];
    return 1;
}

// Streams hang in short lists, one per id from BC upwards, so id BD is slot 1. Private streams
// share that slot and are told apart by sub-stream id; without hasSub the first entry of the slot
// matches.
CMPEG2Parser::CStream* CMPEG2Parser::FindStream(uint8_t id, uint8_t sub, bool hasSub)
{
    if (id < 0xBC)
        return nullptr;
    for (CStream* s = m_Streams[id - 0xBC]; s; s = s->next)
        if (!hasSub || s->subStreamId == sub)
            return s;
    return nullptr;
}

HRESULT CMPEG2Parser::CreateStream(uint8_t id, uint8_t sub, bool hasSub, LPCWSTR name,
                                   const std::vector<CMediaType>& types, int skip)
{
    if (!m_pNotify)
        return E_POINTER;
    CStream* s = new (std::nothrow) CStream;
    if (!s)
        return E_OUTOFMEMORY;
    s->streamId = id;
    s->subStreamId = sub;
    s->hasSubStream = hasSub;
    s->next = m_Streams[id - 0xBC];
    // Linked in at the head before the pin exists. If CreatePin fails, the head goes back to
    // s->next and the node is deleted, so Parse cannot meet a stream without a pin.
    m_Streams[id - 0xBC] = s;
    HRESULT hr = m_pNotify->CreatePin(name, id, hasSub ? sub : 0, &s->notify);
    if (FAILED(hr)) {
        m_Streams[id - 0xBC] = s->next;
        delete s;
        return hr;
    }
    for (const CMediaType& mt : types) {
        hr = s->notify->AddMediaType(&mt);
        if (FAILED(hr))
            return hr;
    }
    s->skip = skip;
    // Marks MPEG audio and the private audio sub-streams, which Parse trims after a seek.
    // Subpictures, sub-streams 20 to 3F, stay unmarked and are not trimmed.
    s->audio = (id >= 0xC0 && id <= 0xDF) || (hasSub && sub >= 0x80 && sub <= 0xAF);
    ++m_nStreams;
    return S_OK;
}

// Lets OfferStream keep a single entry per stream; for private streams the sub-stream id must
// match too.
bool KwScanRecord::Has(uint8_t id, uint8_t sub, bool hasSub) const
{
    for (const Stream& s : streams)
        if (s.id == id && (!hasSub || s.sub == sub))
            return true;
    return false;
}

// Adds the packet's stream to the record if it is new and its payload reveals a format. A packet
// that reveals none leaves no trace, so a later packet of the same stream gets another try.
void CMPEG2Parser::OfferStream(const BYTE* pes, LONG plen, const std::vector<dvdnav::DPSubpictureName>* pNames,
                               KwScanRecord& rec)
{
    uint8_t id = pes[3];
    LONG off = PayloadOffset(pes, plen);
    if (off < 0)
        return;
    const BYTE* pay = pes + off;
    LONG cb = plen - off;
    WCHAR name[128];
    KwScanRecord::Stream s;
    s.id = id;
    if (id >= 0xC0 && id <= 0xDF) {
        if (rec.Has(id, 0, false))
            return;
        // Frames run across packets: the first frame header of the payload counts.
        LONG k = 0;
        while (k + 4 <= cb && MpegAudioTypes(pay + k, cb - k, s.types) != S_OK)
            ++k;
        if (s.types.empty())
            return;
        swprintf(name, 128, L"MPEG Audio[0x%2x]", id);
        if (!rec.firstAudio)
            rec.firstAudio = id;
    } else if (id >= 0xE0 && id <= 0xEF) {
        if (rec.Has(id, 0, false))
            return;
        // Needs a sequence header in this payload, so video packets from the middle of a group are
        // passed over until one carries it.
        if (VideoTypes(pay, cb, s.types) != S_OK)
            return;
        swprintf(name, 128, L"Video");
        if (!rec.firstVideo)
            rec.firstVideo = id;
    } else if (id == 0xBD && cb >= 1) {
        uint8_t sub = pay[0];
        if (rec.Has(id, sub, true))
            return;
        s.sub = sub;
        s.hasSub = true;
        if (sub >= 0xA0 && sub <= 0xA7) {
            if (LpcmTypes(pay, cb, s.types) != S_OK)
                return;
            swprintf(name, 128, L"LPCM[0x%2x]", sub);
            // The sub-stream id and the 6 header bytes behind it are not audio data; Parse drops
            // these 7 bytes when it delivers payload. For AC-3 below the same header takes 4
            // bytes.
            s.skip = 7;
        } else if (sub >= 0x80 && sub <= 0x87) {
            if (Ac3Types(pay, cb, s.types) != S_OK)
                return;
            swprintf(name, 128, L"AC3[0x%2x]", sub);
            s.skip = 4;
        } else if (sub >= 0x20 && sub <= 0x3F && !pNames) {
            // Reached only without a name list. With one, ApplyScan creates the subpicture pins
            // from the names, including those with no packet in the probed data.
            SubpictureTypes(s.types);
            swprintf(name, 128, L"SubPic[0x%2x]", sub);
        } else {
            return;
        }
        // Of the private kinds only LPCM and AC-3 set skip, so a nonzero value identifies audio
        // here.
        if (s.skip && !rec.firstAudio)
            rec.firstAudio = id;
    } else {
        return;
    }
    s.name = name;
    rec.streams.push_back(std::move(s));
}

// Finds the streams by reading the start of the selection, or takes them from the remembered scan
// without touching the stream. Whoever owns the memory must clear its valid flag when the
// selection changes, or the pins would describe the old one.
HRESULT CMPEG2Parser::Scan(CBaseInputStream* pStream, const std::vector<dvdnav::DPSubpictureName>* pNames,
                           const CKwAngelsManager* pAngles)
{
    if (!pStream)
        return E_POINTER;
    // An empty list counts as no list. Otherwise OfferStream would leave subpictures to the names,
    // and there would be no names to create pins from.
    if (pNames && pNames->empty())
        pNames = nullptr;
    if (m_pMemory && m_pMemory->valid)
        return ApplyScan(m_pMemory->record, pNames, pAngles);
    LONGLONG size = 0;
    HRESULT hr = pStream->GetTotalSize(&size);
    if (FAILED(hr))
        return hr;
    LONG probe = ProbeLength(size);
    BYTE* buf = new (std::nothrow) BYTE[size_t(std::max<LONG>(probe, 1))];
    if (!buf)
        return E_OUTOFMEMORY;
    LONG got = 0;
    pStream->SetPosition(0);
    hr = pStream->ReadCount(buf, probe, &got);
    KwScanRecord rec;
    if (SUCCEEDED(hr))
        hr = ScanBytes(buf, got, pNames, rec);
    delete[] buf;
    if (SUCCEEDED(hr))
        hr = ApplyScan(rec, pNames, pAngles);
    // Only a complete success is remembered, so a failed scan is read afresh next time. ApplyScan
    // takes the record by const reference, which leaves it intact to be moved here.
    if (hr == S_OK && m_pMemory) {
        m_pMemory->record = std::move(rec);
        m_pMemory->valid = true;
    }
    return hr;
}

// Does the work of Scan on bytes the caller already holds; the scan memory is neither read nor
// filled.
HRESULT CMPEG2Parser::ScanBuffer(const BYTE* p, LONG cb, const std::vector<dvdnav::DPSubpictureName>* pNames,
                                 const CKwAngelsManager* pAngles)
{
    if (pNames && pNames->empty())
        pNames = nullptr;
    KwScanRecord rec;
    HRESULT hr = ScanBytes(p, cb, pNames, rec);
    return FAILED(hr) ? hr : ApplyScan(rec, pNames, pAngles);
}

HRESULT CMPEG2Parser::ScanBytes(const BYTE* p, LONG cb, const std::vector<dvdnav::DPSubpictureName>* pNames,
                                KwScanRecord& rec)
{
    LONG pos = 0;
    try {
        // Keeps at least 140 bytes ahead of pos, so the header reads at fixed offsets below, such
        // as p[pos + 13], need no checks of their own.
        while (cb - pos > 139) {
            pos = NextStartCode(p, pos, cb);
            if (cb - pos <= 139)
                break;
            uint8_t code = p[pos + 3];
            if (code == 0xBA) {
                // A pack header has 14 bytes plus 0 to 7 stuffing bytes, counted in the low three
                // bits of its last fixed byte.
                pos += 14 + (p[pos + 13] & 7);
                continue;
            }
            if (code == 0xBB) {
                // The system header has 12 fixed bytes and then 3 per stream: a length field of 18
                // gives len = 24 and four entries. The entries are checked before being recorded,
                // so a false match adds nothing to rec.
                LONG len = Be16(p + pos + 4) + 6;
                // Marker bits and whole 3-byte entries of ids B8, B9 or from BC on.
                bool ok = pos + len <= cb && len >= 12 && (p[pos + 6] & 0x80) && (p[pos + 8] & 1) &&
                          (p[pos + 10] & 0x20) && ((len - 12) % 3) == 0;
                for (LONG e = pos + 12; ok && e + 3 <= pos + len; e += 3) {
                    uint8_t sid = p[e];
                    if (sid != 0xB8 && sid != 0xB9 && sid < 0xBC)
                        ok = false;
                }
                if (ok) {
                    for (LONG e = pos + 12; e + 3 <= pos + len; e += 3) {
                        uint8_t sid = p[e];
                        if (sid == 0xB8)
                            rec.allAudio = true;
                        else if (sid == 0xB9)
                            rec.allVideo = true;
                        else {
                            rec.listed[sid - 0xBC] = true;
                            if (sid >= 0xC0 && sid <= 0xDF && !rec.firstAudio)
                                rec.firstAudio = sid;
                            if (sid >= 0xE0 && sid <= 0xEF && !rec.firstVideo)
                                rec.firstVideo = sid;
                        }
                    }
                    pos += len;
                } else {
                    // Not a real system header: move one byte on and look for the next start code
                    // instead of trusting its length.
                    pos += 1;
                }
                continue;
            }
            if (code < 0xBC) {
                pos += 1;
                continue;
            }
            LONG plen = Be16(p + pos + 4) + 6;
            if (pos + plen > cb)
                break;
            if (code == 0xBF) {
                NavInfo nav;
                int r = NavPack(p + pos, cb - pos, nav);
                if (r < 0)
                    break;
                if (r > 0) {
                    // The first navigation pack fixes the time origin, so later ones must not
                    // replace it.
                    if (!rec.navFound) {
                        rec.navFound = true;
                        rec.navVobId = nav.vobId;
                        rec.navCellId = nav.cellId;
                        rec.navVobuStart = nav.vobuStart;
                    }
                    pos += nav.length;
                    continue;
                }
            }
            OfferStream(p + pos, plen, pNames, rec);
            pos += plen;
        }
    } catch (const std::bad_alloc&) {
        // Growing the stream list, the type lists or the names can throw; turning that into an
        // HRESULT here keeps the exception from passing through the COM callers.
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CMPEG2Parser::ApplyScan(const KwScanRecord& rec, const std::vector<dvdnav::DPSubpictureName>* pNames,
                                const CKwAngelsManager* pAngles)
{
    for (const KwScanRecord::Stream& s : rec.streams) {
        HRESULT hr = CreateStream(s.id, s.sub, s.hasSub, s.name.c_str(), s.types, s.skip);
        // Other failures cost just the one stream, and the remaining ones still get their pins.
        if (hr == E_OUTOFMEMORY)
            return hr;
    }
    m_bAllAudio = rec.allAudio;
    m_bAllVideo = rec.allVideo;
    std::copy(std::begin(rec.listed), std::end(rec.listed), std::begin(m_Listed));
    m_firstAudio = rec.firstAudio;
    m_firstVideo = rec.firstVideo;
    if (rec.navFound) {
        // The table has to be in place before the search below, which runs on this object's own
        // copy.
        if (pAngles)
            m_Angles = *pAngles;
        m_Angles.m_reevaluate = true;
        m_Angles.AngleSearch(rec.navVobId, rec.navCellId);
        int64_t pending = m_Angles.m_pendingStart >= 0 ? m_Angles.m_pendingStart : 0;
        m_firstVobu = m_firstVobu2 = rec.navVobuStart;
        // The origin is the time of the first navigation pack, so that delivered times count from
        // the selection's start. A start of 45000 ticks with nothing pending gives 5,000,000; a
        // packet stamped 90000 is then at 10,000,000 - 5,000,000, half a second in.
        m_tOrigin = To100ns(rec.navVobuStart) + pending;
        m_bOriginValid = true;
    }
    // Checked before the names are used, so subpicture names alone cannot make a selection
    // acceptable.
    if (!rec.navFound || (!m_firstAudio && !m_firstVideo))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (pNames) {
        for (const dvdnav::DPSubpictureName& n : *pNames) {
            // Skips ids outside the subpicture range and those that already have a stream, so a
            // name listed twice still yields one pin.
            if (n.subStreamId < 0x20 || n.subStreamId > 0x3F || FindStream(0xBD, (uint8_t)n.subStreamId, true))
                continue;
            WCHAR name[128];
            swprintf(name, 128, L"%ls", n.name.c_str());
            std::vector<CMediaType> types;
            SubpictureTypes(types);
            HRESULT hr = CreateStream(0xBD, (uint8_t)n.subStreamId, true, name, types, 0);
            if (hr == E_OUTOFMEMORY)
                return hr;
        }
    }
    return S_OK;
}

// Tells Parse whether the following packets belong to the current angle, and updates the offset
// added to their times. An unlisted cell counts as another angle, so its packets are skipped.
void CMPEG2Parser::OnNavPack(const NavInfo& nav, BOOL* pCurrentAngle)
{
    const KwAngleEntry* e = m_Angles.Lookup(nav.vobId, nav.cellId);
    *pCurrentAngle = e && e->angle == m_Angles.m_currentAngle;
    // After a scan, seek or reset the offset is derived from the table again, since the
    // discontinuity that set it may lie in a cell that was not read. In running playback it
    // changes on entering a discontinuity cell: with a start time of 50,000,000, a clock
    // restarting at 0 continues from there.
    if (m_Angles.m_reevaluate) {
        m_Angles.m_reevaluate = false;
        m_Angles.AngleSearch(nav.vobId, nav.cellId);
        if (m_Angles.m_pendingStart >= 0)
            m_tOffset = m_Angles.m_pendingStart;
        m_Angles.m_pendingStart = -1;
    } else if (m_Angles.m_pendingStart >= 0) {
        m_tOffset = m_Angles.m_pendingStart;
        m_Angles.m_pendingStart = -1;
    } else if (e && e->stcDiscontinuity && !m_Angles.m_reported) {
        m_tOffset = e->startTime;
        m_Angles.m_reported = true;
    }
    m_bNavSync = true;
}

// Delivers the complete packets in the buffer and reports in pConsumed how far it got; the caller
// presents the rest again with more data behind it. pCurrentAngle is read as well as written, so
// its value must be carried from one call to the next. bFinal says that no more data follows.
HRESULT CMPEG2Parser::Parse(const BYTE* p, LONG cb, LONG* pConsumed, BOOL* pCurrentAngle, BOOL bFinal)
{
    if (!p || !pConsumed || !pCurrentAngle)
        return E_POINTER;
    // Unless this is the last buffer, a packet is handled once 4 more bytes, the size of a start
    // code, lie behind it.
    const LONG tail = bFinal ? 0 : 4;
    LONG pos = 0;
    HRESULT result = S_OK;
    while (pos + 4 <= cb) {
        if (!(p[pos] == 0 && p[pos + 1] == 0 && p[pos + 2] == 1)) {
            LONG n = NextStartCode(p, pos, cb);
            if (n >= cb) {
                // The last three bytes may hold the beginning of a start code, so they are left
                // for the next call: with cb = 100, pos becomes 97. The maximum keeps pos from
                // moving backwards.
                pos = std::max(pos, cb - 3);
                break;
            }
            pos = n;
            if (pos + 4 > cb)
                break;
        }
        uint8_t code = p[pos + 3];
        if (code == 0xBA) {
            if (pos + 14 > cb)
                break;
            LONG len = 14 + (p[pos + 13] & 7);
            if (pos + len > cb)
                break;
            pos += len;
            continue;
        }
        if (code < 0xBC && code != 0xBB) {
            pos += 1;
            continue;
        }
        if (pos + 6 > cb)
            break;
        LONG plen = Be16(p + pos + 4) + 6;
        if (pos + plen + tail > cb)
            break;
        if (code == 0xBB) {
            pos += plen;
            continue;
        }
        if (code == 0xBF) {
            NavInfo nav;
            int r = NavPack(p + pos, cb - pos, nav);
            if (r < 0 || (r > 0 && pos + nav.length + tail > cb)) {
                // The pair is incomplete. pos stays on its first packet, so both halves are seen
                // together next time.
                result = S_FALSE;
                break;
            }
            if (r > 0) {
                OnNavPack(nav, pCurrentAngle);
                pos += nav.length;
                continue;
            }
        }
        // Before a navigation pack has been seen, or inside another angle's cells, packets are
        // stepped over without delivery.
        if (!m_bNavSync || !*pCurrentAngle) {
            pos += plen;
            continue;
        }
        const BYTE* pes = p + pos;
        LONG off = PayloadOffset(pes, plen);
        if (off < 0) {   // header longer than the packet: malformed
            pos += plen;
            continue;
        }
        int64_t pts = ReadPts(pes, plen);
        // Delivery begins with a packet that has a time stamp; the ones before it could not be
        // placed in time.
        if (!m_bFirstTs) {
            if (pts < 0) {
                pos += plen;
                continue;
            }
            m_bFirstTs = true;
        }
        CStream* s;
        // The first payload byte is the sub-stream id, so an empty payload cannot be matched to a
        // stream.
        if (code == 0xBD)
            s = off < plen ? FindStream(code, pes[off], true) : nullptr;
        else
            s = FindStream(code, 0, false);
        if (!s || !s->notify || s->ended) {
            pos += plen;
            continue;
        }
        REFERENCE_TIME t = 0;
        // After a seek, audio is multiplexed up to about half a second ahead of the video
        // it belongs to: its packets before the segment start are not delivered.
        const bool trimming = s->audio && !s->started && m_tSegStart > 0;
        // Without a time stamp there is no telling on which side of the segment start this audio
        // lies, so it is dropped until a stamped packet decides.
        if (trimming && pts < 0) {
            pos += plen;
            continue;
        }
        if (pts >= 0) {
            int64_t tt = To100ns(pts) + m_tOffset - (m_bOriginValid ? m_tOrigin : 0);
            if (tt > std::min<int64_t>(m_Angles.m_endLimit, m_tSegStop)) {
                // The end of the selection or of the segment for this stream; the others
                // may still have data before it further on. Reading ends once every
                // connected stream (every stream, if none is known) is past it.
                s->ended = true;
                if (s->connected || !m_nConnected)
                    ++m_nEnded;
                if (m_nEnded >= (m_nConnected ? m_nConnected : m_nStreams)) {
                    // Signals the end rather than a fault. With two connected pins, the first one
                    // past the limit makes m_nEnded 1 and reading goes on; the second makes it 2
                    // and stops here.
                    result = E_FAIL;
                    break;
                }
                pos += plen;
                continue;
            }
            if (trimming) {
                if (tt < m_tSegStart) {
                    pos += plen;
                    continue;
                }
                // Ends the trimming for this stream, so that later packets without a time stamp
                // get through as well.
                s->started = true;
            }
            if (m_dRate == 1.0) {
                t = tt - m_tSegStart;
            } else {
                double d = double(tt - m_tSegStart) * m_dRate;
                // Converting a double outside the 64-bit range to an integer is undefined, so
                // extreme results are pinned to the limits first.
                if (d >= 9.2e18)
                    t = std::numeric_limits<int64_t>::max();
                else if (d <= -9.2e18)
                    t = std::numeric_limits<int64_t>::min();
                else
                    t = (REFERENCE_TIME)d;
            }
            // A seek to a title's start trims nothing, yet the multiplex may begin its audio
            // a little before the video: for a player (one that seeks) that packet is stamped
            // at the start. The platform's audio decoders take a time before zero as a huge
            // unsigned one and carry it on to every later sample, which is then never played.
            if (s->audio && t < 0 && m_bSought)
                t = 0;
        }
        HRESULT hr;
        if (s->wholePacket) {
            // The last argument says whether t holds a time; without a stamp t is just its initial
            // 0.
            hr = s->notify->Deliver(pes, plen, t, pts >= 0);
        } else {
            LONG start = off + s->skip;
            if (start > plen) {   // payload shorter than its stream header: malformed
                pos += plen;
                continue;
            }
            hr = s->notify->Deliver(pes + start, plen - start, t, pts >= 0);
        }
        if (FAILED(hr)) {
            // pos still points at the packet that failed, so pConsumed does not count it as
            // delivered.
            result = hr;
            break;
        }
        pos += plen;
    }
    *pConsumed = pos;
    return result;
}

// Looks for the first navigation pack of the current angle and returns its time from the
// selection's origin and its offset in the buffer. S_FALSE means none was found, and the offset
// then tells where the search stopped.
HRESULT CMPEG2Parser::FindNavTime(const BYTE* p, LONG cb, REFERENCE_TIME* pTime, LONG* pOffset)
{
    if (!p || cb < 4)
        return E_INVALIDARG;
    LONG pos = 0;
    while (pos + 4 <= cb) {
        pos = NextStartCode(p, pos, cb);
        if (pos + 4 > cb)
            break;
        if (p[pos + 3] == 0xBF) {
            NavInfo nav;
            if (NavPack(p + pos, cb - pos, nav) > 0) {
                const KwAngleEntry* e = m_Angles.Lookup(nav.vobId, nav.cellId);
                if (e && e->angle == m_Angles.m_currentAngle) {
                    // The search below overwrites m_pendingStart, so the next navigation pack in
                    // Parse must work out its offset anew.
                    m_Angles.m_reevaluate = true;
                    m_Angles.AngleSearch(nav.vobId, nav.cellId);
                    int64_t pending = m_Angles.m_pendingStart >= 0 ? m_Angles.m_pendingStart : 0;
                    // Uses the same sum as the origin in ApplyScan, so the pack that set the
                    // origin comes out as 0.
                    if (pTime)
                        *pTime = To100ns(nav.vobuStart) + pending - (m_bOriginValid ? m_tOrigin : 0);
                    if (pOffset)
                        *pOffset = pos;
                    return S_OK;
                }
                pos += nav.length;
                continue;
            }
        }
        pos += 1;
    }
    if (pOffset)
        *pOffset = pos;
    return S_FALSE;
}

// ---- media types ------------------------------------------------------------------------
HRESULT CMPEG2Parser::VideoTypes(const BYTE* pay, LONG cb, std::vector<CMediaType>& types)
{
    // The payload's first start code must be the sequence header; a packet that opens with
    // anything else is refused.
    LONG sc = NextStartCode(pay, 0, cb);
    if (sc + 4 > cb || pay[sc + 3] != 0xB3 || cb - sc <= 199)
        return VFW_E_UNKNOWN_FILE_TYPE;
    const BYTE* s = pay + sc;
    // Width and height are 12 bits each and share the middle byte: 2D 02 40 gives 720 by 576. The
    // extension adds two high bits to each further down.
    LONG width = (s[4] << 4) | (s[5] >> 4);
    LONG height = ((s[5] & 0x0F) << 8) | s[6];
    int aspect = s[7] >> 4;
    int frc = s[7] & 0x0F;
    if (!aspect || !frc)
        return VFW_E_UNKNOWN_FILE_TYPE;
    // Maps 9 to 15 onto 1 to 7, which keeps the index inside kFrame.
    if (frc > 8)
        frc &= ~8;
    uint32_t br18 = (uint32_t(s[8]) << 10) | (uint32_t(s[9]) << 2) | (s[10] >> 6);
    // The sequence extension follows (other extensions are skipped).
    LONG pos = sc + 12;
    const BYTE* ext = nullptr;
    while (pos + 4 <= cb) {
        pos = NextStartCode(pay, pos, cb);
        if (pos + 4 > cb)
            break;
        if (pay[pos + 3] == 0xB5 && pos + 5 <= cb && (pay[pos + 4] >> 4) == 1) {
            ext = pay + pos;
            break;
        }
        // User data and other extensions may come before the sequence extension. Any other start
        // code ends the search, and without the extension the stream is refused.
        if (pay[pos + 3] != 0xB5 && pay[pos + 3] != 0xB2)
            break;
        pos += 4;
    }
    if (!ext || (pay + cb) - ext <= 13)
        return VFW_E_UNKNOWN_FILE_TYPE;
    // The profile and level byte straddles two bytes: 14 8x gives 48, stored below as profile 4
    // and level 8.
    int pl = ((ext[4] & 0x0F) << 4) | (ext[5] >> 4);
    width |= ((ext[5] & 0x01) << 13) | ((ext[6] >> 7) << 12);
    height |= ((ext[6] >> 5) & 3) << 12;
    uint32_t bre = ((ext[6] & 0x1F) << 7) | (ext[7] >> 1);
    // Both parts count units of 400 bit/s, the extension supplying the bits from 18 up. A base
    // value of 24500 with no extension gives 9,800,000 bit/s.
    uint32_t bitrate = (br18 == 0x3FFFF ? 0 : br18 * 400u) + bre * 400u * (1u << 18);
    static const REFERENCE_TIME kFrame[9] = {0, 417083, 416666, 400000, 333667, 333333, 200000, 166833, 166666};
    // Heights relative to a width of 393700: 295275 is three quarters of it, or 4:3, and 221456 is
    // 16:9. Aspect codes above 4 have no entry and yield 0.
    static const LONG kAspectY[5] = {0, 393700, 295275, 221456, 178141};

    CMediaType mt;
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = SV_MEDIASUBTYPE_MPEG2_VIDEO;
    mt.formattype = SV_FORMAT_MPEG2Video;
    FixedSize(mt);
    // 136 bytes is the bare structure. The sequence header length stays 0, as the header itself
    // travels in the stream.
    MPEG2VIDEOINFO* vi = reinterpret_cast<MPEG2VIDEOINFO*>(mt.AllocFormatBuffer(136));
    if (!vi)
        return E_OUTOFMEMORY;
    memset(vi, 0, 136);
    vi->hdr.rcSource.right = width;
    vi->hdr.rcSource.bottom = height;
    vi->hdr.dwBitRate = bitrate;
    vi->hdr.AvgTimePerFrame = kFrame[frc];
    vi->hdr.dwPictAspectRatioX = 393700;
    vi->hdr.dwPictAspectRatioY = aspect <= 4 ? kAspectY[aspect] : 0;
    vi->hdr.bmiHeader.biSize = 40;
    vi->hdr.bmiHeader.biWidth = width;
    vi->hdr.bmiHeader.biHeight = height;
    vi->hdr.bmiHeader.biXPelsPerMeter = 393700;
    vi->hdr.bmiHeader.biYPelsPerMeter = aspect <= 4 ? kAspectY[aspect] : 0;
    vi->dwProfile = (pl >> 4) & 7;
    vi->dwLevel = pl & 0x0F;
    AddWithPes(types, mt);
    return S_OK;
}

HRESULT CMPEG2Parser::MpegAudioTypes(const BYTE* h, LONG cb, std::vector<CMediaType>& types)
{
    // Demands the 11 sync bits, the MPEG-1 id bit and a layer other than the reserved 0.
    // OfferStream tries this at successive offsets, so a failed attempt must add nothing to types.
    if (cb < 4 || h[0] != 0xFF || h[1] < 0xE0 || !(h[1] & 0x08) || ((h[1] >> 1) & 3) == 0)
        return VFW_E_UNKNOWN_FILE_TYPE;
    int brIndex = h[2] >> 4;
    int srCode = (h[2] >> 2) & 3;
    if (brIndex == 15 || srCode == 3)
        return VFW_E_UNKNOWN_FILE_TYPE;
    int layerBits = (h[1] >> 1) & 3;   // 3 = I, 2 = II, 1 = III
    int layer = 4 - layerBits;
    static const DWORD kRates[3] = {44100, 48000, 32000};
    DWORD sr = kRates[srCode];
    // For FF FD A4 the layer is II, the rate index 10 and the sampling code 1: 192000 bit/s at
    // 48000 Hz, and a block of 144 * 192000 / 48000 = 576 bytes.
    DWORD br = DWORD(kMpeg1Bitrates[layer - 1][brIndex]) * 1000;
    int mode = h[3] >> 6;

    CMediaType mt;
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = MEDIASUBTYPE_MPEG1AudioPayload;
    mt.formattype = FORMAT_WaveFormatEx;
    FixedSize(mt);
    MPEG1WAVEFORMAT* w = reinterpret_cast<MPEG1WAVEFORMAT*>(mt.AllocFormatBuffer(sizeof(MPEG1WAVEFORMAT)));
    if (!w)
        return E_OUTOFMEMORY;
    memset(w, 0, sizeof(*w));
    w->wfx.wFormatTag = WAVE_FORMAT_MPEG;
    w->wfx.nChannels = mode == 3 ? 1 : 2;
    w->wfx.nSamplesPerSec = sr;
    w->wfx.nAvgBytesPerSec = br / 8;
    // At 44100 Hz the frame length does not come out even and padding makes it vary, so no fixed
    // block size can be given.
    if (sr == 44100)
        w->wfx.nBlockAlign = 1;
    else if (layer == 1)
        w->wfx.nBlockAlign = WORD(4 * (12 * br / sr));
    else if (layer == 3 && brIndex == 0)
        w->wfx.nBlockAlign = 1;
    else
        w->wfx.nBlockAlign = WORD(144 * br / sr);
    w->wfx.wBitsPerSample = 0;
    w->wfx.cbSize = 22;
    w->fwHeadLayer = layer == 1 ? ACM_MPEG_LAYER1 : layer == 2 ? ACM_MPEG_LAYER2 : ACM_MPEG_LAYER3;
    w->dwHeadBitrate = br;
    static const WORD kModes[4] = {ACM_MPEG_STEREO, ACM_MPEG_JOINTSTEREO, ACM_MPEG_DUALCHANNEL, ACM_MPEG_SINGLECHANNEL};
    w->fwHeadMode = kModes[mode];
    w->fwHeadModeExt = WORD(1 << ((h[3] >> 4) & 3));
    w->wHeadEmphasis = WORD((h[3] & 3) + 1);
    WORD flags = ACM_MPEG_ID_MPEG1;
    if (h[2] & 1)
        flags |= ACM_MPEG_PRIVATEBIT;
    if (h[3] & 0x08)
        flags |= ACM_MPEG_COPYRIGHT;
    if (h[3] & 0x04)
        flags |= ACM_MPEG_ORIGINALHOME;
    if (h[1] & 1)
        flags |= ACM_MPEG_PROTECTIONBIT;
    w->fwHeadFlags = flags;
    // Offered as payload alone, unlike the other formats, which go through AddWithPes.
    types.push_back(mt);
    return S_OK;
}

HRESULT CMPEG2Parser::Ac3Types(const BYTE* pay, LONG cb, std::vector<CMediaType>& types)
{
    if (cb < 4)
        return VFW_E_UNKNOWN_FILE_TYPE;
    // The pointer in bytes 2 and 3 counts from 1, so 1 means a frame right behind the 4-byte
    // header. 0 means that no frame starts in this packet, which the next check refuses.
    LONG start = 3 + Be16(pay + 2);
    if (start < 4 || start + 6 > cb)
        return VFW_E_UNKNOWN_FILE_TYPE;
    const BYTE* f = pay + start;
    bool straight = f[0] == 0x0B && f[1] == 0x77;
    bool swapped = f[0] == 0x77 && f[1] == 0x0B;
    if (!straight && !swapped)
        return VFW_E_UNKNOWN_FILE_TYPE;
    // In byte-swapped data the bytes of each 16-bit word trade places, so the rate byte is found
    // at index 5 instead of 4.
    BYTE b = straight ? f[4] : f[5];
    int fscod = b >> 6, frmsizecod = b & 0x3F;
    if (frmsizecod > 37)
        return VFW_E_UNKNOWN_FILE_TYPE;
    static const DWORD kRates[4] = {48000, 44100, 32000, 48000};
    DWORD sr = kRates[fscod];
    // 1 kbit/s is 125 bytes per second, so 448 becomes 56000. A frame holds 1536 samples, which at
    // 48000 Hz makes the block size below 1792 bytes.
    DWORD bytes = DWORD(kAc3Rates[frmsizecod >> 1]) * 125;

    CMediaType mt;
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = SV_MEDIASUBTYPE_DOLBY_AC3;
    mt.formattype = FORMAT_WaveFormatEx;
    FixedSize(mt);
    BYTE* fmt = mt.AllocFormatBuffer(23);
    if (!fmt)
        return E_OUTOFMEMORY;
    memset(fmt, 0, 23);
    WAVEFORMATEX* w = reinterpret_cast<WAVEFORMATEX*>(fmt);
    w->wFormatTag = 0x2000;
    w->nChannels = 6;
    w->nSamplesPerSec = sr;
    w->nAvgBytesPerSec = bytes;
    w->nBlockAlign = WORD(MulDiv(1536, (int)bytes, (int)sr));
    w->wBitsPerSample = 0;
    w->cbSize = 5;
    // The five bytes after the 18-byte wave header are extra data; the first tells straight from
    // swapped byte order.
    fmt[18] = straight ? 1 : 0;
    AddWithPes(types, mt);
    return S_OK;
}

HRESULT CMPEG2Parser::LpcmTypes(const BYTE* pay, LONG cb, std::vector<CMediaType>& types)
{
    if (cb < 7)
        return VFW_E_UNKNOWN_FILE_TYPE;
    static const WORD kBits[4] = {16, 20, 24, 32};
    static const DWORD kRates[4] = {48000, 96000, 144000, 196000};
    // One byte holds sample size, rate and channel count: 01 means 16 bits, 48000 Hz and 2
    // channels, hence a block of 4 bytes and 192000 bytes per second.
    WORD channels = WORD((pay[5] & 7) + 1);
    WORD bits = kBits[pay[5] >> 6];
    DWORD rate = kRates[(pay[5] >> 4) & 3];

    CMediaType mt;
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = SV_MEDIASUBTYPE_DVD_LPCM_AUDIO;
    mt.formattype = FORMAT_WaveFormatEx;
    FixedSize(mt);
    BYTE* fmt = mt.AllocFormatBuffer(21);
    if (!fmt)
        return E_OUTOFMEMORY;
    memset(fmt, 0, 21);
    WAVEFORMATEX* w = reinterpret_cast<WAVEFORMATEX*>(fmt);
    w->wFormatTag = 0;
    w->nChannels = channels;
    w->nSamplesPerSec = rate;
    w->nBlockAlign = WORD(channels * bits / 8);
    w->nAvgBytesPerSec = w->nBlockAlign * rate;
    w->wBitsPerSample = bits;
    w->cbSize = 3;
    // The three bytes counted by cbSize: the top two bits of pay[4] one by one, then pay[6]
    // unchanged.
    fmt[18] = (pay[4] >> 7) & 1;
    fmt[19] = (pay[4] >> 6) & 1;
    fmt[20] = pay[6];
    AddWithPes(types, mt);
    return S_OK;
}

// Needs no packet data, as the type has no format block. That is why ApplyScan can create a
// subpicture pin from a name alone.
void CMPEG2Parser::SubpictureTypes(std::vector<CMediaType>& types)
{
    CMediaType mt;
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = SV_MEDIASUBTYPE_DVD_SUBPICTURE;
    mt.formattype = FORMAT_None;
    FixedSize(mt);
    AddWithPes(types, mt);
}
