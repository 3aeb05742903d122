// Base of the file writers: file names, overwrite mode, volume-size limit and the counters
// that the filter's interfaces report.
#pragma once
#include <windows.h>

#include "Avi2WriterHost.h"

#include <memory>
#include <string>
#include <vector>

class IAvi2OutputStream;

class CBaseFileWriter {
public:
    static constexpr LONGLONG kMinVolumeSize = 0xFFFFF;
    static constexpr size_t kMaxName = 260;   // bytes of a narrow name, with its terminator

    explicit CBaseFileWriter(IKwAvi2WriterHost* host);
    virtual ~CBaseFileWriter();
    CBaseFileWriter(const CBaseFileWriter&) = delete;
    CBaseFileWriter& operator=(const CBaseFileWriter&) = delete;

    virtual std::wstring GetFileName();
    virtual HRESULT SetFileName(LPCWSTR name);
    virtual HRESULT SetMode(int mode);
    virtual HRESULT GetMode(int* mode);
    virtual HRESULT Open(BOOL reopen) = 0;
    virtual HRESULT Close(BOOL keepCounters) = 0;
    virtual HRESULT WriteVideo(IAvi2OutputStream* stream, int index) = 0;
    virtual HRESULT WriteAudio(IAvi2OutputStream* stream, int index) = 0;
    virtual HRESULT SetMaxVolumeSize(LONGLONG bytes);
    virtual LONGLONG GetMaxVolumeSize();
    virtual HRESULT Reset() = 0;
    virtual LONGLONG GetFramesWritten();
    virtual LONGLONG GetBytesWritten();
    virtual LONGLONG GetPosition();
    virtual int GetVolumeCount();

protected:
    // Makes the next volume's name from the base name and the volume counter and probes it;
    // it becomes the current name. ext is the extension with its dot (".avi").
    HRESULT MakeNextVolumeName(const char* ext);
    // Probes a name as SetFileName does: E_INVALIDARG when it may not or cannot be created.
    HRESULT ProbeName(const char* name);
    static bool FileExists(const char* name);
    static bool ProbeCreate(const char* name, DWORD creation);

    IKwAvi2WriterHost* m_host;
    int m_volumeCounter = 0;
    LONGLONG m_maxVolumeSize = 0;
    LONGLONG m_volumeBytes = 0;
    CRITICAL_SECTION m_countersLock;
    LONGLONG m_position = 0;
    LONGLONG m_bytesWritten = 0;
    LONGLONG m_framesWritten = 0;
    std::vector<void*> m_streamRecords;
    CRITICAL_SECTION m_writerLock;
    int m_overwriteMode = 1;
    std::string m_baseName;
    std::wstring m_baseNameW;
    std::string m_curName;
    std::wstring m_curNameW;
};

class AVIOutputFile;

class CKWAvi2FileWriter : public CBaseFileWriter {
public:
    explicit CKWAvi2FileWriter(IKwAvi2WriterHost* host);
    ~CKWAvi2FileWriter() override;

    HRESULT Open(BOOL reopen) override;
    HRESULT Close(BOOL keepCounters) override;
    HRESULT WriteVideo(IAvi2OutputStream* stream, int index) override;
    HRESULT WriteAudio(IAvi2OutputStream* stream, int index) override;
    HRESULT Reset() override;

    // Size limit of each RIFF part of the files; lowered only by tests and benchmarks.
    void SetRiffLimit(unsigned long long limit) { m_riffLimit = limit; }

private:
    HRESULT CheckVolume(DWORD frameFlags);
    HRESULT FinishFile();   // under the writer lock

    std::unique_ptr<AVIOutputFile> m_file;
    unsigned long long m_riffLimit;
};
