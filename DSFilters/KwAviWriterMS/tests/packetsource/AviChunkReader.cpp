/*
 * Turns an AVI file into a table of streams, each with its chunks' places in the file, so that the
 * data can be fetched later in any order. Open checks the RIFF header, has Walk gather the stream
 * headers, the 'movi' position and the raw index, then turns the index entries into AviChunkRef
 * records. Read uses those records and the handle that Open leaves open, so Open must succeed
 * first. A failed step stops Open and gives a short reason if the caller passed a string.
 */
#include "AviChunkReader.h"

#include <algorithm>
#include <cstring>

namespace {

// Packs the first character into the lowest byte, so the result equals a DWORD read straight from
// the file: "movi" gives 0x69766F6D.
constexpr DWORD Fcc(const char (&s)[5])
{
    return DWORD(BYTE(s[0])) | DWORD(BYTE(s[1])) << 8 | DWORD(BYTE(s[2])) << 16 | DWORD(BYTE(s[3])) << 24;
}

// A positioned read: the pins' threads share the handle, so no file pointer is used.
bool ReadAt(HANDLE f, LONGLONG pos, void* dest, DWORD n)
{
    OVERLAPPED ov = {};
    ov.Offset = DWORD(pos);
    ov.OffsetHigh = DWORD(pos >> 32);
    DWORD got = 0;
    // A short read counts as a failure; a read of zero bytes succeeds without touching the file.
    return n == 0 || (ReadFile(f, dest, n, &got, &ov) && got == n);
}

} // namespace

AviChunkReader::~AviChunkReader()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
}

bool AviChunkReader::Read(const AviChunkRef& chunk, BYTE* dest)
{
    return ReadAt(m_file, chunk.offset, dest, chunk.size);
}

// Walks the chunks of [pos, end): the header lists in depth (at most two levels below
// the top), the stream headers and formats, the 'movi' list's position and 'idx1'.
bool AviChunkReader::Walk(LONGLONG pos, LONGLONG end, int depth, LONGLONG* movi, std::vector<BYTE>* idx1,
                          std::string* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    while (pos + 8 <= end) {
        DWORD ck[2];
        if (!ReadAt(m_file, pos, ck, 8))
            return fail("truncated chunk header");
        // The sum is 64-bit, so a size near 4 GiB cannot wrap past this check.
        if (pos + 8 + ck[1] > end)
            return fail("chunk beyond its list");
        if (ck[0] == Fcc("LIST") && ck[1] >= 4) {
            DWORD type = 0;
            if (!ReadAt(m_file, pos + 8, &type, 4))
                return fail("truncated list");
            if (type == Fcc("movi")) {
                *movi = pos + 8;
            } else if ((type == Fcc("hdrl") || type == Fcc("strl")) && depth < 2) {
                // The entry is added before the list is walked, because 'strh' and 'strf' fill in
                // the last stream.
                if (type == Fcc("strl"))
                    m_streams.emplace_back();
                if (!Walk(pos + 12, pos + 8 + ck[1], depth + 1, movi, idx1, error))
                    return false;
            }
        } else if (ck[0] == Fcc("strh") && ck[1] >= 56 && !m_streams.empty()) {
            DWORD h[14];
            if (!ReadAt(m_file, pos + 8, h, 56))
                return fail("truncated strh");
            AviStreamRef& st = m_streams.back();
            st.fccType = h[0];
            st.fccHandler = h[1];
            st.scale = h[5];
            st.rate = h[6];
            st.sampleSize = h[11];
        } else if (ck[0] == Fcc("strf") && !m_streams.empty()) {
            if (ck[1] > 65536)
                return fail("format too large");
            AviStreamRef& st = m_streams.back();
            st.format.resize(ck[1]);
            if (ck[1] && !ReadAt(m_file, pos + 8, st.format.data(), ck[1]))
                return fail("truncated strf");
        } else if (ck[0] == Fcc("idx1") && depth == 0) {
            if (ck[1] > 64u * 1024 * 1024)
                return fail("idx1 too large");
            idx1->resize(ck[1]);
            if (ck[1] && !ReadAt(m_file, pos + 8, idx1->data(), ck[1]))
                return fail("truncated idx1");
        }
        // Chunks are padded to an even length that the size field leaves out: a size of 5 moves on
        // by 8 + 5 + 1 = 14 bytes.
        pos += 8 + LONGLONG(ck[1]) + (ck[1] & 1);
    }
    return true;
}

bool AviChunkReader::Open(const char* path, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    m_file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (m_file == INVALID_HANDLE_VALUE)
        return fail("cannot open the file");
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file, &size))
        return fail("no file size");
    DWORD hdr[3];
    if (!ReadAt(m_file, 0, hdr, 12) || hdr[0] != Fcc("RIFF") || hdr[2] != Fcc("AVI "))
        return fail("not a RIFF AVI file");
    // The RIFF size leaves out its own 8-byte header. Taking the smaller value keeps the walk
    // inside the file and inside the first RIFF part.
    const LONGLONG end = std::min<LONGLONG>(size.QuadPart, 8LL + hdr[1]);

    LONGLONG moviData = -1;   // position of the 'movi' four-character code
    std::vector<BYTE> idx1;
    if (!Walk(12, end, 0, &moviData, &idx1, error))
        return false;
    if (moviData < 0 || idx1.empty() || m_streams.empty())
        return fail("no 'movi', 'idx1' or stream header");

    const size_t n = idx1.size() / 16;
    // Offsets are relative to the 'movi' code (or, in some writers, absolute).
    LONGLONG base = moviData;
    if (n) {
        DWORD first[4];
        memcpy(first, idx1.data(), 16);
        // With 'movi' at 2040, a first offset of 4 is relative and one of 2044 is absolute; both
        // lead to data at 2052.
        if (first[2] >= DWORD(moviData))
            base = 0;
    }
    for (size_t i = 0; i < n; ++i) {
        DWORD e[4];
        memcpy(e, idx1.data() + 16 * i, 16);
        const char* id = reinterpret_cast<const char*>(&e[0]);
        // Only ids that begin with two digits name a stream, as "01wb" names stream 1; other
        // entries are passed over.
        if (id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9')
            continue;
        const size_t stream = size_t((id[0] - '0') * 10 + (id[1] - '0'));
        if (stream >= m_streams.size())
            continue;
        // The index gives the place of the chunk's header, so 8 more bytes lead to its data.
        const LONGLONG data = base + e[2] + 8;
        if (data + e[3] > size.QuadPart)
            return fail("chunk beyond the end of the file");
        m_streams[stream].chunks.push_back({data, e[3], (e[1] & 0x10) != 0});
    }
    return true;
}
