// The MPEG-2 program stream demultiplexer of the DVD source and its table of the
// selected title's cells (angles and time-stamp discontinuities).
#pragma once

#include "BaseSource.h"

#include <cstdint>
#include <string>
#include <vector>

struct KwAngleEntry {
    uint16_t vobId = 0;
    uint8_t cellId = 0;
    uint8_t blockMode = 0;
    bool angleBlock = false;
    bool seamlessPlayback = false, seamlessAngle = false, interleaved = false, stcDiscontinuity = false;
    int64_t startTime = 0;   // in the title, 100 ns
    int angle = 1;           // 1-10
};

class CKwAngelsManager {
public:
    void Add(const KwAngleEntry& e);
    int Count() const { return (int)m_entries.size(); }
    const KwAngleEntry* Lookup(uint16_t vobId, uint8_t cellId, int* pIndex = nullptr);
    // Walks the cells up to (vob, cell) of the current angle; the pending start time is
    // that of the last cell with a time-stamp discontinuity on the way.
    bool AngleSearch(uint16_t vobId, uint8_t cellId);

    std::vector<KwAngleEntry> m_entries;
    uint16_t m_lastVob = 0;
    uint8_t m_lastCell = 0;
    int m_lastIndex = -1;
    bool m_reported = false;
    int m_currentAngle = 1;
    int64_t m_endLimit = 0;
    int64_t m_pendingStart = -1;
    bool m_reevaluate = false;
};

// What the scan of a selection's first bytes found: the streams in the order they were met,
// with their types, and the first navigation pack. Pins and the time origin are made from
// it; a filter keeps it, so that building the same selection again reads nothing.
struct KwScanRecord {
    struct Stream {
        uint8_t id = 0;
        uint8_t sub = 0;
        bool hasSub = false;
        std::wstring name;
        std::vector<CMediaType> types;
        int skip = 0;
    };
    std::vector<Stream> streams;
    bool navFound = false;
    uint16_t navVobId = 0;
    uint8_t navCellId = 0;
    uint32_t navVobuStart = 0;
    bool allAudio = false, allVideo = false;
    bool listed[68] = {};
    uint8_t firstAudio = 0, firstVideo = 0;

    bool Has(uint8_t id, uint8_t sub, bool hasSub) const;
};

// The record of the last scan and what it was the scan of (the selection's identity, made
// by the filter). A different identity forgets the record.
struct KwScanMemory {
    void Expect(const std::vector<int64_t>& key)
    {
        if (key != this->key || key.empty()) {
            valid = false;
            record = KwScanRecord();
            this->key = key;
        }
    }
    void Forget() { Expect({}); }

    std::vector<int64_t> key;
    bool valid = false;
    KwScanRecord record;
};

class CMPEG2Parser : public CBaseParser {
public:
    struct CStream {
        uint8_t streamId = 0;
        uint8_t subStreamId = 0;
        bool hasSubStream = false;
        bool wholePacket = false;
        int skip = 0;
        bool ended = false;   // a packet past the end of the selection was seen
        bool audio = false;
        bool started = false;     // an audio packet at or after the segment start was seen
        bool connected = false;   // as of the last RefreshDelivery
        CStreamNotify* notify = nullptr;
        CStream* next = nullptr;
    };

    CMPEG2Parser(CParserNotify* pNotify, double rate);
    ~CMPEG2Parser() override;

    HRESULT Scan(CBaseInputStream* pStream, const std::vector<dvdnav::DPSubpictureName>* pNames,
                 const CKwAngelsManager* pAngles) override;
    void ReadSizes(LONG* pBlockSize, LONG* pBlockCount) override;
    void RefreshDelivery() override;
    void RestartTimeStamps() override { m_bFirstTs = false; }
    void OnSeek() override { m_bSought = true; }
    void SetSegment(const REFERENCE_TIME* pStart, const REFERENCE_TIME* pStop, const double* pRate) override;
    HRESULT FindNavTime(const BYTE* pData, LONG cb, REFERENCE_TIME* pTime, LONG* pOffset) override;
    HRESULT Parse(const BYTE* pData, LONG cb, LONG* pConsumed, BOOL* pCurrentAngle, BOOL bFinal) override;
    void Reset() override;

    // Scans a buffer (the probe) for streams and makes them; exposed for tests.
    HRESULT ScanBuffer(const BYTE* p, LONG cb, const std::vector<dvdnav::DPSubpictureName>* pNames,
                       const CKwAngelsManager* pAngles);
    // Scan reuses the memory's record when it holds one, and fills it after a scan.
    void UseScanMemory(KwScanMemory* pMemory) { m_pMemory = pMemory; }
    static LONG ProbeLength(LONGLONG streamSize);
    // Media-type builders (exposed for tests): S_OK with the types, or VFW_E_UNKNOWN_FILE_TYPE.
    static HRESULT VideoTypes(const BYTE* payload, LONG cb, std::vector<CMediaType>& types);
    static HRESULT MpegAudioTypes(const BYTE* payload, LONG cb, std::vector<CMediaType>& types);
    static HRESULT Ac3Types(const BYTE* payload, LONG cb, std::vector<CMediaType>& types);
    static HRESULT LpcmTypes(const BYTE* payload, LONG cb, std::vector<CMediaType>& types);
    static void SubpictureTypes(std::vector<CMediaType>& types);
    static int64_t ReadPts(const BYTE* pes, LONG cb);

    int64_t TimeOrigin() const { return m_tOrigin; }
    bool OriginValid() const { return m_bOriginValid; }

private:
    struct NavInfo {
        LONG length = 0;
        uint16_t vobId = 0;
        uint8_t cellId = 0;
        uint32_t vobuStart = 0;
    };
    // 1: a navigation pack at p (info filled); 0: none; -1: the buffer ends inside it.
    static int NavPack(const BYTE* p, LONG cb, NavInfo& nav);
    CStream* FindStream(uint8_t id, uint8_t sub, bool hasSub);
    // The bytes' part of a scan: what they hold, into the record (no stream is made).
    static HRESULT ScanBytes(const BYTE* p, LONG cb, const std::vector<dvdnav::DPSubpictureName>* pNames,
                             KwScanRecord& rec);
    static void OfferStream(const BYTE* pes, LONG plen, const std::vector<dvdnav::DPSubpictureName>* pNames,
                            KwScanRecord& rec);
    // Makes the recorded streams, the named sub-pictures and the time origin.
    HRESULT ApplyScan(const KwScanRecord& rec, const std::vector<dvdnav::DPSubpictureName>* pNames,
                      const CKwAngelsManager* pAngles);
    HRESULT CreateStream(uint8_t id, uint8_t sub, bool hasSub, LPCWSTR name, const std::vector<CMediaType>& types,
                         int skip);
    void OnNavPack(const NavInfo& nav, BOOL* pCurrentAngle);

    CParserNotify* m_pNotify;
    KwScanMemory* m_pMemory = nullptr;
    int64_t m_tOffset = 0;
    bool m_bNavSync = false;
    int64_t m_tSegStart = 0;
    int64_t m_tSegStop = 0x7FFFFFFFFFFFFFFFLL;
    double m_dRate = 1.0;
    bool m_bSought = false;   // a position was set by a seek since the selection was built
    bool m_bAllAudio = false, m_bAllVideo = false;
    CStream* m_Streams[68] = {};
    bool m_Listed[68] = {};
    uint32_t m_firstVobu = 0, m_firstVobu2 = 0;
    int64_t m_tOrigin = 0;
    bool m_bOriginValid = false;
    uint8_t m_firstAudio = 0, m_firstVideo = 0;
    CKwAngelsManager m_Angles;
    bool m_bFirstTs = false;
    int m_nStreams = 0;
    int m_nConnected = 0;   // streams whose pin is connected (0: none known, all count)
    int m_nEnded = 0;
};
