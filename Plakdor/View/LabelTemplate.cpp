/*
 * Turns a list of label templates into bytes and back, and walks the used elements of one
 * template. DecodeLabelTemplates reads through a Reader whose ok flag never returns to true, so a
 * record is read field by field and judged afterwards. EncodeLabelTemplates appends the same
 * fields in the same order; the two sequences must change together or written files can no longer
 * be read. The walk keeps its place in elementCursor: StartElements must come first, then
 * ElementType and ElementPosition apply to the current element until NextElement returns false.
 */
#include "LabelTemplate.h"

#include <cmath>
#include <cstring>

namespace {
// Records are at least this long: eight doubles, two integers, two doubles, three integers
// and a string of at least its one-byte length.
constexpr size_t kMinRecord = 8 * 8 + 2 * 4 + 2 * 8 + 3 * 4 + 1;
constexpr double kPositionLimit = 100000.0;  // 10 m in 0.1 mm: far beyond any sheet

// Reads forward through borrowed bytes, which must outlive it. After a failure Take copies nothing
// more, so later numbers come back as zero and strings as empty.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool ok = true;
    bool Take(void* dst, size_t n)
    {
        if (!ok || n > left)
            return ok = false;
        memcpy(dst, p, n);
        p += n;
        left -= n;
        return true;
    }
    int32_t I32()
    {
        uint8_t b[4] = {};
        Take(b, 4);
        // The bytes are widened to unsigned before the shift, since a top byte of 0x80 or more
        // would overflow a signed int. Bytes 2C 01 00 00 give 300.
        return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    uint16_t U16()
    {
        uint8_t b[2] = {};
        Take(b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    double D()
    {
        uint8_t b[8] = {};
        Take(b, 8);
        uint64_t u = 0;
        // Goes from the last byte to the first, so the file's first byte ends lowest whatever the
        // byte order of the machine.
        for (int i = 7; i >= 0; --i)
            u = u << 8 | b[i];
        double d;
        memcpy(&d, &u, 8);
        if (!std::isfinite(d))
            ok = false;
        return d;
    }
    std::string Str()
    {
        uint8_t b = 0;
        Take(&b, 1);
        uint64_t n = b;
        if (n == 0xFF) {
            n = U16();
            if (n == 0xFFFE)  // wide strings: never written by the editor
                ok = false;
            else if (n == 0xFFFF)
                n = uint32_t(I32());
        }
        // The length is checked before the string is built, so a damaged length cannot cause a
        // huge allocation.
        if (!ok || n > left) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p), size_t(n));
        p += n;
        left -= size_t(n);
        return s;
    }
};

void PutI32(std::vector<uint8_t>& o, int32_t v)
{
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        o.push_back(uint8_t(u >> (8 * i)));
}
void PutD(std::vector<uint8_t>& o, double d)
{
    uint64_t u;
    memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i)
        o.push_back(uint8_t(u >> (8 * i)));
}
// Uses the shortest length form that Str() understands: 254 is the byte FE, 300 is FF 2C 01, and
// 65534 is FF FF FF followed by four bytes. 0xFFFE cannot stand in the two-byte form because Str()
// rejects it as the mark of a wide string.
void PutStr(std::vector<uint8_t>& o, const std::string& s)
{
    size_t n = s.size();
    if (n < 0xFF) {
        o.push_back(uint8_t(n));
    } else if (n < 0xFFFE) {
        o.push_back(0xFF);
        o.push_back(uint8_t(n));
        o.push_back(uint8_t(n >> 8));
    } else {
        o.push_back(0xFF);
        o.push_back(0xFF);
        o.push_back(0xFF);
        PutI32(o, int32_t(uint32_t(n)));
    }
    o.insert(o.end(), s.begin(), s.end());
}
}  // namespace

int CLabelTemplate::TypeOf(int element) const { return element == 0 ? aType : element == 1 ? bType : element == 2 ? cType : 0; }
// Unlike TypeOf, this and TopOf give C's value for an index past 2, so ElementPosition checks
// AtEnd first.
double CLabelTemplate::LeftOf(int element) const { return element == 0 ? aLeft : element == 1 ? bLeft : cLeft; }
double CLabelTemplate::TopOf(int element) const { return element == 0 ? aTop : element == 1 ? bTop : cTop; }

void CLabelTemplate::StartElements()
{
    elementCursor = 0;
    // With A empty and B used the cursor stops at 1; with all three empty it reaches 3 and AtEnd
    // holds at once.
    while (elementCursor <= 2 && TypeOf(elementCursor) == kElementNothing)
        ++elementCursor;
}

int CLabelTemplate::ElementType() const { return AtEnd() ? kElementNothing : TypeOf(elementCursor); }

void CLabelTemplate::ElementPosition(int& left, int& top) const
{
    auto clamp = [](double v) {
        if (!std::isfinite(v))
            return 0;
        // Limited before the conversion, because a double outside the range of int has no defined
        // result there. 12.9 becomes 12 and -12.9 becomes -12.
        if (v > kPositionLimit)
            v = kPositionLimit;
        if (v < -kPositionLimit)
            v = -kPositionLimit;
        return int(v);  // truncated
    };
    left = AtEnd() ? 0 : clamp(LeftOf(elementCursor));
    top = AtEnd() ? 0 : clamp(TopOf(elementCursor));
}

bool CLabelTemplate::NextElement()
{
    if (AtEnd())
        return false;
    ++elementCursor;
    while (elementCursor <= 2 && TypeOf(elementCursor) == kElementNothing)
        ++elementCursor;
    return !AtEnd();
}

bool DecodeLabelTemplates(const uint8_t* data, size_t size, std::vector<CLabelTemplate>& out)
{
    out.clear();
    Reader r{data, size};
    int32_t count = r.I32();
    // A record takes at least 101 bytes, so 1010 bytes after the count allow ten records and a
    // count of 11 is refused before reserve() asks for memory. A count of zero is valid.
    if (!r.ok || count < 0 || size_t(count) > r.left / kMinRecord)
        return false;
    std::vector<CLabelTemplate> list;
    list.reserve(size_t(count));
    for (int32_t i = 0; i < count && r.ok; ++i) {
        CLabelTemplate t;
        t.name = r.Str();
        t.calibrationLeft = r.D();
        t.calibrationTop = r.D();
        t.aLeft = r.D();
        t.bLeft = r.D();
        t.cLeft = r.D();
        t.aTop = r.D();
        t.bTop = r.D();
        t.cTop = r.D();
        t.spare1 = r.I32();
        t.spare2 = r.I32();
        t.calibrationLeft2 = r.D();
        t.calibrationTop2 = r.D();
        t.aType = r.I32();
        t.bType = r.I32();
        t.cType = r.I32();
        list.push_back(std::move(t));
    }
    if (!r.ok)
        return false;  // bytes after the last record are left alone, as before
    out = std::move(list);
    return true;
}

std::vector<uint8_t> EncodeLabelTemplates(const std::vector<CLabelTemplate>& list)
{
    std::vector<uint8_t> o;
    PutI32(o, int32_t(list.size()));
    for (const CLabelTemplate& t : list) {
        PutStr(o, t.name);
        for (double d : {t.calibrationLeft, t.calibrationTop, t.aLeft, t.bLeft, t.cLeft, t.aTop, t.bTop, t.cTop})
            PutD(o, d);
        PutI32(o, t.spare1);
        PutI32(o, t.spare2);
        PutD(o, t.calibrationLeft2);
        PutD(o, t.calibrationTop2);
        PutI32(o, t.aType);
        PutI32(o, t.bType);
        PutI32(o, t.cType);
    }
    return o;
}

int ValidTemplateIndex(long long index, size_t count)
{
    return index >= 0 && static_cast<unsigned long long>(index) < count ? int(index) : -1;
}
