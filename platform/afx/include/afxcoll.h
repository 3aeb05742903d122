// Non-template collections of the MFC-compatible layer (arrays, lists and maps of
// bytes, words, pointers, objects and strings).
#pragma once

#include "afxtempl.h"

// The first template argument is the type an element is stored as, the second the type by which it
// is passed to the methods; for a BYTE the two are the same, since a copy costs nothing.
class CByteArray : public CArray<BYTE, BYTE> {
    DECLARE_SERIAL(CByteArray)
public:
    // CreateObject builds a DECLARE_SERIAL class without arguments when an archive loads one, so a
    // constructor without parameters has to stay.
    CByteArray() = default;
};

class CWordArray : public CArray<WORD, WORD> {
    DECLARE_SERIAL(CWordArray)
public:
    CWordArray() = default;
};

class CDWordArray : public CArray<DWORD, DWORD> {
    DECLARE_SERIAL(CDWordArray)
public:
    CDWordArray() = default;
};

class CUIntArray : public CArray<UINT, UINT> {
    DECLARE_SERIAL(CUIntArray)
public:
    CUIntArray() = default;
};

class CPtrArray : public CArray<void*, void*> {
    DECLARE_SERIAL(CPtrArray)
public:
    CPtrArray() = default;
};

// Elements are plain pointers: emptying or destroying the array drops the pointers and leaves the
// objects, which their owner has to delete.
class CObArray : public CArray<CObject*, CObject*> {
    DECLARE_SERIAL(CObArray)
public:
    CObArray() = default;
};

// Strings are stored as CString but passed by const reference, which spares a copy on the way in.
class CStringArray : public CArray<CString, const CString&> {
    DECLARE_SERIAL(CStringArray)
public:
    CStringArray() = default;
};

class CPtrList : public CList<void*, void*> {
    DECLARE_SERIAL(CPtrList)
public:
    // The default of 10 also supplies the parameterless constructor that DECLARE_SERIAL needs;
    // explicit keeps a bare number from turning into a list.
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList<void*, void*>(nBlockSize) {}
};

class CObList : public CList<CObject*, CObject*> {
    DECLARE_SERIAL(CObList)
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CList<CObject*, CObject*>(nBlockSize) {}
};

class CStringList : public CList<CString, const CString&> {
    DECLARE_SERIAL(CStringList)
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList<CString, const CString&>(nBlockSize) {}
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
    DECLARE_SERIAL(CMapWordToPtr)
public:
    explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap<WORD, WORD, void*, void*>(nBlockSize) {}
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
    DECLARE_SERIAL(CMapPtrToWord)
public:
    explicit CMapPtrToWord(INT_PTR nBlockSize = 10) : CMap<void*, void*, WORD, WORD>(nBlockSize) {}
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
    DECLARE_SERIAL(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap<void*, void*, void*, void*>(nBlockSize) {}
};

class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
    DECLARE_SERIAL(CMapWordToOb)
public:
    explicit CMapWordToOb(INT_PTR nBlockSize = 10) : CMap<WORD, WORD, CObject*, CObject*>(nBlockSize) {}
};

// Keys are stored as CString but passed as LPCSTR, so a lookup with a literal needs no CString
// from the caller.
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
    DECLARE_SERIAL(CMapStringToPtr)
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap<CString, LPCSTR, void*, void*>(nBlockSize) {}
};

class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
    DECLARE_SERIAL(CMapStringToOb)
public:
    explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap<CString, LPCSTR, CObject*, CObject*>(nBlockSize) {}
};

class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
    DECLARE_SERIAL(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap<CString, LPCSTR, CString, LPCSTR>(nBlockSize) {}
};

