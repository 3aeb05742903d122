// Walking the stored label document record by record.
#include "PkdLayout.h"

#include "RtfPieces.h"

#include <climits>
#include <cstring>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    std::string why;

    size_t Left() const { return size - pos; }
    bool Fail(const char* w)
    {
        if (why.empty())
            why = w;
        return false;
    }
    bool Int(int32_t& v)
    {
        if (Left() < 4)
            return Fail("a number runs past the end");
        std::memcpy(&v, data + pos, 4);
        pos += 4;
        return true;
    }
    bool Skip(size_t n, const char* w)
    {
        if (Left() < n)
            return Fail(w);
        pos += n;
        return true;
    }
    // The object body: the property record (fixed part and its string) and the rect,
    // generated and type fields.
    bool Body()
    {
        // The string sits after the six leading numbers of the property record.
        if (Left() < 24)
            return Fail("a property record runs past the end");
        const size_t s = PkdStringBytes(data, size, pos + 24);
        if (s == 0)
            return Fail("a text runs past the end or is too long");
        return Skip(kPkdBodyFixedBytes + s, "an object record runs past the end");
    }
    // Stored RTF: pieces {int32 n; n bytes} up to the piece in which the outer group
    // closes, by the rules of the rich text reader (n > 0, at most 64 MB in all); the bytes
    // are followed where they lie, nothing is copied.
    bool Rtf()
    {
        constexpr size_t kMaxTotal = size_t(64) << 20;
        RtfGroupScanner scan;
        size_t total = 0;
        while (!scan.Closed()) {
            int32_t n = 0;
            if (!Int(n))
                return Fail("the rich text's RTF runs past the end");
            if (n <= 0 || size_t(n) > kMaxTotal - total || size_t(n) > Left())
                return Fail("the rich text's RTF is damaged");
            scan.Feed(data + pos, size_t(n));
            pos += size_t(n);
            total += size_t(n);
            if (scan.TooDeep())
                return Fail("the rich text's groups nest too deep");
        }
        return true;
    }
};

} // namespace

bool PkdTypeHasRecord(int32_t typeId)
{
    switch (typeId) {
    case 3: case 4: case 5: case 6: case 7: case 8: case 10: return true;
    default: return false;
    }
}

size_t PkdStringBytes(const uint8_t* data, size_t size, size_t pos)
{
    const size_t start = pos;
    auto take = [&](void* v, size_t n) {
        if (pos > size || size - pos < n)
            return false;
        std::memcpy(v, data + pos, n);
        pos += n;
        return true;
    };
    bool wide = false;
    uint64_t len = 0;
    for (int round = 0; round < 2; ++round) {
        uint8_t b;
        if (!take(&b, 1))
            return 0;
        len = b;
        if (b == 0xFF) {
            uint16_t w;
            if (!take(&w, 2))
                return 0;
            len = w;
            if (w == 0xFFFE && !wide) {
                wide = true;
                continue;
            }
            if (w == 0xFFFF) {
                uint32_t dw;
                if (!take(&dw, 4))
                    return 0;
                len = dw;
                if (dw == 0xFFFFFFFFu && !take(&len, 8))
                    return 0;
            }
        }
        break;
    }
    if (len > uint64_t(INT_MAX) / 2)
        return 0;
    const uint64_t bytes = wide ? len * 2 : len;
    if (bytes > size - pos)
        return 0;
    return pos - start + size_t(bytes);
}

bool ScanPkd(const uint8_t* data, size_t size, PkdLayout& out, std::string* why)
{
    Reader r{data, size, 0, {}};
    out = PkdLayout();
    bool ok = true;
    for (int i = 0; i < kPkdPartCount && ok; ++i) {
        PkdPartLayout& part = out.parts[i];
        ok = r.Int(part.hasBackground);
        if (ok && part.hasBackground != 0) {
            part.backgroundBegin = r.pos;
            ok = r.Body();
            part.backgroundEnd = r.pos;
        }
        ok = ok && r.Int(part.count);
        if (!ok || part.count < 1)
            continue;
        // Every object takes at least its type id.
        if (size_t(part.count) > r.Left() / 4) {
            ok = r.Fail("a count promises more objects than the file holds");
            break;
        }
        for (int32_t k = 0; k < part.count && ok; ++k) {
            PkdObjectSpan o;
            ok = r.Int(o.typeId);
            o.begin = o.end = r.pos;
            if (ok && PkdTypeHasRecord(o.typeId)) {
                ok = r.Body();
                if (ok && o.typeId == 5)
                    ok = r.Rtf();
                if (ok && o.typeId == 6)
                    ok = r.Body() && r.Rtf();
                o.end = r.pos;
            }
            if (ok)
                part.objects.push_back(o);
        }
    }
    out.end = r.pos;
    if (!ok && why)
        *why = r.why;
    return ok;
}
