// Writes the received radio stream, undecoded, into files: one per title, or a new file
// every given number of seconds or kilobytes; lead-in and run-on around title changes,
// temporary copies, a second folder for growing files, and removal of unwanted files.
// The format-specific write paths are in the MP3 and Ogg savers.
#pragma once

#include "HttpFileNaming.h"

#include <windows.h>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CHttpFilesSaver;

// The file operations of the savers. Replaceable, so that tests can make writes fail.
class CHttpSaverFileLayer
{
public:
    virtual ~CHttpSaverFileLayer() = default;
    // Creates a file that must not exist yet; INVALID_HANDLE_VALUE and *error on failure.
    virtual HANDLE CreateNew(const std::string& path, DWORD* error);
    // Writes all bytes or reports failure.
    virtual bool Write(HANDLE file, const void* bytes, DWORD count);
    // Cuts the file to the given size (the write position goes there).
    virtual bool Truncate(HANDLE file, uint64_t size);
    virtual void Close(HANDLE file);
    // Free bytes for the caller on the volume that holds the (existing) folder.
    virtual bool FreeSpace(const std::string& folder, uint64_t* bytes);

    static CHttpSaverFileLayer& Default();
};

// One open file of a saver.
struct CHttpSaverStream
{
    HANDLE file = INVALID_HANDLE_VALUE;
    uint64_t size = 0;     // bytes written so far
    bool failed = false;   // a write failed; the file holds everything before it
};
using HttpSaverStreamPtr = std::unique_ptr<CHttpSaverStream>;

class CHttpBaseFilesSaver
{
public:
    static constexpr uint64_t kMinFreeSpace = 5242880;    // more than 5 MB must be free
    static constexpr int kUniqueTries = 1000;
    // Largest lead-in buffer (an hour at 512 kbit/s fits); a larger one counts as no memory.
    static constexpr uint64_t kMaxLeadIn = 256ull << 20;

    CHttpBaseFilesSaver(CHttpFilesSaver* owner, const char* extension);
    virtual ~CHttpBaseFilesSaver();
    CHttpBaseFilesSaver(const CHttpBaseFilesSaver&) = delete;
    CHttpBaseFilesSaver& operator=(const CHttpBaseFilesSaver&) = delete;

    // Settings (targets of the control interface's forwarded methods).
    virtual HRESULT SetDefFileName(const char* name);
    virtual HRESULT SetTimeStampFormat(const char* format);
    virtual HRESULT SetTrackSplitting(LONG mode, LONG value);
    virtual HRESULT SetRecording(BOOL on, BOOL newFile);
    virtual HRESULT AddFilterListEntry(LONG field, const char* text, LONG mode);
    virtual HRESULT ClearFilterList(LONG field);
    virtual HRESULT AddIgnoreListEntry(const char* text, LONG position);
    virtual HRESULT SetPathForSaving(const char* folder, const char* nameTemplate);
    virtual HRESULT SetSaveTempCopies(BOOL on);
    virtual HRESULT SetSecondFolder(const char* folder, BOOL enable);
    virtual HRESULT SetStreamTitlePattern(const char* pattern);
    virtual HRESULT SetPreceedingSucceedingTime(LONG leadIn, LONG runOn);

    // Data of the stream.
    virtual HRESULT WriteAudio(const uint8_t* bytes, size_t count, bool splitNow);
    virtual HRESULT Write(const uint8_t* bytes, size_t count, const uint8_t* headerPages, size_t headerLength,
                          bool splitNow);
    // Closes the open files, each with its tag, and settles them (second folder, temporary copies).
    virtual void CloseFiles() = 0;
    // Finishes the run-on and the current file and deletes the current one (the output
    // went inactive while recording is off).
    virtual void FinishFiles() = 0;
    virtual void InitForBitrate(int kbps);
    virtual bool IsOgg() const { return false; }

    // Takes over the settings of the saver it replaces, the ignore entry included (not
    // the naming's default name).
    void TakeOver(CHttpBaseFilesSaver& old);
    // Sizes the lead-in buffer, run-on, skip and cut for the stream's bitrate.
    HRESULT SizeForBitrate(int kbps);
    bool IsSplitTime();
    void SetPcmByteRate(DWORD rate) { m_pcmByteRate = rate; }
    void SetPcmByteCount(DWORD count) { m_pcmByteCount = count; }
    void SetFileLayer(CHttpSaverFileLayer* layer) { m_files = layer ? layer : &CHttpSaverFileLayer::Default(); }
    // Milliseconds of a steady clock; replaceable for tests.
    void SetClock(std::function<uint64_t()> clock);
    bool NewHeaderPagesPending() const { return m_newHeaderPagesPending; }
    void SetNewHeaderPagesPending(bool pending) { m_newHeaderPagesPending = pending; }

    // Read access for the owner and tests.
    CHttpFileNaming& Naming() { return m_naming; }
    int SplitMode() const { return m_splitMode; }
    uint64_t SplitValue() const { return m_splitValue; }
    size_t LeadInSize() const { return m_leadIn.size(); }
    uint64_t RunOnBytes() const { return m_runOnBytes; }
    uint64_t SkipBytes() const { return m_skipBytes; }
    uint64_t CutBytes() const { return m_cutBytes; }
    const std::string& CurrentPath() const { return m_currentPath; }
    const std::string& DefaultName() const { return m_defaultName; }

protected:
    bool State(int index) const;
    void SetState(int index, bool on);
    void SendPath(int code, const std::string& path, uint64_t size);
    void RequestReaderStop();
    uint64_t Now() const;

    HttpSaverStreamPtr OpenStream(const std::string& path, DWORD* error);
    // Writes all bytes; a failure cuts the file back to what it held before.
    bool WriteBytes(CHttpSaverStream* stream, const uint8_t* bytes, size_t count);
    bool CloseStream(HttpSaverStreamPtr& holder);

    // Creates the file for a path; opened receives the path the file really has (made
    // unique, time-stamped, or in the second folder).
    HttpSaverStreamPtr NewFile(const std::string& path, std::string* opened);
    // Closes the file, cuts its tail (when asked), deletes an unwanted one or moves it out
    // of the second folder, and reports it with 1237. False when there was no stream.
    bool FinishFile(HttpSaverStreamPtr& holder, const std::string& path, bool cut);
    // Deletes a file that is not wanted (with the folders that became empty) and reports it.
    void DiscardFile(HttpSaverStreamPtr& holder, const std::string& path);
    bool CutTail(const std::string& path, uint64_t* size);
    void DeleteWithEmptyFolders(const std::string& path);
    void TitleSwitch(const std::string& path, const std::string& skipped);
    std::string TimeStamp() const;
    // Writes failed on the stream: ends that file (it keeps what was written before).
    bool EndFailedFile(HttpSaverStreamPtr& holder, std::string& path);

    CHttpFilesSaver* m_owner;
    CHttpSaverFileLayer* m_files;
    std::function<uint64_t()> m_clock;

    DWORD m_pcmByteRate = 0;
    DWORD m_pcmByteCount = 0;
    bool m_newHeaderPagesPending = false;
    std::string m_defaultName = "unknown";
    int m_splitMode = 0;
    uint64_t m_splitValue = 0;
    uint64_t m_splitClock = 0;
    LONG m_leadInSeconds = 0;
    std::vector<uint8_t> m_leadIn;
    LONG m_runOnSeconds = 0;
    uint64_t m_runOnBytes = 0;
    uint64_t m_skipBytes = 0;
    uint64_t m_skipCounter = 0;
    uint64_t m_cutBytes = 0;
    bool m_skipArmed = false;
    std::string m_currentPath;
    HttpSaverStreamPtr m_currentStream;
    std::string m_openPath;
    std::string m_skippedPath;
    bool m_fileSwitched = false;
    bool m_recordPending = false;
    bool m_justSwitchedOn = false;
    CHttpFileNaming m_naming;
    bool m_skippedTitleSeen = false;
    SYSTEMTIME m_created{};
    bool m_leadInFilled = false;
    uint64_t m_leadInFillCount = 0;
    std::string m_timeStampFormat;
    bool m_secondFolderOn = false;
    std::string m_secondFolder;
    struct PendingMove
    {
        std::string finalPath;
        std::string workingPath;
    };
    std::list<PendingMove> m_pendingMoves;
};

// Path helpers of the savers.
namespace HttpSaverPath
{
// Full, backslash-separated, without trailing backslash.
std::string Normalise(const std::string& path);
bool SameFolder(const std::string& a, const std::string& b);
// True when path lies strictly below folder (both normalised).
bool StrictlyBelow(const std::string& path, const std::string& folder);
// The deepest existing folder that holds the path (for the free-space query).
std::string ExistingFolderOf(const std::string& path);
// Keeps only the conversions strftime knows; anything else is taken literally.
std::string SafeTimeFormat(const std::string& format);
}
