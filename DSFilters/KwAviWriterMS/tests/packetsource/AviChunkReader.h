// Test helper: reads the streams of a small AVI file (RIFF 'AVI ' with 'idx1'): each
// stream's header and format, and the position, size and key flag of each of its chunks.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct AviChunkRef {
    LONGLONG offset;   // of the chunk's data in the file
    DWORD size;
    bool key;
};

struct AviStreamRef {
    DWORD fccType = 0;       // 'vids' or 'auds'
    DWORD fccHandler = 0;
    DWORD scale = 0;
    DWORD rate = 0;
    DWORD sampleSize = 0;
    std::vector<BYTE> format;
    std::vector<AviChunkRef> chunks;
};

class AviChunkReader {
public:
    // False (with a reason) when the file is not an AVI this reader understands.
    bool Open(const char* path, std::string* error);
    const std::vector<AviStreamRef>& Streams() const { return m_streams; }
    // Reads one chunk's data.
    bool Read(const AviChunkRef& chunk, BYTE* dest);
    ~AviChunkReader();

private:
    bool Walk(LONGLONG pos, LONGLONG end, int depth, LONGLONG* movi, std::vector<BYTE>* idx1, std::string* error);

    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::vector<AviStreamRef> m_streams;
};
