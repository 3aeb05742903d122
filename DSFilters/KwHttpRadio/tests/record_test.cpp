// Station record, control interface layout and the notification rules.
#include "KwHttpRadio2.h"
#include "StubInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Pins down, without a stream, the bytes and call results that users of the radio filter's control
// interface depend on. The record tests look at a fresh station record, the state copy and the
// cutting of texts. The interface test calls a probe object through its raw vtable, so a moved
// method shows up as a wrong slot number. The notify tests route Notify into a logging callback
// and a message window: SetCallback names the receivers, and OpenNotifications must come before a
// code can go out.
TEST(KwHttpRadioRecord, ConstructionValues)
{
    StubInfo info;
    const HttpRadioStationInfo& r = info.Info();
    const char* texts[] = {r.szStationName, r.szGenre, r.szUrl, r.szContentType, r.szBitrate, r.szNotice1,
                           r.szNotice2, r.szStreamTitle, r.szReserved};
    // An empty text is judged by its first byte alone; what follows the terminator is not looked
    // at here.
    for (const char* t : texts)
        EXPECT_EQ(t[0], '\0');
    for (const auto& tag : r.szTags)
        EXPECT_EQ(tag[0], '\0');
    EXPECT_EQ(r.nSampleRate, -1);
    EXPECT_EQ(r.nReserved1, -1);
    EXPECT_EQ(r.nReserved2, -1);
    // -1 stands for "no code sent yet"; the Rules test relies on it to tell a suppressed
    // notification from a sent one.
    EXPECT_EQ(r.nNotifyCode, -1);
    EXPECT_EQ(r.nReserved3, 0);
    EXPECT_EQ(r.szLanguage[0], '\0');
    EXPECT_EQ(r.nTagsState, 0);
    // 77588..77848 and 77848..77869 are zero; the session GUID is a fresh one.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    // ASSERT rather than EXPECT, so the first non-zero byte ends the test instead of reporting a
    // failure for each offset.
    for (size_t i = 77588; i < sizeof(r); ++i)
        ASSERT_EQ(bytes[i], 0) << "offset " << i;
    EXPECT_NE(r.guidSession, GUID_NULL);
    StubInfo other;
    EXPECT_NE(other.Info().guidSession, r.guidSession);

    GUID g{};
    EXPECT_EQ(info.GetSessionGuid(&g), S_OK);
    EXPECT_EQ(g, r.guidSession);
    EXPECT_EQ(info.GetSessionGuid(nullptr), E_POINTER);
}

TEST(KwHttpRadioRecord, GetStateCopiesAllButByteFour)
{
    StubInfo info;
    for (int i = 0; i < 8; ++i)
        info.Info().state[i] = uint8_t(0x10 + i);
    HttpRadioState s;
    // The fill value lies outside 0x10..0x17, the values put into the source, so a byte that
    // GetState leaves alone can be told from a copied one.
    std::memset(&s, 0xEE, sizeof(s));
    EXPECT_EQ(info.GetState(&s), S_OK);
    // Byte 3 must arrive as 0x13 and byte 5 as 0x15, while byte 4 keeps the caller's 0xEE instead
    // of becoming 0x14.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.state[i], i == 4 ? 0xEE : 0x10 + i) << "byte " << i;
    EXPECT_EQ(info.GetState(nullptr), E_POINTER);
}

TEST(KwHttpRadioRecord, TextCutToAreaLessOne)
{
    char area[8];
    // Eight bytes hold seven characters and the terminator, so "789" is dropped.
    CHttpInfo::CopyText(area, sizeof(area), "0123456789");
    EXPECT_STREQ(area, "0123456");
    // The area still holds "0123456" from the call before, so an empty result shows that a null
    // source really writes a terminator.
    CHttpInfo::CopyText(area, sizeof(area), nullptr);
    EXPECT_STREQ(area, "");
}

// Each method of the interface records its slot; calling through the raw vtable checks
// that the slot order is the published one.
class SlotProbe final : public IKWHttpRadio2
{
public:
    // Index of the last method entered. Slots count from 0 with the three IUnknown methods, so the
    // interface's own begin at 3. An override takes the slot of its base declaration, so the order
    // of the lines below does not matter, only their numbers.
    int hit = -1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { hit = 0; return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { hit = 1; return 1; }
    ULONG STDMETHODCALLTYPE Release() override { hit = 2; return 1; }
    HRESULT STDMETHODCALLTYPE GetState(HttpRadioState*) override { hit = 3; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetCallback(HttpRadioInfoBlock*, HWND, void*, HttpRadioNotifyCallback) override { hit = 4; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetEvents(HANDLE, HANDLE) override { hit = 5; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSessionGuid(GUID*) override { hit = 6; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetDefFileName(const char*) override { hit = 7; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTimeStampFormat(const char*) override { hit = 8; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTrackSplitting(LONG, LONG) override { hit = 9; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetRecording(BOOL, BOOL) override { hit = 10; return S_OK; }
    HRESULT STDMETHODCALLTYPE AddFilterListEntry(LONG, const char*, LONG) override { hit = 11; return S_OK; }
    HRESULT STDMETHODCALLTYPE ClearFilterList(LONG) override { hit = 12; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPathForSaving(const char*, const char*) override { hit = 13; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSecondFolder(const char*, BOOL) override { hit = 14; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStreamTitlePattern(const char*) override { hit = 15; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPreceedingSucceedingTime(LONG, LONG) override { hit = 16; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetUrl(const char*) override { hit = 17; return S_OK; }
    HRESULT STDMETHODCALLTYPE Start() override { hit = 18; return S_OK; }
    HRESULT STDMETHODCALLTYPE Stop() override { hit = 19; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSaveTempCopies(BOOL) override { hit = 20; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTimeout(DWORD) override { hit = 21; return S_OK; }
    HRESULT STDMETHODCALLTYPE AddIgnoreListEntry(const char*, LONG) override { hit = 22; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetForcedSaverType(LONG) override { hit = 23; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetExpectedBitrate(LONG) override { hit = 24; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetAllowedFormats(DWORD) override { hit = 25; return S_OK; }
};

TEST(KwHttpRadioInterface, SlotOrderAndIdentity)
{
    SlotProbe probe;
    IKWHttpRadio2* itf = &probe;
    // The object begins with its vtable pointer; reading it directly bypasses the compiler's own
    // name-to-slot mapping, which would follow a reordered interface and hide the change.
    void** vtable = *reinterpret_cast<void***>(itf);
    // Slots 3 to 25 take at most four pointer-sized arguments; pass zeros.
    using Fn = HRESULT(STDMETHODCALLTYPE*)(void*, void*, void*, void*, void*);
    for (int slot = 3; slot <= 25; ++slot)
    {
        // Cleared before each call, so a slot that records nothing cannot pass on the number left
        // by the previous one.
        probe.hit = -1;
        reinterpret_cast<Fn>(vtable[slot])(itf, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(probe.hit, slot);
    }
    // Written out as a literal, so the IID constant and the uuid attached to the type are each
    // compared with an independent value, not just with each other.
    const IID expected = {0xB585BCE0, 0xF547, 0x4BD6, {0xB3, 0xE6, 0xB9, 0x3C, 0xF1, 0x87, 0x9B, 0xD9}};
    EXPECT_EQ(IID_IKWHttpRadio2, expected);
    EXPECT_EQ(__uuidof(IKWHttpRadio2), expected);
    EXPECT_EQ(WM_HTTPRADIO_NOTIFY, 1225u);
}

struct CallbackLog
{
    std::vector<int> codes;
    LONG answer = 0;
    std::vector<uint8_t> seen;   // the record as the callback saw it
};

// Takes a full copy because the record can change after the call returns. The code is read from
// the record itself, so Notify has to store it there before calling back.
LONG STDMETHODCALLTYPE LogCallback(const HttpRadioStationInfo* info, void* user)
{
    auto* log = static_cast<CallbackLog*>(user);
    log->codes.push_back(info->nNotifyCode);
    log->seen.assign(reinterpret_cast<const uint8_t*>(info), reinterpret_cast<const uint8_t*>(info) + sizeof(*info));
    return log->answer;
}

TEST(KwHttpRadioNotify, Rules)
{
    // A result of 1 means "not sent". The callback answers in the table avoid 1, since such an
    // answer could not be told from a suppressed notification.
    struct Row
    {
        const char* what;
        bool open;
        uint8_t running, stopping;
        int code;
        LONG answer;
        bool sent;
        LONG result;
    };
    const Row rows[] = {
        {"closed: nothing is sent", false, 1, 0, HTTPRADIO_FILTER_RUN, 0, false, 1},
        {"closed: an error is not sent either", false, 0, 0, WM_DSLIB_ERROR_CONNECT, 0, false, 1},
        {"open: sent, callback result", true, 0, 0, HTTPRADIO_CONNECTING, 0, true, 0},
        {"open: negative answer passed back", true, 1, 0, HTTPRADIO_STARTED, -1, true, -1},
        {"title before the stream runs", true, 0, 0, HTTPRADIO_TITLE_CHANGED, 0, false, 1},
        {"title while running", true, 1, 0, HTTPRADIO_TITLE_CHANGED, 5, true, 5},
        {"title while stopping", true, 1, 1, HTTPRADIO_TITLE_CHANGED, 0, false, 1},
        {"other codes ignore the running state", true, 0, 1, HTTPRADIO_THREAD_ENDED, 0, true, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A fresh object per row starts with notifications closed and the code at -1, so no row
        // inherits state from the one before.
        StubInfo info;
        CallbackLog log;
        log.answer = row.answer;
        ASSERT_EQ(info.SetCallback(nullptr, nullptr, &log, LogCallback), S_OK);
        if (row.open)
            info.OpenNotifications();
        info.Info().state[HTTPRADIO_STATE_RUNNING] = row.running;
        info.Info().state[HTTPRADIO_STATE_STOPPING] = row.stopping;
        EXPECT_EQ(info.Notify(row.code), row.result);
        EXPECT_EQ(log.codes.size(), row.sent ? 1u : 0u);
        EXPECT_EQ(info.Info().nNotifyCode, row.sent ? row.code : -1);
    }

    // Without a callback a sent notification yields 0; after closing, 1 again.
    StubInfo info;
    info.OpenNotifications();
    EXPECT_EQ(info.Notify(HTTPRADIO_RECORD_ON), 0);
    info.CloseNotifications();
    EXPECT_EQ(info.Notify(HTTPRADIO_RECORD_OFF), 1);
    // The suppressed code is not stored either: the record keeps the last one that was sent.
    EXPECT_EQ(info.Info().nNotifyCode, HTTPRADIO_RECORD_ON);

    // All-null unregisters.
    CallbackLog log;
    info.SetCallback(nullptr, nullptr, &log, LogCallback);
    info.SetCallback(nullptr, nullptr, nullptr, nullptr);
    // Needed because notifications were closed above; without it the log would stay empty even if
    // the callback were still registered.
    info.OpenNotifications();
    info.Notify(HTTPRADIO_CONNECTING);
    EXPECT_TRUE(log.codes.empty());
}

TEST(KwHttpRadioNotify, PostsByteIdenticalCopyToMessageWindow)
{
    HWND wnd = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);

    // The receiver owns this block and its lock: it sets the lock up before registering the block
    // and frees both only after the last notification.
    auto* buffer = new HttpRadioInfoBlock;
    InitializeCriticalSection(&buffer->lock);
    std::memset(&buffer->info, 0, sizeof(buffer->info));

    StubInfo info;
    // A record full of distinct bytes, with texts at their limits.
    auto* bytes = reinterpret_cast<uint8_t*>(&info.Info());
    // The step of 7 runs through all 256 byte values before repeating: 3, 10, 17 and so on, with
    // the first zero at offset 219 (219 * 7 + 3 = 1536). A copy made by string functions, or one
    // shifted by a few bytes, therefore differs.
    for (size_t i = 0; i < sizeof(HttpRadioStationInfo); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    // The pattern also overwrote the state bytes. A title change goes out only while running is
    // set and stopping is clear, so both are put right before Notify.
    info.Info().state[HTTPRADIO_STATE_RUNNING] = 1;
    info.Info().state[HTTPRADIO_STATE_STOPPING] = 0;
    CallbackLog log;
    info.SetCallback(buffer, wnd, &log, LogCallback);
    info.OpenNotifications();

    // Sent from another thread, as the reader thread does.
    HANDLE thread = CreateThread(nullptr, 0, [](void* p) -> DWORD {
        return DWORD(static_cast<StubInfo*>(p)->Notify(HTTPRADIO_TITLE_CHANGED));
    }, &info, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread uses info, log and buffer, which belong to this function; once it has ended they
    // can be read here without a race.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    MSG msg{};
    bool got = false;
    // At most 200 tries of 5 ms, about a second, so a message that never comes fails the test
    // instead of hanging it.
    for (int i = 0; i < 200 && !got; ++i)
    {
        got = PeekMessageA(&msg, wnd, WM_HTTPRADIO_NOTIFY, WM_HTTPRADIO_NOTIFY, PM_REMOVE);
        if (!got)
            Sleep(5);
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(msg.wParam, WPARAM(HTTPRADIO_TITLE_CHANGED));
    // The message carries the address of the registered block, not a copy of the record. ASSERT
    // stops the test before a wrong pointer is dereferenced below.
    ASSERT_EQ(msg.lParam, reinterpret_cast<LPARAM>(buffer));
    auto* posted = reinterpret_cast<HttpRadioInfoBlock*>(msg.lParam);
    EnterCriticalSection(&posted->lock);
    EXPECT_EQ(std::memcmp(&posted->info, &info.Info(), sizeof(HttpRadioStationInfo)), 0);
    LeaveCriticalSection(&posted->lock);
    EXPECT_EQ(posted->info.nNotifyCode, HTTPRADIO_TITLE_CHANGED);
    // The callback saw the same bytes.
    ASSERT_EQ(log.seen.size(), sizeof(HttpRadioStationInfo));
    EXPECT_EQ(std::memcmp(log.seen.data(), &posted->info, sizeof(HttpRadioStationInfo)), 0);

    // With only a window (no buffer), or only a callback, nothing is posted.
    info.SetCallback(nullptr, wnd, &log, LogCallback);
    info.Notify(HTTPRADIO_RECORD_ON);
    info.SetCallback(buffer, nullptr, &log, LogCallback);
    info.Notify(HTTPRADIO_RECORD_OFF);
    Sleep(20);
    EXPECT_FALSE(PeekMessageA(&msg, wnd, WM_HTTPRADIO_NOTIFY, WM_HTTPRADIO_NOTIFY, PM_REMOVE));
    // One title change plus the two record codes: a missing buffer or window stops the posting but
    // not the callback.
    EXPECT_EQ(log.codes.size(), 3u);

    DestroyWindow(wnd);
    DeleteCriticalSection(&buffer->lock);
    delete buffer;
}

} // namespace
