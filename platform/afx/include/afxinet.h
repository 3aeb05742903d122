// Internet files of the MFC-compatible layer over WinINet: CInternetSession opens URLs;
// an http(s) URL gives a CHttpFile, ftp a CInternetFile, file a CStdioFile.
// Failures throw CInternetException with WinINet's error code.
#pragma once

#include "afx.h"
#include <wininet.h>

#define PRE_CONFIG_INTERNET_ACCESS INTERNET_OPEN_TYPE_PRECONFIG
#define LOCAL_INTERNET_ACCESS INTERNET_OPEN_TYPE_DIRECT

class CInternetException : public CException {
    DECLARE_DYNAMIC(CInternetException)
public:
    explicit CInternetException(DWORD dwError) : m_dwError(dwError), m_dwContext(0) {}
    // WinINet's text for the code (in the system's language), else a text of our own.
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    DWORD m_dwError;
    DWORD_PTR m_dwContext;
};

[[noreturn]] void AFXAPI AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError = 0);

class CInternetSession;

class CInternetFile : public CStdioFile {
    DECLARE_DYNAMIC(CInternetFile)
public:
    CInternetFile(HINTERNET hFile, LPCSTR pstrFileName, CInternetSession* pSession, BOOL bReadMode);
    ~CInternetFile() override;

    operator HINTERNET() const { return m_hInternet; }
    CInternetSession* GetSession() const { return m_pSession; }

    // Up to nCount bytes; fewer only at the end of the data.
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    BOOL ReadString(CString& rString) override;
    LPSTR ReadString(LPSTR lpsz, UINT nMax) override;
    void WriteString(LPCSTR lpsz) override;
    ULONGLONG Seek(LONGLONG lOffset, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    // The bytes that can be read now without waiting.
    ULONGLONG GetLength() const override;
    void Abort() override;
    void Flush() override {}
    void Close() override;
    CFile* Duplicate() const override { AfxThrowNotSupportedException(); }
    BOOL SetReadBufferSize(UINT) { return TRUE; }
    BOOL SetWriteBufferSize(UINT) { return TRUE; }

protected:
    HINTERNET m_hInternet;
    CInternetSession* m_pSession;
    BOOL m_bReadMode;
    ULONGLONG m_nPosition = 0;
    int m_nPeek = -1;  // a byte read ahead by ReadString
};

class CHttpFile : public CInternetFile {
    DECLARE_DYNAMIC(CHttpFile)
public:
    CHttpFile(HINTERNET hFile, LPCSTR pstrFileName, CInternetSession* pSession)
        : CInternetFile(hFile, pstrFileName, pSession, TRUE) {}

    BOOL QueryInfo(DWORD dwInfoLevel, LPVOID lpvBuffer, LPDWORD lpdwBufferLength, LPDWORD lpdwIndex = nullptr) const;
    BOOL QueryInfo(DWORD dwInfoLevel, CString& str, LPDWORD dwIndex = nullptr) const;
    BOOL QueryInfo(DWORD dwInfoLevel, DWORD& dwResult, LPDWORD dwIndex = nullptr) const;
    BOOL QueryInfoStatusCode(DWORD& dwStatusCode) const;
    CString GetFileURL() const { return m_strFileName; }
};

class CInternetSession : public CObject {
    DECLARE_DYNAMIC(CInternetSession)
public:
    // Throws CInternetException when WinINet refuses.
    explicit CInternetSession(LPCSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                              DWORD dwAccessType = PRE_CONFIG_INTERNET_ACCESS, LPCSTR pstrProxyName = nullptr,
                              LPCSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
    ~CInternetSession() override;

    operator HINTERNET() const { return m_hSession; }
    DWORD_PTR GetContext() const { return m_dwContext; }
    BOOL SetOption(DWORD dwOption, DWORD dwValue, DWORD dwFlags = 0);
    BOOL QueryOption(DWORD dwOption, DWORD& dwValue) const;

    // The opened URL (delete it after Close), or a CInternetException.
    CStdioFile* OpenURL(LPCSTR pstrURL, DWORD_PTR dwContext = 1, DWORD dwFlags = INTERNET_FLAG_TRANSFER_ASCII,
                        LPCSTR pstrHeaders = nullptr, DWORD dwHeadersLength = 0);
    virtual void Close();

protected:
    HINTERNET m_hSession;
    DWORD_PTR m_dwContext;
};
