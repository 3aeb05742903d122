/*
 * Cuts an MP3 stream into files at title changes or splits and ends them with an ID3v1 tag. Write
 * lines the bytes up to whole frames and hands them to the base class; WriteAudio works out the
 * path and, on a change, moves the open file to the run-on, opens the next and starts it with the
 * lead-in. Two files can be open at once: m_currentStream and m_runOnStream, which FeedTrailing
 * fills until its byte count is used up. Tags are built before the switch, as the old file needs
 * the old title.
 */
#include "HttpMp3FilesSaver.h"
#include "HttpFilesSaver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- ID3v1 ---------------------------------------------------------------------------

void CHttpId3v1Builder::SetText(char (&field)[31], const std::string& text)
{
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, text.data(), std::min<size_t>(text.size(), 30));
}

namespace {

void PutText(uint8_t* to, const char* text, size_t width)
{
    size_t n = strnlen(text, width);
    // Trailing blanks give way to zero padding: four letters and two spaces are stored as four
    // bytes and 26 zeros.
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0'))
        --n;
    std::memset(to, 0, width);
    std::memcpy(to, text, n);
}

} // namespace

void CHttpId3v1Builder::Build(uint8_t tag[128]) const
{
    std::memset(tag, 0, 128);
    std::memcpy(tag, "TAG", 3);
    PutText(tag + 3, title, 30);
    PutText(tag + 33, artist, 30);
    PutText(tag + 63, album, 30);
    // A year outside 1000 to 3000, such as the initial 0, leaves the four bytes zeroed.
    if (year >= 1000 && year <= 3000)
    {
        char text[8];
        std::snprintf(text, sizeof(text), "%04d", int(year));
        std::memcpy(tag + 93, text, 4);
    }
    PutText(tag + 97, comment, 30);
    // The track takes the last two bytes of the comment field, which then keeps 28 characters, so
    // this must follow the comment.
    if (version == 1.1f)
    {
        tag[125] = 0;
        tag[126] = uint8_t(track);
    }
    tag[127] = uint8_t(genre);
}

// Strips scheme, query and fragment, then user information and port. For example
// u:p@host:8000/live?k=1 gives host/live.
std::string HttpUrlHostAndPath(const std::string& url)
{
    std::string rest = url;
    const size_t scheme = rest.find("://");
    // A mark before the separator means that it belongs to a path or query and ends no scheme.
    if (scheme != std::string::npos && rest.find_first_of("/?#") > scheme)
        rest = rest.substr(scheme + 3);
    // Nothing after a query or fragment mark.
    const size_t end = rest.find_first_of("?#");
    if (end != std::string::npos)
        rest.resize(end);
    const size_t slash = rest.find('/');
    std::string authority = slash == std::string::npos ? rest : rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    // The last @ ends the user information, so a password containing one goes completely; the path
    // is already split off and may keep its own.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    // A bracketed IPv6 host contains colons itself, so it is cut after the bracket and not at the
    // first colon.
    if (!authority.empty() && authority[0] == '[')
    {
        const size_t close = authority.find(']');
        if (close != std::string::npos)
            authority.resize(close + 1);
    }
    else
    {
        const size_t colon = authority.find(':');
        if (colon != std::string::npos)
            authority.resize(colon);
    }
    return authority + path;
}

// ---- saver ---------------------------------------------------------------------------

CHttpMp3FilesSaver::CHttpMp3FilesSaver(CHttpFilesSaver* owner) : CHttpBaseFilesSaver(owner, ".mp3")
{
}

CHttpMp3FilesSaver::~CHttpMp3FilesSaver()
{
    // Files still open when the saver goes are closed with their tags.
    CloseFiles();
}

void CHttpMp3FilesSaver::WriteTag(CHttpSaverStream* stream, const uint8_t* tag)
{
    // A first byte of zero marks a tag that was not built; a built one begins with T.
    if (stream && tag[0])
        WriteBytes(stream, tag, 128);
}

HRESULT CHttpMp3FilesSaver::Write(const uint8_t* bytes, size_t count, const uint8_t* headerPages,
                                  size_t headerLength, bool splitNow)
{
    if (count == 0 || !bytes)
        return S_FALSE;
    m_frames.clear();
    m_aligner.Feed(bytes, count, &m_frames);
    splitNow = splitNow || m_splitPending;
    m_splitPending = false;
    if (m_frames.empty())
    {
        m_splitPending = splitNow;
        return S_OK;
    }
    return CHttpBaseFilesSaver::Write(m_frames.data(), m_frames.size(), headerPages, headerLength, splitNow);
}

HRESULT CHttpMp3FilesSaver::WriteAudio(const uint8_t* bytes, size_t count, bool splitNow)
{
    m_currentTag[0] = 0;
    const std::string title = m_owner->StreamTitle();
    const bool keep = State(HTTPRADIO_STATE_TEMP_COPIES) || State(HTTPRADIO_STATE_NEW_FILE);

    std::string skipped;
    std::string path = m_naming.MakePath(title, keep, &skipped);
    if (!path.empty())
    {
        // A title that only gives the default name goes to the default path.
        const std::string& def = m_naming.DefaultName();
        const size_t n = std::min(path.size(), def.size());
        if (path.compare(0, n, def, 0, n) == 0)
            path = m_naming.DefaultPath();
    }

    if (m_naming.NotIgnored(title))
    {
        // The tag for a file that ends at this chunk names the title it ended with.
        m_builder.Build(m_runOnTag);
        CHttpId3v1Builder::SetText(m_builder.title, m_naming.Field(2));
        CHttpId3v1Builder::SetText(m_builder.artist, m_naming.Field(1));
        CHttpId3v1Builder::SetText(m_builder.album, std::string());
        const std::string source = HttpUrlHostAndPath(m_owner->StreamUrl());
        // Of a longer source the last 30 characters stay: 40 characters lose their first 10.
        CHttpId3v1Builder::SetText(m_builder.comment, source.size() > 30 ? source.substr(source.size() - 30) : source);
        m_builder.year = m_created.wYear;
    }
    else
        path = m_currentPath;   // an ignored title does not count as a change
    m_builder.Build(m_currentTag);

    bool chunkDone = false;
    // With m_splitMode other than 0 a new title does not end an open file; only splitNow does.
    const bool newFile = (path != m_currentPath && (!m_currentStream || m_splitMode == 0)) || splitNow;
    if (newFile)
    {
        TitleSwitch(path, skipped);
        // A file under the default path is discarded instead of getting a run-on; FinishFiles
        // clears m_openPath, so StartTrailing then has nothing to take over.
        if (m_splitMode == 0 && !m_currentPath.empty() && m_currentPath == m_naming.DefaultPath())
            FinishFiles();
        StartTrailing();
        bool open = true;
        // The recording is to end with this title: the change of state waits in m_recordPending
        // until FeedTrailing has finished the run-on, and a next file opens only for temporary
        // copies.
        if (!m_currentPath.empty() && State(HTTPRADIO_STATE_NEW_FILE))
        {
            m_currentPath = path;
            m_recordPending = true;
            open = State(HTTPRADIO_STATE_TEMP_COPIES);
        }
        if (open)
        {
            m_currentPath = path;
            if (m_currentStream)
                FinishFile(m_currentStream, m_openPath, false);   // not handed to the run-on
            if (m_currentPath.empty())
            {
                m_openPath.clear();
                chunkDone = true;
            }
            else
            {
                m_currentStream = NewFile(m_currentPath, &m_openPath);
                // The lead-in ends with this chunk; the file begins with its first whole frame.
                const size_t from = Mp3AlignedStart(m_leadIn.data(), m_leadIn.size());
                if (from < m_leadIn.size())
                {
                    if (m_currentStream &&
                        !WriteBytes(m_currentStream.get(), m_leadIn.data() + from, m_leadIn.size() - from))
                        EndFailedFile(m_currentStream, m_openPath);
                    // The lead-in already contains this chunk, so writing it again below would
                    // double its audio.
                    chunkDone = true;
                }
                else if (m_skipBytes)
                {
                    // The skip applies only to a file without a lead-in. The first file outside
                    // the default path merely arms it; later ones skip.
                    if (m_skipArmed)
                        m_skipCounter = m_skipBytes;
                    else if (m_currentPath != m_naming.DefaultPath())
                        m_skipArmed = true;
                }
            }
        }
    }

    // The chunk that brings the change still belongs to the old file's run-on.
    FeedTrailing(bytes, count);
    if (chunkDone)
        return 1224;

    if (m_skipBytes && m_skipCounter > 0)
    {
        // Chunks are dropped whole, so no frame is cut: with 1000 bytes to skip and chunks of 417,
        // two are dropped (583, then 166 left) and the third is written entirely.
        if (count <= m_skipCounter)
        {
            m_skipCounter -= count;
            return 1224;
        }
        m_skipCounter = 0;
    }
    if ((!m_recordPending || State(HTTPRADIO_STATE_TEMP_COPIES)) &&
        (State(HTTPRADIO_STATE_RECORDING) || State(HTTPRADIO_STATE_TEMP_COPIES)) && m_currentStream)
    {
        if (!WriteBytes(m_currentStream.get(), bytes, count))
        {
            // Disk full or another write error: the file ends here with what it holds; the
            // rest of this title is dropped and the next title tries again.
            m_currentStream->failed = false;   // the tag still goes in when there is room
            WriteTag(m_currentStream.get(), m_currentTag);
            EndFailedFile(m_currentStream, m_openPath);
        }
    }
    return 1224;
}

void CHttpMp3FilesSaver::FinishRunOn()
{
    if (!m_runOnStream)
        return;
    // The tag goes in after the run-on audio, since ID3v1 is read from the last 128 bytes of a
    // file.
    WriteTag(m_runOnStream.get(), m_runOnStreamTag);
    FinishFile(m_runOnStream, m_runOnPath, true);
    m_runOnPath.clear();
    m_runOnRemaining = 0;
}

void CHttpMp3FilesSaver::StartTrailing()
{
    // There is room for one run-on only, so one still going ends early here.
    FinishRunOn();
    if (m_currentStream && !m_openPath.empty())
    {
        m_runOnStream = std::move(m_currentStream);
        m_runOnPath = m_openPath;
        m_runOnRemaining = m_runOnBytes;
        // Copied because WriteAudio may rebuild m_runOnTag on the next chunk while this run-on
        // still goes on.
        std::memcpy(m_runOnStreamTag, m_runOnTag, sizeof(m_runOnTag));
    }
}

void CHttpMp3FilesSaver::FeedTrailing(const uint8_t* bytes, size_t count)
{
    if (!m_runOnStream)
        return;
    // Whole frames: the run-on ends at the frame boundary nearest to its length.
    size_t n = 0;
    uint64_t remaining = m_runOnRemaining;
    while (n < count && remaining > 0)
    {
        const int frame = count - n >= 4 ? Mp3FrameLength((uint32_t(bytes[n]) << 24) | (uint32_t(bytes[n + 1]) << 16) |
                                                          (uint32_t(bytes[n + 2]) << 8) | bytes[n + 3])
                                         : 0;
        const size_t length = frame > 0 ? std::min(size_t(frame), count - n) : count - n;
        if (remaining < length)
        {
            // Half a frame or more left rounds up: 300 bytes remaining take a frame of 417 (600 >=
            // 417), 200 leave it out (400 < 417).
            if (remaining * 2 >= length)
                n += length;
            remaining = 0;
            break;
        }
        n += length;
        remaining -= length;
    }
    if (n && !WriteBytes(m_runOnStream.get(), bytes, n))
        m_runOnRemaining = 0;   // a failed write ends the run-on with what the file holds
    else
        m_runOnRemaining = remaining;
    if (m_runOnRemaining != 0)
        return;
    FinishRunOn();
    // Only now, with the old file closed, does the stop begun in WriteAudio take effect.
    if (State(HTTPRADIO_STATE_NEW_FILE))
    {
        SetState(HTTPRADIO_STATE_RECORDING, false);
        SetState(HTTPRADIO_STATE_NEW_FILE, false);
        m_recordPending = false;
        if (!State(HTTPRADIO_STATE_TEMP_COPIES))
        {
            if (m_currentStream)
            {
                WriteTag(m_currentStream.get(), m_currentTag);
                FinishFile(m_currentStream, m_openPath, false);
            }
            m_currentPath.clear();
            SetState(HTTPRADIO_STATE_TO_FILE, false);
            // With neither sound output nor a file there is nothing left to read for.
            if (!m_owner->Info().bOutputActive)
                RequestReaderStop();
        }
    }
}

void CHttpMp3FilesSaver::CloseFiles()
{
    FinishRunOn();
    if (m_currentStream)
    {
        WriteTag(m_currentStream.get(), m_currentTag);
        FinishFile(m_currentStream, m_openPath, false);
    }
}

// The run-on file is kept and gets its tag, while the current one is discarded. The emptied path
// makes the next title that has a path count as a change.
void CHttpMp3FilesSaver::FinishFiles()
{
    FinishRunOn();
    DiscardFile(m_currentStream, m_openPath);
    m_openPath.clear();
    m_currentPath.clear();
}
