/*
 * Saves an Ogg stream as files cut between pages. Write passes chunks to WriteOgg, which picks the
 * path, opens a file only when header pages are at hand, and leaves the old stream's last pages in
 * the old file. WritePages takes a chunk apart into pages, closes gaps in their numbering and
 * keeps the newest page in m_heldPage, so that EndFile can still mark it as the last before it is
 * written. Code that changes a page's header must redo its checksum.
 */
#include "HttpOggFilesSaver.h"
#include "HttpFilesSaver.h"

#include <ogg/ogg.h>

#include <cstring>

namespace {

// Length of the Ogg page at p (at most count bytes available), or 0 when no whole page is there.
size_t PageLength(const uint8_t* p, size_t count)
{
    if (count < 27 || std::memcmp(p, "OggS", 4) != 0)
        return 0;
    const size_t segments = p[26];
    if (count < 27 + segments)
        return 0;
    // The body is the sum of the segment table: two entries of 255 and 10 give 265, and the page
    // has 27 + 2 + 265 = 294 bytes.
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i)
        body += p[27 + i];
    const size_t length = 27 + segments + body;
    return length <= count ? length : 0;
}

uint32_t PageSerial(const uint8_t* p)
{
    return uint32_t(p[14]) | uint32_t(p[15]) << 8 | uint32_t(p[16]) << 16 | uint32_t(p[17]) << 24;
}

// Must follow each change to the header, as the checksum covers it and a decoder rejects a page
// whose sum is off.
void SetPageChecksum(std::vector<uint8_t>& page)
{
    const size_t headerLength = 27 + size_t(page[26]);
    ogg_page og;
    og.header = page.data();
    og.header_len = long(headerLength);
    og.body = page.data() + headerLength;
    og.body_len = long(page.size() - headerLength);
    ogg_page_checksum_set(&og);
}

} // namespace

CHttpOggFilesSaver::CHttpOggFilesSaver(CHttpFilesSaver* owner) : CHttpBaseFilesSaver(owner, ".ogg")
{
}

CHttpOggFilesSaver::~CHttpOggFilesSaver()
{
    // Called here because m_heldPage no longer exists when the base destructor runs.
    CloseFiles();
}

bool CHttpOggFilesSaver::FirstSerial(const uint8_t* pages, size_t count, uint32_t* serial)
{
    if (!pages || !PageLength(pages, count))
        return false;
    *serial = PageSerial(pages);
    return true;
}

// Finds the offset in the chunk where the old stream ends. An old page of 300 bytes and a flagged
// last one of 200 give 500; without the end flag the first page with newSerial decides, and with
// neither the whole chunk counts as old.
size_t CHttpOggFilesSaver::LinkBoundary(const uint8_t* pages, size_t count, uint32_t newSerial)
{
    size_t firstOfSerial = count;
    for (size_t pos = 0; pos < count;)
    {
        const size_t length = PageLength(pages + pos, count - pos);
        if (!length)
            break;
        if (pages[pos + 5] & 4)
            return pos + length;   // the old stream's last page
        if (firstOfSerial == count && PageSerial(pages + pos) == newSerial)
            firstOfSerial = pos;
        pos += length;
    }
    return firstOfSerial;
}

HRESULT CHttpOggFilesSaver::WriteAudio(const uint8_t*, size_t, bool)
{
    // Audio goes from Write to WriteOgg here, so this entry only reports failure.
    return -1;
}

HRESULT CHttpOggFilesSaver::Write(const uint8_t* pages, size_t count, const uint8_t* headerPages, size_t headerLength,
                                  bool splitNow)
{
    // Remembered because a file can only begin with header pages: a split without them waits for a
    // chunk that brings them.
    if (splitNow)
        m_splitPending = true;
    if (count == 0 || (splitNow && (!headerPages || headerLength == 0)))
        return S_FALSE;
    if ((State(HTTPRADIO_STATE_RECORDING) || State(HTTPRADIO_STATE_TEMP_COPIES)) && !State(HTTPRADIO_STATE_STOPPING))
        WriteOgg(pages, count, headerPages, headerLength);
    return S_OK;
}

void CHttpOggFilesSaver::Renumber(std::vector<uint8_t>& page)
{
    const uint32_t serial = PageSerial(page.data());
    const uint32_t sequence = uint32_t(page[18]) | uint32_t(page[19]) << 8 | uint32_t(page[20]) << 16 |
                              uint32_t(page[21]) << 24;
    if ((page[5] & 2) || !m_haveSequence || serial != m_sequenceSerial)
    {
        // A logical stream begins (or goes on) here: its numbering is taken as it is.
        m_haveSequence = true;
        m_sequenceSerial = serial;
        m_nextSequence = sequence;
    }
    // After headers numbered 0 to 2, an audio page 500 becomes 3 and page 501 becomes 4; a page
    // that already fits keeps its checksum.
    if (sequence != m_nextSequence)
    {
        // A file cut out of a stream numbers its pages without gaps.
        for (int i = 0; i < 4; ++i)
            page[18 + i] = uint8_t(m_nextSequence >> (8 * i));
        SetPageChecksum(page);
    }
    ++m_nextSequence;
}

bool CHttpOggFilesSaver::FlushHeldPage(bool last)
{
    if (m_heldPage.empty() || !m_currentStream)
    {
        // With no file open a held page has nowhere to go; that counts as success, as false stands
        // for a failed write.
        m_heldPage.clear();
        return true;
    }
    // A page from the middle of a stream lacks the end-of-stream flag, so it is set here and the
    // checksum renewed after it.
    if (last && !(m_heldPage[5] & 4))
    {
        m_heldPage[5] |= 4;
        SetPageChecksum(m_heldPage);
    }
    const bool ok = WriteBytes(m_currentStream.get(), m_heldPage.data(), m_heldPage.size());
    m_heldPage.clear();
    if (!ok)
    {
        // Disk full or another write error: the file ends with the whole pages written before.
        FinishFile(m_currentStream, m_openPath, false);
        m_haveSequence = false;
    }
    return ok;
}

void CHttpOggFilesSaver::EndFile(bool cut)
{
    // The held page has to go out before FinishFile ends the stream. The next file then takes its
    // numbering from its own first page.
    FlushHeldPage(true);
    FinishFile(m_currentStream, m_openPath, cut);
    m_haveSequence = false;
}

bool CHttpOggFilesSaver::WritePages(const uint8_t* pages, size_t count)
{
    if (!m_currentStream || count == 0)
        return true;
    size_t pos = 0;
    while (pos < count)
    {
        const size_t length = PageLength(pages + pos, count - pos);
        if (!length)
        {
            // Not whole pages (a raw chunk): written as they are.
            if (!FlushHeldPage(false))
                return false;
            if (!WriteBytes(m_currentStream.get(), pages + pos, count - pos))
            {
                FinishFile(m_currentStream, m_openPath, false);
                return false;
            }
            return true;
        }
        std::vector<uint8_t> page(pages + pos, pages + pos + length);
        Renumber(page);
        // A further page proves that the held one is not the last, so it goes out unflagged and
        // the new one takes its place; the file runs one page behind.
        if (!FlushHeldPage(false))
            return false;
        m_heldPage.swap(page);
        pos += length;
    }
    return true;
}

bool CHttpOggFilesSaver::WriteHeaderPages(const uint8_t* headerPages, size_t headerLength)
{
    if (!WritePages(headerPages, headerLength))
        return false;
    m_haveSerial = FirstSerial(headerPages, headerLength, &m_fileSerial);
    return true;
}

void CHttpOggFilesSaver::WriteOgg(const uint8_t* pages, size_t count, const uint8_t* headerPages, size_t headerLength)
{
    {
        HttpRadioStationInfo& info = m_owner->Info();
        EnterCriticalSection(&m_owner->RecordLock());
        // Field numbers start at 1, szTags at 0; strnlen bounds a text that fills its area.
        for (int i = 0; i < HTTPRADIO_TAG_COUNT; ++i)
            m_naming.Field(i + 1).assign(info.szTags[i], strnlen(info.szTags[i], sizeof(info.szTags[i])));
        LeaveCriticalSection(&m_owner->RecordLock());
    }
    const bool keep = State(HTTPRADIO_STATE_TEMP_COPIES) || State(HTTPRADIO_STATE_NEW_FILE);
    std::string path = m_naming.BuildPath(std::string());
    std::string skipped;
    if (!m_naming.TitlePasses())
    {
        skipped = path;
        if (!keep)
            path.clear();
    }

    const bool haveHeaders = headerPages && headerLength > 0;
    uint32_t headerSerial = 0;
    const bool newLink = haveHeaders && m_newHeaderPagesPending && FirstSerial(headerPages, headerLength, &headerSerial);
    // Pages of the old logical stream that came with the new one's headers stay with the old file.
    size_t boundary = 0;
    if (newLink)
        boundary = LinkBoundary(pages, count, headerSerial);

    if (haveHeaders && (m_splitPending || m_justSwitchedOn))
    {
        // The old pages must be written while the old file is still open. Setting boundary to 0
        // afterwards keeps the block further down from skipping pages a second time.
        WritePages(pages, boundary);
        pages += boundary;
        count -= boundary;
        boundary = 0;
        TitleSwitch(path, skipped);
        EndFile(true);
        m_haveSerial = false;
        if (!m_currentPath.empty() && State(HTTPRADIO_STATE_NEW_FILE))
        {
            m_currentPath = path;
            // The recording ends with the file just closed, and this branch opens no new one.
            SetState(HTTPRADIO_STATE_RECORDING, false);
            SetState(HTTPRADIO_STATE_NEW_FILE, false);
            m_fileSwitched = true;
            SendPath(HTTPRADIO_FILE_CHANGED, m_currentPath, m_owner->Info().nFileSize);
            if (!State(HTTPRADIO_STATE_TEMP_COPIES))
            {
                m_currentPath.clear();
                m_openPath.clear();
                SetState(HTTPRADIO_STATE_TO_FILE, false);
                if (!m_owner->Info().bOutputActive)
                {
                    RequestReaderStop();
                    return;
                }
            }
        }
        else
        {
            m_currentPath = path;
            if (m_currentPath.empty())
            {
                // m_splitPending stays as it is, so if set, the next chunk with header pages
                // checks the title again.
                m_openPath.clear();
                return;
            }
            m_currentStream = NewFile(m_currentPath, &m_openPath);
            if (m_currentStream)
                WriteHeaderPages(headerPages, headerLength);
            m_splitPending = false;
            // Cleared so that the next block does not write the same headers twice.
            m_newHeaderPagesPending = false;
            m_justSwitchedOn = false;
        }
    }

    if (m_newHeaderPagesPending && m_currentStream && haveHeaders && (m_splitMode == 1 || m_splitMode == 2))
    {
        // A new logical stream in the middle of a time-split file: the old stream's last
        // pages first, then the new headers.
        WritePages(pages, boundary);
        pages += boundary;
        count -= boundary;
        // The file then holds two logical streams one after the other, which Ogg allows as
        // chaining; Renumber starts anew at the new serial.
        WriteHeaderPages(headerPages, headerLength);
        m_newHeaderPagesPending = false;
    }

    // Asked again because the change of file above may have cleared RECORDING.
    if (!State(HTTPRADIO_STATE_RECORDING) && !State(HTTPRADIO_STATE_TEMP_COPIES))
        return;
    WritePages(pages, count);
}

void CHttpOggFilesSaver::CloseFiles()
{
    EndFile(false);
    m_currentPath.clear();
}

void CHttpOggFilesSaver::FinishFiles()
{
    // Dropped unwritten, so that no later flush puts it into the next file.
    m_heldPage.clear();
    m_haveSequence = false;
    DiscardFile(m_currentStream, m_openPath);
    m_currentPath.clear();
    m_openPath.clear();
}

void CHttpOggFilesSaver::InitForBitrate(int kbps)
{
    const std::string url = m_owner->StreamUrl();
    HttpRadioStationInfo& info = m_owner->Info();
    EnterCriticalSection(&m_owner->RecordLock());
    CHttpInfo::CopyText(info.szContentType, sizeof(info.szContentType), "ogg");
    CHttpInfo::CopyText(info.szBitrate, sizeof(info.szBitrate), std::to_string(kbps).c_str());
    CHttpInfo::CopyText(info.szUrl, sizeof(info.szUrl), url.c_str());
    // The name the server sent ("icy-name") stays; only without one the address names the station.
    if (info.szStationName[0] != '\0')
    {
        LeaveCriticalSection(&m_owner->RecordLock());
        return;
    }
    const size_t slash = url.rfind('/');
    const size_t dot = url.rfind('.');
    std::string name = url;
    // An address ending in /radio/live.ogg gives live; if the last dot lies before the last slash,
    // as in host.tld/live, the whole address becomes the name.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    {
        const size_t from = slash == std::string::npos ? 0 : slash + 1;
        name = url.substr(from, dot - from);
    }
    CHttpInfo::CopyText(info.szStationName, sizeof(info.szStationName), name.c_str());
    LeaveCriticalSection(&m_owner->RecordLock());
}
