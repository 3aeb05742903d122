// CBaseList: doubly linked list of object pointers.
#include "streams.h"

CBaseList::CBaseList(LPCTSTR, INT iItems)
    : m_pFirst(NULL), m_pLast(NULL), m_Count(0), m_pCache(NULL), m_iCacheSize(iItems), m_iCached(0) {}

// RemoveAll may park nodes in the cache, so the cache is emptied after it. The objects themselves
// are not freed; they belong to the list's user.
CBaseList::~CBaseList()
{
    RemoveAll();
    while (m_pCache) {
        CNode* p = m_pCache;
        m_pCache = p->m_pNext;
        delete p;
    }
}

CBaseList::CNode* CBaseList::NewNode()
{
    if (m_pCache) {
        CNode* p = m_pCache;
        m_pCache = p->m_pNext;
        --m_iCached;
        return p;
    }
    return new (std::nothrow) CNode;
}

// Keeps up to m_iCacheSize nodes for reuse, linked through m_pNext alone. With a size of 2, a
// third node freed in a row is deleted.
void CBaseList::FreeNode(CNode* p)
{
    if (m_iCached < m_iCacheSize) {
        p->m_pNext = m_pCache;
        m_pCache = p;
        ++m_iCached;
    } else {
        delete p;
    }
}

void CBaseList::RemoveAll()
{
    CNode* p = m_pFirst;
    while (p) {
        // The link is read first, because FreeNode overwrites it or deletes the node.
        CNode* pNext = p->m_pNext;
        FreeNode(p);
        p = pNext;
    }
    m_pFirst = m_pLast = NULL;
    m_Count = 0;
}

// Returns NULL when no node can be allocated; the list is then unchanged and the object remains
// the caller's to release.
POSITION CBaseList::AddTailI(void* pObj)
{
    CNode* p = NewNode();
    if (!p)
        return NULL;
    p->m_pObject = pObj;
    p->m_pNext = NULL;
    p->m_pPrev = m_pLast;
    if (m_pLast)
        m_pLast->m_pNext = p;
    else
        m_pFirst = p;
    m_pLast = p;
    ++m_Count;
    return P(p);
}

POSITION CBaseList::AddHeadI(void* pObj)
{
    CNode* p = NewNode();
    if (!p)
        return NULL;
    p->m_pObject = pObj;
    p->m_pPrev = NULL;
    p->m_pNext = m_pFirst;
    if (m_pFirst)
        m_pFirst->m_pPrev = p;
    else
        m_pLast = p;
    m_pFirst = p;
    ++m_Count;
    return P(p);
}

POSITION CBaseList::AddAfterI(POSITION pos, void* pObj)
{
    if (pos == NULL)
        return AddHeadI(pObj);
    CNode* pAfter = N(pos);
    // Past this test pAfter has a successor, so the links below need no NULL check.
    if (pAfter == m_pLast)
        return AddTailI(pObj);
    CNode* p = NewNode();
    if (!p)
        return NULL;
    p->m_pObject = pObj;
    p->m_pPrev = pAfter;
    p->m_pNext = pAfter->m_pNext;
    pAfter->m_pNext->m_pPrev = p;
    pAfter->m_pNext = p;
    ++m_Count;
    return P(p);
}

POSITION CBaseList::AddBeforeI(POSITION pos, void* pObj)
{
    if (pos == NULL)
        return AddTailI(pObj);
    CNode* pBefore = N(pos);
    // Inserting before a node is inserting after its predecessor; the first node has none and
    // becomes a head insertion.
    return pBefore->m_pPrev ? AddAfterI(P(pBefore->m_pPrev), pObj) : AddHeadI(pObj);
}

void* CBaseList::RemoveI(POSITION pos)
{
    if (pos == NULL)
        return NULL;
    CNode* p = N(pos);
    if (p->m_pPrev)
        p->m_pPrev->m_pNext = p->m_pNext;
    else
        m_pFirst = p->m_pNext;
    if (p->m_pNext)
        p->m_pNext->m_pPrev = p->m_pPrev;
    else
        m_pLast = p->m_pPrev;
    // The object is read before FreeNode, which may delete the node. After this the position is
    // invalid.
    void* pObj = p->m_pObject;
    FreeNode(p);
    --m_Count;
    return pObj;
}

void* CBaseList::GetNextI(POSITION& rp) const
{
    if (rp == NULL)
        return NULL;
    CNode* p = N(rp);
    // The position moves on before the object is returned, so the caller may remove the node just
    // visited and continue.
    rp = P(p->m_pNext);
    return p->m_pObject;
}

void* CBaseList::GetPrevI(POSITION& rp) const
{
    if (rp == NULL)
        return NULL;
    CNode* p = N(rp);
    rp = P(p->m_pPrev);
    return p->m_pObject;
}

// Compares pointers, not contents, and returns the first match if an object is listed twice.
POSITION CBaseList::FindI(void* pObj) const
{
    for (CNode* p = m_pFirst; p; p = p->m_pNext)
        if (p->m_pObject == pObj)
            return P(p);
    return NULL;
}

// Moves the nodes over without allocating, so it cannot fail halfway, and positions taken in pList
// now belong to this list. Lists of 3 and 2 become 5 and 0. Appending a list to itself is skipped,
// as it would close the chain into a loop.
BOOL CBaseList::AddTail(CBaseList* pList)
{
    if (pList == NULL || pList == this || pList->m_pFirst == NULL)
        return TRUE;
    pList->m_pFirst->m_pPrev = m_pLast;
    if (m_pLast)
        m_pLast->m_pNext = pList->m_pFirst;
    else
        m_pFirst = pList->m_pFirst;
    m_pLast = pList->m_pLast;
    m_Count += pList->m_Count;
    pList->m_pFirst = pList->m_pLast = NULL;
    pList->m_Count = 0;
    return TRUE;
}

BOOL CBaseList::AddHead(CBaseList* pList)
{
    if (pList == NULL || pList == this || pList->m_pFirst == NULL)
        return TRUE;
    // The moved nodes keep their order and end up in front of the present first node.
    pList->m_pLast->m_pNext = m_pFirst;
    if (m_pFirst)
        m_pFirst->m_pPrev = pList->m_pLast;
    else
        m_pLast = pList->m_pLast;
    m_pFirst = pList->m_pFirst;
    m_Count += pList->m_Count;
    pList->m_pFirst = pList->m_pLast = NULL;
    pList->m_Count = 0;
    return TRUE;
}
