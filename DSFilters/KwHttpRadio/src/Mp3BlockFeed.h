// Hands a byte stream to a block converter in blocks of at most a fixed size. Bytes the
// converter left unconsumed (an incomplete frame at the end of a block) come first in the
// next call. Blocks that lie wholly within the new bytes are handed over where they are;
// only a block that joins the leftover with new bytes, and the new leftover, are copied.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class CMp3BlockFeed
{
public:
    void Reset(size_t blockSize)
    {
        m_blockSize = blockSize;
        m_pending.clear();
        m_join.clear();
    }
    size_t Pending() const { return m_pending.size(); }

    // convert(const uint8_t* src, size_t length, size_t* used) -> bool. A failure drops
    // everything given to this call; a whole block the converter cannot use is dropped.
    template <class Convert>
    void Feed(const uint8_t* bytes, size_t count, Convert&& convert)
    {
        if (m_blockSize == 0)
            return;
        const size_t kept = m_pending.size();
        const size_t total = kept + count;
        size_t offset = 0;
        while (offset < total)
        {
            const size_t length = std::min(m_blockSize, total - offset);
            const uint8_t* src;
            if (offset >= kept)
            {
                src = bytes + (offset - kept);
            }
            else
            {
                const size_t old = kept - offset;
                m_join.assign(m_pending.begin() + static_cast<std::ptrdiff_t>(offset), m_pending.end());
                if (length > old)
                    m_join.insert(m_join.end(), bytes, bytes + (length - old));
                else
                    m_join.resize(length);
                src = m_join.data();
            }
            size_t used = 0;
            if (!convert(src, length, &used))
            {
                offset = total;
                break;
            }
            used = std::min(used, length);
            if (used == 0)
            {
                if (length == m_blockSize)
                    offset += length;
                break;
            }
            offset += used;
        }
        if (offset < kept)
        {
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(offset));
            m_pending.insert(m_pending.end(), bytes, bytes + count);
        }
        else
        {
            m_pending.assign(bytes + (offset - kept), bytes + count);
        }
    }

private:
    size_t m_blockSize = 0;
    std::vector<uint8_t> m_pending;
    std::vector<uint8_t> m_join;
};
