// Takes label documents found by the layout fuzzer through the real load: every object's
// own reader, the rich text load into its window, drawing on screen and for the printer, and
// saving. Each file either loads into a document that draws and saves as a file the layout
// reader accepts again and that loads once more, or is refused with a load failure message;
// no window is left behind. A file that takes longer than a minute (a few hundred
// milliseconds is usual) is a finding: its name is told and the replay ends at once. The
// folders come from SV_PKD_REPLAY (separated by ';'; run by replay_pkd.sh after fuzz_pkd).
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <thread>

#include "plakdor_doc_util.h"

#include "PkdLayout.h"

using namespace plakdor_test;

namespace {

std::vector<std::string> Folders()
{
    std::vector<std::string> out;
    char list[8192] = "";
    if (!GetEnvironmentVariableA("SV_PKD_REPLAY", list, sizeof list))
        return out;
    std::string rest = list;
    while (!rest.empty()) {
        const size_t semi = rest.find(';');
        out.push_back(rest.substr(0, semi));
        rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
    }
    return out;
}

std::vector<BYTE> Save(CPlakdorDoc& doc)
{
    return StoreBytes([&](CArchive& ar) { doc.Serialize(ar); });
}

// Ends the process, naming the file, when one file is not done within the limit: a file
// that hangs the load must not hold the test run until its time-out.
class FileGuard {
public:
    explicit FileGuard(DWORD limitMs)
        : m_limitMs(limitMs), m_next(CreateEventA(nullptr, FALSE, FALSE, nullptr)), m_thread([this] { Watch(); })
    {
    }
    ~FileGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        SetEvent(m_next);
        m_thread.join();
        CloseHandle(m_next);
    }
    // A new file begins (an empty name: none).
    void Begin(const std::string& path)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_path = path;
        }
        SetEvent(m_next);
    }

private:
    void Watch()
    {
        for (;;) {
            const DWORD r = WaitForSingleObject(m_next, m_limitMs);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            if (r == WAIT_TIMEOUT && !m_path.empty()) {
                std::printf("replay: %s was not done within %lu s: a finding\n", m_path.c_str(),
                            static_cast<unsigned long>(m_limitMs / 1000));
                std::fflush(stdout);
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }
    }

    const DWORD m_limitMs;
    HANDLE m_next;
    std::mutex m_mutex;
    std::string m_path;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace

TEST(PkdReplay, EveryFileLoadsWholeOrGivesTheFormatMessage)
{
    const std::vector<std::string> folders = Folders();
    if (folders.empty())
        GTEST_SKIP() << "SV_PKD_REPLAY names no folder (replay_pkd.sh sets it)";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string again = std::string(temp) + "plakdor_pkd_replay.pkd";
    DocWindow w;
    ASSERT_TRUE(w.view && w.view->m_hWnd) << "no window for the label view (no display?)";
    const int windows = CountThreadWindows();
    int loaded = 0, refused = 0;
    FileGuard guard(60000);
    for (const std::string& folder : folders) {
        for (const std::string& name : ListFiles(folder, "*")) {
            const std::string path = folder + "\\" + name;
            if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            SCOPED_TRACE(path);
            guard.Begin(path);
            Messages().clear();
            if (!w.doc->OnOpenDocument(path.c_str())) {
                // One of the two load failure messages, after those of pictures read before.
                ++refused;
                std::string all;
                for (const std::string& m : Messages())
                    all += "[" + m + "]";
                const std::vector<std::string>& m = Messages();
                ASSERT_FALSE(m.empty());
                EXPECT_TRUE(m.back() == "Unexpected file format." || m.back() == "Failed to open document.") << all;
                for (size_t i = 0; i + 1 < m.size(); ++i)
                    EXPECT_TRUE(m[i] == "Error, Bitmap not loadable" || m[i].rfind("The picture could not be loaded:", 0) == 0)
                        << all;
            } else {
                ++loaded;
                Canvas canvas(400, 300);
                canvas.Scale4();
                for (int i = 0; i < 4; ++i) {
                    w.doc->Part(i)->Draw(CDC::FromHandle(canvas.dc));
                    w.doc->Part(i)->SetPrinting(1);
                    w.doc->Part(i)->Draw(CDC::FromHandle(canvas.dc));
                    w.doc->Part(i)->SetPrinting(0);
                }
                const std::vector<BYTE> saved = Save(*w.doc);
                PkdLayout layout;
                ASSERT_TRUE(ScanPkd(saved.data(), saved.size(), layout));
                WriteFileBytes(again, saved);
                ASSERT_TRUE(w.doc->OnOpenDocument(again.c_str())) << (Messages().empty() ? "" : Messages()[0]);
            }
            w.doc->OnNewDocument();
            PumpMessages();
            ASSERT_EQ(CountThreadWindows(), windows);
        }
    }
    guard.Begin("");
    DeleteFileA(again.c_str());
    std::printf("replay: %d files loaded, %d refused\n", loaded, refused);
    EXPECT_GT(loaded + refused, 0);
}
