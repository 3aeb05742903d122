// Fuzz target: a station list as a server hands it to the import (the ".gz" it asks for
// first, or the list itself), unpacked by the import's gzip reader, then read as a ".pls"
// and as an ".m3u" list. Data that is not gzip comes through as it is; the same bytes
// packed by zlib unpack to themselves within a limit of their size and are refused one byte
// short of it or with the packed data cut.
#include "KWFGunzip.h"
#include "PlsFormat.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uint64_t kLimit = 1 << 20;

// Unpacks bytes in memory through a descriptor, as the import reads its downloaded file.
bool Unpack(const uint8_t* data, size_t size, uint64_t limit, std::string& out)
{
    out.clear();
    const int fd = memfd_create("playlist", 0);
    if (fd < 0)
        abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            abort();
        done += size_t(n);
    }
    lseek(fd, 0, SEEK_SET);
    return KWFGunzipStream(gzdopen(fd, "rb"), limit, [&](const char* p, unsigned n) {
        out.append(p, n);
        return true;
    });
}

std::string Pack(const uint8_t* data, size_t size)
{
    z_stream z = {};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        abort();
    std::string packed(deflateBound(&z, uLong(size)) + 32, '\0');
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        abort();
    packed.resize(z.total_out);
    deflateEnd(&z);
    return packed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    const bool ok = Unpack(data, size, kLimit, text);
    if (text.size() > kLimit)
        abort();
    if ((size == 0 || data[0] != 0x1f) && (!ok || text != std::string(reinterpret_cast<const char*>(data), size)))
        abort();  // not gzip: the file as it is
    if (ok) {
        pls::Data list;
        pls::Parse(text.data(), text.size(), list);
        if (list.rows.size() > text.size() + 1 || list.favorites.size() > text.size() + 1)
            abort();
        for (const std::string& url : pls::ExtractM3uUrls(text.data(), text.size()))
            if (url.size() < 7 || url.size() > pls::kMaxLine)
                abort();
    }

    // The input packed: it comes back whole within a limit of its size, and not at all one
    // byte short of it or with the last byte of the packed data missing.
    const std::string packed = Pack(data, size);
    const auto* bytes = reinterpret_cast<const uint8_t*>(packed.data());
    std::string back;
    if (!Unpack(bytes, packed.size(), size, back) || back != std::string(reinterpret_cast<const char*>(data), size))
        abort();
    if (size > 0 && Unpack(bytes, packed.size(), size - 1, back))
        abort();
    if (Unpack(bytes, packed.size() - 1, kLimit, back))
        abort();
    return 0;
}
