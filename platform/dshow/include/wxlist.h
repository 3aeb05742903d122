// A doubly linked list of object pointers with a small cache of spare nodes.
#pragma once
#include <windows.h>

#ifndef __POSITION_DEFINED
#define __POSITION_DEFINED
// Keeps untyped object pointers in a doubly linked chain of nodes and puts a typed face on it.
// CBaseList stores void pointers and does the linking; CGenericList adds little more than casts,
// so the list code exists once for all element types. A POSITION is a node pointer under another
// type, and NULL stands for no position. The bLock argument is accepted and ignored, so threads
// that share a list must bring their own lock.
struct __POSITION;
#endif
typedef __POSITION* POSITION;

const int DEFAULTCACHE = 10;

class CBaseList {
protected:
    struct CNode {
        CNode* m_pPrev;
        CNode* m_pNext;
        void* m_pObject;
    };

    CNode* m_pFirst;
    CNode* m_pLast;
    LONG m_Count;
    CNode* m_pCache;     // spare nodes
    INT m_iCacheSize;    // how many spares to keep at most
    INT m_iCached;

    CNode* NewNode();
    void FreeNode(CNode* p);
    // The cast holds good only for a position that P made from a node still in the list.
    static CNode* N(POSITION p) { return reinterpret_cast<CNode*>(p); }
    static POSITION P(CNode* p) { return reinterpret_cast<POSITION>(p); }

    POSITION AddTailI(void* pObj);
    POSITION AddHeadI(void* pObj);
    POSITION AddAfterI(POSITION p, void* pObj);
    POSITION AddBeforeI(POSITION p, void* pObj);
    void* RemoveI(POSITION p);
    void* GetNextI(POSITION& rp) const;
    void* GetPrevI(POSITION& rp) const;
    // A NULL position gives NULL, so GetHead and GetTail need no check of their own when there is
    // no first or last node. A stored NULL pointer looks the same to the caller.
    void* GetI(POSITION p) const { return p ? N(p)->m_pObject : NULL; }
    POSITION FindI(void* pObj) const;

public:
    explicit CBaseList(LPCTSTR pName = NULL, INT iItems = DEFAULTCACHE);
    ~CBaseList();
    CBaseList(const CBaseList&) = delete;
    CBaseList& operator=(const CBaseList&) = delete;

    int GetCount() const { return (int)m_Count; }
    POSITION GetHeadPosition() const { return P(m_pFirst); }
    POSITION GetTailPosition() const { return P(m_pLast); }
    // NULL steps to the first node, so a loop can start from NULL. Where a node has no successor
    // the result is NULL, and passing that in again starts over at the head.
    POSITION Next(POSITION pos) const { return pos ? P(N(pos)->m_pNext) : P(m_pFirst); }
    POSITION Prev(POSITION pos) const { return pos ? P(N(pos)->m_pPrev) : P(m_pLast); }
    void RemoveAll();
    // Moves the whole of pList behind this list's tail (or before its head).
    BOOL AddTail(CBaseList* pList);
    BOOL AddHead(CBaseList* pList);
};

template <class OBJECT>
class CGenericList : public CBaseList {
public:
    explicit CGenericList(LPCTSTR pName = NULL, INT iItems = DEFAULTCACHE, BOOL bLock = TRUE, BOOL bAlert = FALSE)
        : CBaseList(pName, iItems) { (void)bLock; (void)bAlert; }

    POSITION GetHeadPosition() const { return CBaseList::GetHeadPosition(); }
    int GetCount() const { return CBaseList::GetCount(); }
    OBJECT* GetNext(POSITION& rp) const { return static_cast<OBJECT*>(GetNextI(rp)); }
    OBJECT* GetPrev(POSITION& rp) const { return static_cast<OBJECT*>(GetPrevI(rp)); }
    OBJECT* Get(POSITION pos) const { return static_cast<OBJECT*>(GetI(pos)); }
    OBJECT* GetValid(POSITION pos) const { return Get(pos); }
    OBJECT* GetHead() const { return Get(GetHeadPosition()); }
    OBJECT* GetTail() const { return Get(GetTailPosition()); }
    OBJECT* RemoveHead() { return static_cast<OBJECT*>(RemoveI(GetHeadPosition())); }
    OBJECT* RemoveTail() { return static_cast<OBJECT*>(RemoveI(GetTailPosition())); }
    OBJECT* Remove(POSITION pos) { return static_cast<OBJECT*>(RemoveI(pos)); }
    POSITION AddTail(OBJECT* pObj) { return AddTailI(pObj); }
    POSITION AddHead(OBJECT* pObj) { return AddHeadI(pObj); }
    BOOL AddTail(CGenericList<OBJECT>* pList) { return CBaseList::AddTail(pList); }
    BOOL AddHead(CGenericList<OBJECT>* pList) { return CBaseList::AddHead(pList); }
    POSITION AddAfter(POSITION p, OBJECT* pObj) { return AddAfterI(p, pObj); }
    POSITION AddBefore(POSITION p, OBJECT* pObj) { return AddBeforeI(p, pObj); }
    POSITION Find(OBJECT* pObj) const { return FindI(pObj); }
};
