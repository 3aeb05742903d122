// Writes a Windows Media file through the writer filter in Wine's filter graph manager, for
// the file checks and the benchmark:
//   KwWmWriterGraphTool <mode> splitter|packets <source.avi> <out> [volume=<bytes>] [video=<FOURCC>]
//   KwWmWriterGraphTool <mode> synthetic <W>x<H>x<frames> <out> ...   (made-up YUY2 video)
// Mode 4 describes the streams with codec records (Motion JPEG, PCM); modes 2 and 3 pass
// the video through under the FOURCC given (default MP4S) and the audio under its own
// format. Prints one line "result ..." with the writer's counters and the time taken.
#include <initguid.h>

#include "KwAviWriterMSAsfRecords.h"
#include "WriterGraph.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds a graph around the writer, connects the chosen source, then describes the streams to the
// writer from the media types its connected pins report. That is why the connections come before
// the profile, and the profile before the run. One HRESULT is carried through the setup, so the
// first failure skips the remaining steps and is printed with its stage. After the run the
// counters are read while the writer still exists, then every reference is dropped so that the
// closed file can be flushed and timed.
CFactoryTemplate g_Templates[1] = {};
int g_cTemplates = 0;

// Fills mt with the type agreed on the given writer pin. The caller owns the format block and
// frees it with FreeMediaType.
static HRESULT Connection(WriterGraph& g, int pin, AM_MEDIA_TYPE* mt)
{
    Ptr<IPin> in;
    HRESULT hr = g.WriterPin(pin, &in);
    return SUCCEEDED(hr) ? in->ConnectionMediaType(mt) : hr;
}

// Writes at most 79 characters, and no terminator when the source is that long, so the destination
// must already be zeroed, as the records in main are.
static void CopyName(WCHAR* dst, const wchar_t* src) { wcsncpy(dst, src, 79); }

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s <mode> splitter|packets|synthetic <source> <out> [volume=<bytes>] [video=<FOURCC>]\n", argv[0]);
        return 2;
    }
    const int mode = atoi(argv[1]);
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    int rc = 1;
    {
        WriterGraph g;
        const char* stage = "build";
        HRESULT hr = g.Init();
        Ptr<IAviWriterMSConfig> cfg;
        Ptr<IAviWriterMSAsfConfig> asf;
        if (SUCCEEDED(hr))
            hr = g.NoClock();
        if (SUCCEEDED(hr) && SUCCEEDED(hr = g.writer.As(IID_IAviWriterMSConfig, cfg)))
            hr = cfg->SetOutputMode(mode);
        if (SUCCEEDED(hr))
            hr = g.writer.As(IID_IAviWriterMSAsfConfig, asf);
        if (SUCCEEDED(hr))
            hr = g.SetFileName(argv[4]);
        int connected = 0;
        // Any word other than "splitter" or "synthetic" selects the packet source.
        if (SUCCEEDED(hr))
            hr = strcmp(argv[2], "splitter") == 0    ? g.BuildSplitter(argv[3], &connected)
                 : strcmp(argv[2], "synthetic") == 0 ? g.BuildSynthetic(argv[3], &connected)
                                                     : g.BuildPackets(argv[3], &connected, NULL, false);
        DWORD videoFcc = MAKEFOURCC('M', 'P', '4', 'S');
        LONGLONG volume = 0;
        for (int i = 5; i < argc; ++i) {
            // The FOURCC must be exactly four characters: "video=MP4S" has length 10, and its last
            // four bytes are copied in the order MAKEFOURCC uses. Another length is ignored and
            // the default stays.
            if (strncmp(argv[i], "volume=", 7) == 0)
                volume = _strtoi64(argv[i] + 7, NULL, 10);
            else if (strncmp(argv[i], "video=", 6) == 0 && strlen(argv[i]) == 10)
                memcpy(&videoFcc, argv[i] + 6, 4);
        }
        if (SUCCEEDED(hr)) {
            // From here on a failure is reported as "profile", including one from setting the
            // volume size.
            stage = "profile";
            hr = asf->ResetProfile();
        }
        // Zeroed so that FreeMediaType below is harmless even when an earlier failure left them
        // unfilled.
        AM_MEDIA_TYPE vt{}, at{};
        if (SUCCEEDED(hr))
            hr = Connection(g, 0, &vt);
        // A failure here does not reach hr: the file is then described without audio.
        const bool haveAudio = connected > 1 && SUCCEEDED(Connection(g, 1, &at));
        if (SUCCEEDED(hr)) {
            const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(vt.pbFormat);
            WmfVideoStreamConfig v{};
            v.size = sizeof v;
            // Only mode 3 uses kind 0 and the FOURCC from the command line; every other mode gets
            // kind 1 and MJPG.
            v.kind = mode == 3 ? 0 : 1;
            // FOURCC subtypes differ only in Data1, so YUY2 supplies the common tail and the next
            // line replaces the code.
            v.subtype = MEDIASUBTYPE_YUY2;
            v.subtype.Data1 = mode == 3 ? videoFcc : MAKEFOURCC('M', 'J', 'P', 'G');
            CopyName(v.name, L"Video");
            CopyName(v.description, L"Video stream");
            v.bitrate = 4000000;
            // AvgTimePerFrame is in units of 100 ns: 400000 gives 25.0 frames per second. Zero or
            // a negative value gives 0.0 instead of a division.
            v.frameRate = vih->AvgTimePerFrame > 0 ? 10000000.0 / double(vih->AvgTimePerFrame) : 0.0;
            v.width = DWORD(vih->bmiHeader.biWidth);
            // A negative biHeight marks a top-down picture, so -480 is passed on as 480.
            v.height = DWORD(labs(vih->bmiHeader.biHeight));
            v.keyFrameSpacing = 25;
            hr = asf->SetVideoStreamConfig(&v);
        }
        if (SUCCEEDED(hr) && haveAudio) {
            WmfAudioStreamConfig a{};
            a.size = sizeof a;
            const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(at.pbFormat);
            a.kind = mode == 4 || wf->wFormatTag == WAVE_FORMAT_PCM ? 1 : 0;
            a.formatTag = wf->wFormatTag;
            CopyName(a.name, L"Audio");
            CopyName(a.description, L"Audio stream");
            a.formatSize = at.cbFormat;
            // Points into the format block of at, which therefore may be freed only after
            // SetAudioStreamConfig has returned.
            a.format = const_cast<WAVEFORMATEX*>(wf);
            hr = asf->SetAudioStreamConfig(&a);
        }
        FreeMediaType(vt);
        FreeMediaType(at);
        Ptr<IDSAviWriterEx> ex;
        // A volume of 0, given or by default, leaves the writer's own limit untouched.
        if (SUCCEEDED(hr) && SUCCEEDED(hr = g.writer.As(IID_IDSAviWriterEx, ex)) && volume)
            hr = ex->SetMaxVolumeSize(volume);
        if (FAILED(hr)) {
            printf("result error=0x%08lX stage=%s\n", hr, stage);
            return 1;
        }
        LARGE_INTEGER f, t0, t1;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t0);
        hr = g.control->Run();
        const char* w = getenv("AVIWRITER_WAIT_MS");
        long ev = SUCCEEDED(hr) ? g.WaitFor(EC_COMPLETE, w ? DWORD(strtoul(w, NULL, 10)) : 120000) : 0;
        QueryPerformanceCounter(&t1);
        // These stay 0 if the writer lacks the interface that reports them.
        LONGLONG frames = 0, bytes = 0;
        Ptr<IDSAviWriterExPassThru> pt;
        Ptr<IDSAviWriterExPassThru_2> pt2;
        g.writer.As(IID_IDSAviWriterExPassThru, pt);
        g.writer.As(IID_IDSAviWriterExPassThru_2, pt2);
        if (pt)
            pt->GetBytesWritten(&bytes);
        if (pt2)
            pt2->GetFramesWritten(&frames, 0);
        g.control->Stop();
        rc = SUCCEEDED(hr) && ev == EC_COMPLETE ? 0 : 1;
        // Each of these pointers holds a reference to the writer, so all must go before the graph
        // is released, or the writer would outlive it and the flush would come too early.
        ex.Reset();
        pt.Reset();
        pt2.Reset();
        cfg.Reset();
        asf.Reset();
        g.Release();   // the writer closes the file; then it is flushed to the disk, as dd does
        int fd = _open(argv[4], _O_RDWR | _O_BINARY);
        if (fd >= 0) {
            _commit(fd);
            _close(fd);
        }
        LARGE_INTEGER t2;
        QueryPerformanceCounter(&t2);
        // secs covers the run alone; all also includes stopping, closing and flushing. The rate
        // uses decimal megabytes: 50000000 bytes in 2 s print as 25.0 MB/s.
        const double secs = double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
        const double all = double(t2.QuadPart - t0.QuadPart) / double(f.QuadPart);
        printf("result run=0x%08lX event=%ld pins=%d frames=%lld bytes=%lld seconds=%.3f\n", hr, ev, connected, frames,
               bytes, secs);
        printf("bench bytes=%lld seconds=%.3f rate=%.1f MB/s (run, close, flush)\n", bytes, all, double(bytes) / all / 1e6);
    }
    CoUninitialize();
    return rc;
}
