// Parsers of the CD's table of contents, the track stubs and CUE sheets.
#include "CdToc.h"

#include <cstring>

namespace cdda {

namespace {

// Turns track stubs, CUE sheets and a drive's raw table into plain structs of sector numbers, and
// writes stubs and WAVE headers. The parsers collect their result in locals and store it only
// after the last check, so a false return leaves the caller's stub or table as it was. Both table
// parsers end in TocIsValid, so a table from either source keeps the same rules, which the range
// functions then build on. Sectors count from the disc's first sector: ParseRawToc takes the
// 150-sector lead-in off, and WriteCdaStub adds it back for one field.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = v >> 24; }
void Put16(uint8_t* p, uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }

// Minutes/seconds/frames of a sector count, as the stub stores them: frame, second, minute, 0.
uint32_t PackedMsf(uint32_t sectors)
{
    // The 113 sectors of a short track give frame 38, second 1, minute 0, packed as 0x126.
    uint32_t f = sectors % 75, s = sectors / 75 % 60, m = sectors / 75 / 60;
    return f | (s << 8) | (m << 16);
}

// One line of a CUE sheet split into words; quoted words keep their blanks.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string w;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            // An unclosed quote takes the rest of the line. The index then ends one past the size,
            // which the loop conditions tolerate.
            if (end == std::string::npos)
                end = line.size();
            w = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                w += line[i++];
        }
        // A pair of quotes with nothing between them still counts as a word, so the callers' word
        // counts include it.
        out.push_back(w);
    }
    return out;
}

// Takes digits only, with no sign or blank. The digit limit also keeps the sum from overflowing:
// callers pass 2 or 3, so 999 is the largest value.
bool Number(const std::string& s, size_t maxDigits, uint32_t* value)
{
    if (s.empty() || s.size() > maxDigits)
        return false;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    *value = v;
    return true;
}

// "mm:ss:ff" as a sector count.
bool Msf(const std::string& s, uint32_t* sectors)
{
    size_t a = s.find(':'), b = s.rfind(':');
    // Equal positions mean a single colon. With more than two, the middle part contains a colon
    // and Number refuses it.
    if (a == std::string::npos || a == b)
        return false;
    uint32_t m, sec, f;
    if (!Number(s.substr(0, a), 3, &m) || !Number(s.substr(a + 1, b - a - 1), 2, &sec) || !Number(s.substr(b + 1), 2, &f))
        return false;
    // The largest accepted time, 99:59:74, is sector 449999, the last one below kMaxDiscSectors.
    // As an example, 00:05:38 gives 5 * 75 + 38 = 413.
    if (sec > 59 || f > 74 || m > 99)
        return false;
    *sectors = (m * 60 + sec) * 75 + f;
    return true;
}

// Compares without regard to case by raising only a to upper case, ASCII letters only, so b must
// be given in upper case.
bool Upper(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (static_cast<char>(a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i]) != b[i])
            return false;
    return true;
}

// A file name without any path: the image lies beside its sheet.
bool PlainName(const std::string& name)
{
    if (name.empty() || name.size() > 200 || name == "." || name == "..")
        return false;
    // Refusing the colon keeps out drive letters and stream names as well as paths. Control
    // characters, a zero byte among them, would cut or garble the name later.
    for (char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// Returns false in every case so that a parser can report and leave in one statement; a null error
// just drops the text.
bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool ParseCdaStub(const uint8_t* d, size_t size, CdaStub* stub)
{
    if (d == nullptr || stub == nullptr || size != kStubBytes)
        return false;
    // The RIFF size leaves out its own 8-byte header, hence 36 for 44 bytes. The 24-byte chunk
    // starts at offset 20 and so ends exactly at 44.
    if (std::memcmp(d, "RIFF", 4) != 0 || Le32(d + 4) != kStubBytes - 8 || std::memcmp(d + 8, "CDDA", 4) != 0 ||
        std::memcmp(d + 12, "fmt ", 4) != 0 || Le32(d + 16) != 24)
        return false;
    if (Le16(d + 20) != 1)
        return false;
    uint16_t track = Le16(d + 22);
    uint32_t start = Le32(d + 28), length = Le32(d + 32);
    // The start is checked first so that the subtraction cannot wrap. Start 449999 with length 1
    // passes, with length 2 it fails.
    if (track < 1 || track > kMaxTracks || length == 0 || start >= kMaxDiscSectors || length > kMaxDiscSectors - start)
        return false;
    stub->track = track;
    stub->serial = Le32(d + 24);
    stub->start = start;
    stub->length = length;
    return true;
}

void WriteCdaStub(const CdaStub& stub, uint8_t out[kStubBytes])
{
    std::memcpy(out, "RIFF", 4);
    Put32(out + 4, kStubBytes - 8);
    std::memcpy(out + 8, "CDDA", 4);
    std::memcpy(out + 12, "fmt ", 4);
    Put32(out + 16, 24);
    Put16(out + 20, 1);
    Put16(out + 22, static_cast<uint16_t>(stub.track));
    Put32(out + 24, stub.serial);
    Put32(out + 28, stub.start);
    Put32(out + 32, stub.length);
    // Only this time includes the 150-sector lead-in; the plain start at offset 28 does not. Start
    // 300 is written as 450 sectors, 0:06:00. ParseCdaStub does not read the two time fields back.
    Put32(out + 36, PackedMsf(stub.start + 150));
    Put32(out + 40, PackedMsf(stub.length));
}

// Gaps between tracks are allowed, since a pregap belongs to no track, but overlaps are not.
// Numbering may begin above 1 as long as it runs on without a hole and ends by 99.
bool TocIsValid(const Toc& toc)
{
    if (toc.tracks.empty() || toc.tracks.size() > static_cast<size_t>(kMaxTracks) || toc.leadOut > kMaxDiscSectors)
        return false;
    int first = toc.tracks.front().number;
    if (first < 1 || first + static_cast<int>(toc.tracks.size()) - 1 > kMaxTracks)
        return false;
    uint32_t end = 0;
    for (size_t i = 0; i < toc.tracks.size(); ++i) {
        const Track& t = toc.tracks[i];
        // The start is compared with the lead-out before the subtraction, which would otherwise
        // wrap and let a huge length through.
        if (t.number != first + static_cast<int>(i) || t.length == 0 || t.start < end || t.start >= toc.leadOut ||
            t.length > toc.leadOut - t.start)
            return false;
        end = t.start + t.length;
    }
    return true;
}

bool ParseCueSheet(const char* text, size_t size, uint64_t binBytes, Toc* toc, std::string* binName,
                   std::string* error)
{
    if (text == nullptr || toc == nullptr)
        return Fail(error, "no sheet");
    if (size > kMaxCueBytes)
        return Fail(error, "sheet too large");
    // Whole sectors only: a partial one at the end of the image is dropped, and an image shorter
    // than one sector is refused.
    const uint64_t binSectors64 = binBytes / kSectorBytes;
    if (binSectors64 == 0 || binSectors64 > kMaxDiscSectors)
        return Fail(error, "image size out of range");
    const uint32_t binSectors = static_cast<uint32_t>(binSectors64);

    struct Entry {
        Track track;
        bool hasPregap = false;
        uint32_t pregap = 0;
        bool hasStart = false;
    };
    std::vector<Entry> entries;
    std::string file;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;
        std::string line(text + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (line.find('\0') != std::string::npos)
            return Fail(error, "binary data in the sheet");
        std::vector<std::string> w = Words(line);
        // CR and LF each end a line, so a CRLF pair yields an empty line that is skipped here.
        if (w.empty())
            continue;
        const std::string at = " (line " + std::to_string(lineNo) + ")";
        if (Upper(w[0], "FILE")) {
            // An empty name can stand for "no FILE yet" because PlainName refuses empty names.
            if (!file.empty())
                return Fail(error, "more than one FILE" + at);
            if (w.size() != 3 || !Upper(w[2], "BINARY"))
                return Fail(error, "FILE must name one BINARY file" + at);
            file = w[1];
            if (!PlainName(file))
                return Fail(error, "FILE must be a plain file name" + at);
        } else if (Upper(w[0], "TRACK")) {
            uint32_t n;
            if (file.empty() || w.size() != 3 || !Number(w[1], 2, &n) || n < 1 || n > kMaxTracks)
                return Fail(error, "bad TRACK" + at);
            // Checked when the next track begins; the last track has no successor and is checked
            // after the loop.
            if (!entries.empty() && !entries.back().hasStart)
                return Fail(error, "track without INDEX 01" + at);
            if (entries.size() >= static_cast<size_t>(kMaxTracks))
                return Fail(error, "too many tracks" + at);
            Entry e;
            e.track.number = static_cast<int>(n);
            e.track.audio = Upper(w[2], "AUDIO");
            entries.push_back(e);
        } else if (Upper(w[0], "INDEX")) {
            uint32_t n, at01;
            if (entries.empty() || w.size() != 3 || !Number(w[1], 2, &n) || !Msf(w[2], &at01))
                return Fail(error, "bad INDEX" + at);
            Entry& e = entries.back();
            if (n == 0) {
                if (e.hasPregap || e.hasStart)
                    return Fail(error, "misplaced INDEX 00" + at);
                e.hasPregap = true;
                e.pregap = at01;
            } else if (n == 1) {
                // INDEX 01 may equal INDEX 00, a pregap of no length, but must not lie before it,
                // or the previous track would run past this one's start.
                if (e.hasStart || (e.hasPregap && at01 < e.pregap))
                    return Fail(error, "misplaced INDEX 01" + at);
                e.hasStart = true;
                e.track.start = at01;
            } else if (!e.hasStart) {
                return Fail(error, "INDEX before INDEX 01" + at);
            }
        }
        // Everything else (TITLE, PERFORMER, REM, FLAGS, ISRC, CATALOG, PREGAP, POSTGAP, ...) says
        // nothing about where the sectors are.
    }
    if (entries.empty())
        return Fail(error, "no tracks");
    if (!entries.back().hasStart)
        return Fail(error, "track without INDEX 01");

    Toc result;
    result.leadOut = binSectors;
    for (size_t i = 0; i < entries.size(); ++i) {
        uint32_t end = binSectors;
        // With INDEX 00 at 150 and INDEX 01 at 300 in track 2, a track 1 starting at 0 gets 150
        // sectors, and 150 to 299 belong to no track.
        if (i + 1 < entries.size())
            end = entries[i + 1].hasPregap ? entries[i + 1].pregap : entries[i + 1].track.start;
        Track t = entries[i].track;
        // Catches starts that do not ascend as well as a last track beyond the image, and keeps
        // the subtraction below from wrapping.
        if (t.start >= end)
            return Fail(error, "track " + std::to_string(t.number) + " is empty or outside the image");
        t.length = end - t.start;
        result.tracks.push_back(t);
    }
    // Positions were mostly settled above; this adds the numbering, for example TRACK 01 followed
    // by TRACK 03.
    if (!TocIsValid(result))
        return Fail(error, "track numbers or positions out of order");
    *toc = result;
    if (binName)
        *binName = file;
    return true;
}

// Applies the same FILE rules as ParseCueSheet but looks at no other line, so it needs no image
// size. For a sheet that ParseCueSheet accepts, both give the same name.
bool CueImageName(const char* text, size_t size, std::string* name)
{
    if (text == nullptr || name == nullptr || size > kMaxCueBytes)
        return false;
    std::string found;
    size_t pos = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;
        std::vector<std::string> w = Words(std::string(text + pos, end - pos));
        pos = end + 1;
        if (w.empty() || !Upper(w[0], "FILE"))
            continue;
        // The scan goes on to the end after a match so that a second FILE line is still refused.
        if (!found.empty() || w.size() != 3 || !Upper(w[2], "BINARY") || !PlainName(w[1]))
            return false;
        found = w[1];
    }
    if (found.empty())
        return false;
    *name = found;
    return true;
}

bool ParseRawToc(const uint8_t* d, size_t size, Toc* toc)
{
    if (d == nullptr || toc == nullptr || size < 4)
        return false;
    const size_t length = (static_cast<size_t>(d[0]) << 8) | d[1];
    const int first = d[2], last = d[3];
    if (first < 1 || last < first || last > kMaxTracks)
        return false;
    const size_t entries = static_cast<size_t>(last - first + 2);   // with the lead-out
    // The length field does not count its own two bytes, while size covers the whole answer. Three
    // tracks make four entries, so length must be at least 34 and size at least 36.
    if (length < 2 + entries * 8 || size < 4 + entries * 8)
        return false;
    std::vector<uint32_t> starts;
    Toc result;
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* e = d + 4 + i * 8;
        const int number = e[2];
        const bool leadOut = i + 1 == entries;
        if (number != (leadOut ? 0xAA : first + static_cast<int>(i)))
            return false;
        const uint32_t m = e[5], s = e[6], f = e[7];
        if (s > 59 || f > 74)
            return false;
        const uint32_t abs = (m * 60 + s) * 75 + f;
        // Ensures that taking off the two-second lead-in cannot wrap; 0:06:00 is 450 and becomes
        // sector 300.
        if (abs < 150)
            return false;
        starts.push_back(abs - 150);
        if (!leadOut) {
            Track t;
            t.number = number;
            t.audio = (e[1] & 0x04) == 0;   // control bit 2: data track
            result.tracks.push_back(t);
        }
    }
    result.leadOut = starts.back();
    for (size_t i = 0; i < result.tracks.size(); ++i) {
        result.tracks[i].start = starts[i];
        // The starts hold one element more than the tracks, the lead-out, so i + 1 is valid for
        // the last track too. Equal starts would give an empty track.
        if (starts[i + 1] <= starts[i])
            return false;
        result.tracks[i].length = starts[i + 1] - starts[i];
    }
    if (!TocIsValid(result))
        return false;
    *toc = result;
    return true;
}

Range DiscRange(const Toc& toc)
{
    Range r;
    if (toc.tracks.empty())
        return r;
    r.start = toc.tracks.front().start;
    uint32_t end = r.start;
    // The end follows the last audio track, so data tracks after it are left out while those
    // before it stay inside the span. Without any audio track the length is 0.
    for (const Track& t : toc.tracks)
        if (t.audio)
            end = t.start + t.length;
    r.length = end - r.start;
    return r;
}

// The index is a position in the table from 0, not a track number; one past the end gives an empty
// range.
Range TrackRange(const Toc& toc, size_t index)
{
    Range r;
    if (index < toc.tracks.size()) {
        r.start = toc.tracks[index].start;
        r.length = toc.tracks[index].length;
    }
    return r;
}

void WriteWaveHeader(uint64_t dataBytes, uint8_t out[kWaveHeaderBytes])
{
    // A RIFF size cannot pass 4 GiB; no disc comes near it.
    const uint32_t data = dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(dataBytes);
    std::memcpy(out, "RIFF", 4);
    // The RIFF size covers the 36 header bytes after its own field plus the data, which is why the
    // cap above leaves 36 free.
    Put32(out + 4, data + 36);
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    Put32(out + 16, 16);
    Put16(out + 20, 1);                 // PCM
    Put16(out + 22, 2);                 // channels
    Put32(out + 24, 44100);
    // Four bytes per sample pair make 176400 bytes per second, the same as 75 sectors of 2352
    // bytes.
    Put32(out + 28, 44100 * 4);
    Put16(out + 32, 4);                 // block
    Put16(out + 34, 16);                // bits
    std::memcpy(out + 36, "data", 4);
    Put32(out + 40, data);
}

} // namespace cdda
