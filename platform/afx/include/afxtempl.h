// Template collections of the MFC-compatible layer: CArray, CList, CMap and the typed
// pointer wrappers.
#pragma once

#include "afx.h"
#include <cstring>
#include <new>
#include <utility>
#include <vector>

// ---- element helpers -----------------------------------------------------------------
template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    return *pElement1 == *pElement2;
}

// CMap passes its ARG_KEY as the template argument, so the argument type of the map, not the
// stored KEY, selects the hash. Key 0x1230 gives 0x123; keys 0 to 15 all give 0 and share a
// bucket, where CompareElements tells them apart.
template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key)
{
    // Integers and pointers: drop the low bits that alignment keeps equal.
    return UINT((ULONGLONG)(key) >> 4) ^ UINT((ULONGLONG)(key) >> 36);
}
// The primary template would hash the address held in the pointer, so equal texts at two addresses
// could land in different buckets; text keys therefore need specializations of their own.
template <> UINT AFXAPI HashKey<LPCSTR>(LPCSTR key);
template <> UINT AFXAPI HashKey<const CString&>(const CString& key);
template <> UINT AFXAPI HashKey<CString>(CString key);

// ---- CArray --------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    ~CArray() override = default;

    INT_PTR GetSize() const { return INT_PTR(m_data.size()); }
    INT_PTR GetCount() const { return INT_PTR(m_data.size()); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return INT_PTR(m_data.size()) - 1; }
    // nGrowBy is kept for compatibility; growth is geometric.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        (void)nGrowBy;
        // Zero and negative sizes both empty the array; growing appends value-initialized
        // elements, so numbers start as 0 and pointers as null.
        m_data.resize(nNewSize > 0 ? size_t(nNewSize) : 0);
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const { check(nIndex); return m_data[size_t(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { check(nIndex); return m_data[size_t(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { check(nIndex); m_data[size_t(nIndex)] = newElement; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& ElementAt(INT_PTR nIndex) { return GetAt(nIndex); }
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        if (size_t(nIndex) >= m_data.size())
            m_data.resize(size_t(nIndex) + 1);
        m_data[size_t(nIndex)] = newElement;
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        m_data.push_back(newElement);
        return INT_PTR(m_data.size()) - 1;
    }
    INT_PTR Append(const CArray& src)
    {
        INT_PTR old = GetSize();
        if (&src == this) {
            // A vector must not be given its own range to insert, since growth would invalidate
            // the source iterators, so appending an array to itself goes through a copy.
            std::vector<TYPE> copy(src.m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return old;
    }
    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }

    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return GetAt(nIndex); }

    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            AfxThrowInvalidArgException();
        TYPE value(newElement);  // the argument may refer into this array
        if (size_t(nIndex) >= m_data.size())
            m_data.resize(size_t(nIndex));
        // The resize above has padded the array when nIndex lies past the end, so begin() + nIndex
        // is at most end(): inserting one element at 4 into an array of two leaves five, with 2
        // and 3 value-initialized.
        m_data.insert(m_data.begin() + nIndex, size_t(nCount), value);
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (!pNewArray || nStartIndex < 0)
            AfxThrowInvalidArgException();
        // Copied first so that an array can be inserted into itself; the copy also outlives the
        // resize below.
        std::vector<TYPE> copy(pNewArray->m_data);
        if (size_t(nStartIndex) >= m_data.size())
            m_data.resize(size_t(nStartIndex));
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        // Both values are known to be non-negative when they are added, so the unsigned sum cannot
        // wrap. With five elements, index 3 and count 2 pass while count 3 throws; index 5 with
        // count 0 is accepted and removes nothing.
        if (nIndex < 0 || nCount < 0 || size_t(nIndex) + size_t(nCount) > m_data.size())
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

    // Range-for support.
    TYPE* begin() { return m_data.data(); }
    TYPE* end() { return m_data.data() + m_data.size(); }
    const TYPE* begin() const { return m_data.data(); }
    const TYPE* end() const { return m_data.data() + m_data.size(); }

protected:
    void check(INT_PTR nIndex) const
    {
        if (nIndex < 0 || size_t(nIndex) >= m_data.size())
            AfxThrowInvalidArgException();
    }
    std::vector<TYPE> m_data;
};

// ---- CList ---------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
protected:
    // A POSITION handed out by the list is the address of one of these nodes. Nodes do not move,
    // so a position stays usable while others are inserted or removed, and ends with the removal
    // of its own node.
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { checkNonEmpty(); return m_pNodeHead->data; }
    const TYPE& GetHead() const { checkNonEmpty(); return m_pNodeHead->data; }
    TYPE& GetTail() { checkNonEmpty(); return m_pNodeTail->data; }
    const TYPE& GetTail() const { checkNonEmpty(); return m_pNodeTail->data; }

    TYPE RemoveHead()
    {
        checkNonEmpty();
        CNode* p = m_pNodeHead;
        TYPE v = std::move(p->data);
        unlink(p);
        return v;
    }
    TYPE RemoveTail()
    {
        checkNonEmpty();
        CNode* p = m_pNodeTail;
        TYPE v = std::move(p->data);
        unlink(p);
        return v;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(GetHeadPosition(), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(GetTailPosition(), newElement); }
    void AddHead(CList* pNewList)
    {
        if (!pNewList)
            return;
        // Walking the source from tail to head while inserting at the front keeps its order: A, B
        // put before C, D gives A, B, C, D. The elements are copied and the source keeps its own
        // nodes.
        for (POSITION pos = pNewList->GetTailPosition(); pos;)
            AddHead(pNewList->GetPrev(pos));
    }
    void AddTail(CList* pNewList)
    {
        if (!pNewList)
            return;
        for (POSITION pos = pNewList->GetHeadPosition(); pos;)
            AddTail(pNewList->GetNext(pos));
    }

    void RemoveAll()
    {
        CNode* p = m_pNodeHead;
        while (p) {
            CNode* n = p->pNext;
            delete p;
            p = n;
        }
        m_pNodeHead = m_pNodeTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return POSITION(m_pNodeHead); }
    POSITION GetTailPosition() const { return POSITION(m_pNodeTail); }
    // The position is moved on before the element is returned and becomes null after the last one,
    // which ends the usual loop. To remove the element just read, save the position before this
    // call. A null position throws in node().
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* p = node(rPosition);
        rPosition = POSITION(p->pNext);
        return p->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* p = node(rPosition);
        rPosition = POSITION(p->pNext);
        return p->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* p = node(rPosition);
        rPosition = POSITION(p->pPrev);
        return p->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* p = node(rPosition);
        rPosition = POSITION(p->pPrev);
        return p->data;
    }
    TYPE& GetAt(POSITION position) { return node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { unlink(node(position)); }

    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        // A plain cast instead of node(), because null is a valid argument here and means the
        // head.
        CNode* at = reinterpret_cast<CNode*>(position);
        CNode* p = new CNode{nullptr, nullptr, TYPE(newElement)};
        if (!at) {  // before the head (also into an empty list)
            at = m_pNodeHead;
        }
        if (!at) {
            m_pNodeHead = m_pNodeTail = p;
        } else {
            // The new node takes over both links first; at->pPrev is still needed to reach the old
            // neighbour, so it is overwritten last.
            p->pNext = at;
            p->pPrev = at->pPrev;
            if (at->pPrev)
                at->pPrev->pNext = p;
            else
                m_pNodeHead = p;
            at->pPrev = p;
        }
        ++m_nCount;
        return POSITION(p);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* at = reinterpret_cast<CNode*>(position);
        CNode* p = new CNode{nullptr, nullptr, TYPE(newElement)};
        if (!at)
            at = m_pNodeTail;
        if (!at) {
            m_pNodeHead = m_pNodeTail = p;
        } else {
            p->pPrev = at;
            p->pNext = at->pNext;
            if (at->pNext)
                at->pNext->pPrev = p;
            else
                m_pNodeTail = p;
            at->pNext = p;
        }
        ++m_nCount;
        return POSITION(p);
    }

    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        const TYPE value(searchValue);
        // The search begins behind startAfter, so passing the last hit back finds the next match
        // and not the same one again.
        CNode* p = startAfter ? reinterpret_cast<CNode*>(startAfter)->pNext : m_pNodeHead;
        for (; p; p = p->pNext)
            if (CompareElements<TYPE, TYPE>(&p->data, &value))
                return POSITION(p);
        return nullptr;
    }
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* p = m_pNodeHead;
        while (nIndex--)
            p = p->pNext;
        return POSITION(p);
    }

protected:
    static CNode* node(POSITION pos)
    {
        // BEFORE_START_POSITION is the start marker that CMap hands out, not a node address, so it
        // must not be dereferenced. Other values are taken as node addresses without a check, so
        // they must come from a node that still exists.
        if (!pos || pos == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(pos);
    }
    void checkNonEmpty() const
    {
        if (!m_nCount)
            AfxThrowInvalidArgException();
    }
    // Expects a node of this list. A missing neighbour means the node is at an end, so the head or
    // tail pointer is moved instead; for the only node both become null.
    void unlink(CNode* p)
    {
        if (p->pPrev)
            p->pPrev->pNext = p->pNext;
        else
            m_pNodeHead = p->pNext;
        if (p->pNext)
            p->pNext->pPrev = p->pPrev;
        else
            m_pNodeTail = p->pPrev;
        delete p;
        --m_nCount;
    }

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
};

// ---- CMap ----------------------------------------------------------------------------
// Chained hash table; the order of GetNextAssoc is unspecified, as documented.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
public:
    typedef KEY BASE_KEY;
    typedef ARG_KEY BASE_ARG_KEY;
    typedef VALUE BASE_VALUE;
    typedef ARG_VALUE BASE_ARG_VALUE;
    // What callers see of an entry. The key is const because changing it would leave the entry in
    // the bucket of the old key; the value may be written in place.
    class CPair {
    public:
        const KEY key;
        VALUE value;

    protected:
        explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
    };

protected:
    // The hash is kept with the entry so that a search can skip most unequal keys cheaply, and so
    // that rehash and next need not call HashKey again.
    class CAssoc : public CPair {
    public:
        explicit CAssoc(ARG_KEY k) : CPair(k) {}
        CAssoc* pNext = nullptr;
        UINT nHashValue = 0;
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // On a miss rValue keeps the value it had.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const CAssoc* a = find(key);
        if (!a)
            return FALSE;
        rValue = a->value;
        return TRUE;
    }
    const CPair* PLookup(ARG_KEY key) const { return find(key); }
    CPair* PLookup(ARG_KEY key) { return const_cast<CAssoc*>(find(key)); }

    // A missing key is inserted with a value-initialized value, so even reading through this
    // operator can grow the map; Lookup and PLookup only search. The returned reference survives
    // later growth, since rehash relinks entries without moving them, and ends when the entry is
    // removed.
    VALUE& operator[](ARG_KEY key)
    {
        if (CAssoc* a = const_cast<CAssoc*>(find(key)))
            return a->value;
        // The table grows at an average of two entries a bucket: with 17 buckets, the 35th new key
        // finds 34 entries and the table goes to 17 * 4 + 1 = 69. Existing keys have returned
        // above and cause no growth.
        if (m_buckets.empty())
            InitHashTable(m_nHashTableSize);
        else if (m_nCount >= INT_PTR(m_buckets.size()) * 2)
            rehash(UINT(m_buckets.size() * 4 + 1));
        UINT h = HashKey<ARG_KEY>(key);
        CAssoc* a = new CAssoc(key);
        a->nHashValue = h;
        size_t b = h % m_buckets.size();
        a->pNext = m_buckets[b];
        m_buckets[b] = a;
        ++m_nCount;
        return a->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        UINT h = HashKey<ARG_KEY>(key);
        const KEY k(key);
        // pp points at the link that leads to the current entry, be it the bucket head or a pNext,
        // so unlinking is the same assignment in both cases.
        CAssoc** pp = &m_buckets[h % m_buckets.size()];
        for (; *pp; pp = &(*pp)->pNext) {
            if ((*pp)->nHashValue == h && CompareElements<KEY, KEY>(&(*pp)->key, &k)) {
                CAssoc* dead = *pp;
                *pp = dead->pNext;
                delete dead;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        for (CAssoc*& head : m_buckets) {
            while (head) {
                CAssoc* n = head->pNext;
                delete head;
                head = n;
            }
        }
        // With the bucket array gone, the next insertion allocates m_nHashTableSize buckets again;
        // a size reached by growth is not kept.
        m_buckets.clear();
        m_nCount = 0;
    }

    POSITION GetStartPosition() const
    {
        // The marker stands for the first entry, which GetNextAssoc looks up on its first call; an
        // empty map gives null, so a loop that tests the position does not start.
        return m_nCount ? BEFORE_START_POSITION : nullptr;
    }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        const CAssoc* a = rNextPosition == BEFORE_START_POSITION ? first() : reinterpret_cast<const CAssoc*>(rNextPosition);
        if (!a)
            AfxThrowInvalidArgException();
        rKey = a->key;
        rValue = a->value;
        // The position already refers to the following entry on return, so the pair just read may
        // be removed inside the loop. Inserting may rehash and change the order, so entries could
        // then be skipped or seen twice.
        rNextPosition = POSITION(next(a));
    }
    const CPair* PGetFirstAssoc() const { return first(); }
    const CPair* PGetNextAssoc(const CPair* pAssoc) const { return next(static_cast<const CAssoc*>(pAssoc)); }
    CPair* PGetFirstAssoc() { return const_cast<CAssoc*>(first()); }
    CPair* PGetNextAssoc(const CPair* pAssoc) { return const_cast<CAssoc*>(next(static_cast<const CAssoc*>(pAssoc))); }

    UINT GetHashTableSize() const { return m_buckets.empty() ? m_nHashTableSize : UINT(m_buckets.size()); }
    // Zero selects 17 buckets. On an empty map bAllocNow decides whether they are allocated here;
    // a map with entries is rehashed to the new size whatever bAllocNow says.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        if (hashSize == 0)
            hashSize = 17;
        m_nHashTableSize = hashSize;
        if (bAllocNow && m_nCount == 0)
            m_buckets.assign(hashSize, nullptr);
        else if (m_nCount)
            rehash(hashSize);
    }

protected:
    const CAssoc* find(ARG_KEY key) const
    {
        if (m_buckets.empty())
            return nullptr;
        UINT h = HashKey<ARG_KEY>(key);
        // The argument is turned into a KEY so that it compares as stored: with CString as KEY and
        // LPCSTR as ARG_KEY, texts are compared and not addresses.
        const KEY k(key);
        for (const CAssoc* a = m_buckets[h % m_buckets.size()]; a; a = a->pNext)
            if (a->nHashValue == h && CompareElements<KEY, KEY>(&a->key, &k))
                return a;
        return nullptr;
    }
    const CAssoc* first() const
    {
        for (const CAssoc* head : m_buckets)
            if (head)
                return head;
        return nullptr;
    }
    const CAssoc* next(const CAssoc* a) const
    {
        if (a->pNext)
            return a->pNext;
        // The chain is used up, so the walk goes on in the bucket after the entry's own, found
        // from its stored hash. This relies on each entry sitting in bucket nHashValue % size,
        // which operator[] and rehash see to.
        for (size_t b = a->nHashValue % m_buckets.size() + 1; b < m_buckets.size(); ++b)
            if (m_buckets[b])
                return m_buckets[b];
        return nullptr;
    }
    // The new table is allocated before an entry is touched, so a failed allocation leaves the map
    // as it was. Entries are relinked, not copied, so pointers to pairs stay valid while their
    // order may change: hash 20 moves from bucket 3 of 17 to bucket 20 of 69.
    void rehash(UINT size)
    {
        std::vector<CAssoc*> nb(size, nullptr);
        for (CAssoc* head : m_buckets) {
            while (head) {
                CAssoc* n = head->pNext;
                size_t b = head->nHashValue % size;
                head->pNext = nb[b];
                nb[b] = head;
                head = n;
            }
        }
        m_buckets.swap(nb);
    }

    std::vector<CAssoc*> m_buckets;
    INT_PTR m_nCount = 0;
    UINT m_nHashTableSize = 17;
};

// ---- typed pointer wrappers ----------------------------------------------------------
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR nIndex) const { return (TYPE)BASE_CLASS::GetAt(nIndex); }
    // The reference cast lets the caller write straight into the base's slot, so TYPE has to be a
    // pointer type with the same representation as the base's element.
    TYPE& ElementAt(INT_PTR nIndex) { return (TYPE&)BASE_CLASS::ElementAt(nIndex); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) { BASE_CLASS::InsertAt(nIndex, newElement, nCount); }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

// Only casts are added; storage, checks and position rules are the base's. AddHead and AddTail
// hide the base's methods of the same name, so an overload taking a whole list must be called with
// the base class named.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
    TYPE& GetHead() { return (TYPE&)BASE_CLASS::GetHead(); }
    TYPE GetHead() const { return (TYPE)BASE_CLASS::GetHead(); }
    TYPE& GetTail() { return (TYPE&)BASE_CLASS::GetTail(); }
    TYPE GetTail() const { return (TYPE)BASE_CLASS::GetTail(); }
    TYPE RemoveHead() { return (TYPE)BASE_CLASS::RemoveHead(); }
    TYPE RemoveTail() { return (TYPE)BASE_CLASS::RemoveTail(); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    TYPE& GetNext(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetNext(rPosition); }
    TYPE GetNext(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetNext(rPosition); }
    TYPE& GetPrev(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetPrev(rPosition); }
    TYPE GetPrev(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetPrev(rPosition); }
    TYPE& GetAt(POSITION position) { return (TYPE&)BASE_CLASS::GetAt(position); }
    TYPE GetAt(POSITION position) const { return (TYPE)BASE_CLASS::GetAt(position); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
    POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
};

// BASE_CLASS has to supply the BASE_KEY and BASE_VALUE typedefs, as CMap does, because the
// temporaries below are declared with them.
template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
public:
    explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
    BOOL Lookup(KEY key, VALUE& rValue) const
    {
        // The base writes its own value type, so a temporary stands between. With CMap as the
        // base, a miss leaves v as initialized and rValue becomes null, whereas CMap::Lookup
        // leaves it alone.
        typename BASE_CLASS::BASE_VALUE v{};
        BOOL found = BASE_CLASS::Lookup(key, v);
        rValue = (VALUE)v;
        return found;
    }
    VALUE& operator[](KEY key) { return (VALUE&)BASE_CLASS::operator[](key); }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        typename BASE_CLASS::BASE_KEY k{};
        typename BASE_CLASS::BASE_VALUE v{};
        BASE_CLASS::GetNextAssoc(rPosition, k, v);
        rKey = (KEY)k;
        rValue = (VALUE)v;
    }
};
