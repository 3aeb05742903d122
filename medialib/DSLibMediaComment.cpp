// The tag set of an output file (see the header).
#include "DSLibMediaComment.h"

#include <cstring>

// The mutex is not copied: the new object starts with its own, unlocked, and takes over only the
// list.
CDSLibMediaComment::CDSLibMediaComment(const CDSLibMediaComment& other) : m_entries(other.Entries()) {}

CDSLibMediaComment& CDSLibMediaComment::operator=(const CDSLibMediaComment& other)
{
    if (this != &other) {
        // The copy is complete before anything here changes, so if memory runs out this object
        // keeps its old entries.
        auto entries = other.Entries();   // the other's lock only, then ours: never both at once
        std::lock_guard<std::mutex> guard(m_lock);
        m_entries = std::move(entries);
    }
    return *this;
}

CDSLibMediaComment::~CDSLibMediaComment()
{
    Clear();
}

std::vector<std::pair<std::string, std::string>> CDSLibMediaComment::Entries() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries;
}

HRESULT CDSLibMediaComment::SetTag(const char* key, const char* value)
{
    if (!key || !value)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    // Setting Title=A, Artist=B, then Title=C leaves two entries, with Title=C still at index 0.
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return S_OK;
        }
    }
    m_entries.emplace_back(key, value);
    return S_OK;
}

HRESULT CDSLibMediaComment::GetCount(unsigned* count) const
{
    if (!count)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *count = static_cast<unsigned>(m_entries.size());
    return S_OK;
}

// Copies text into a buffer of `size` characters: at most size - 1 of them, then a zero.
static void CopyCut(char* dest, unsigned size, const std::string& text)
{
    // size is unsigned, so for 0 the size - 1 below would wrap to a huge number.
    if (size == 0)
        return;
    // With size 4, "Artist" gives n = 3 and is stored as "Art" plus the zero.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

HRESULT CDSLibMediaComment::GetTag(char* key, unsigned index, unsigned keySize, char* value, unsigned valueSize) const
{
    if (!key || !value)
        return E_POINTER;
    // One lock covers the range test and both copies, so key and value come from the same entry
    // even if another thread calls Clear meanwhile.
    std::lock_guard<std::mutex> guard(m_lock);
    if (index >= m_entries.size())
        return E_FAIL;
    CopyCut(key, keySize, m_entries[index].first);
    CopyCut(value, valueSize, m_entries[index].second);
    return S_OK;
}

HRESULT CDSLibMediaComment::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.clear();
    return S_OK;
}
