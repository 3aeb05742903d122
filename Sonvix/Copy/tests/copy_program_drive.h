// The copy page of the real Sonvix2.exe driven by real input, for the program test and the
// copy benchmark: drives chosen in the page's choosers, the image path typed, Start clicked,
// the engine's dialog followed through its log (SV_COPY_ENGINE_LOG) and closed.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CopyResource.h"
#include "burn_program_drive.h"

namespace copytest {

using namespace burntest;

inline constexpr int kCopyTask = 3;
inline const char kHeader[] = "CD Kopieren";

inline std::string EngineLog() { return ReadFileText(Env("SV_COPY_ENGINE_LOG")); }

inline size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

inline const char kWritten[] = "RecordingProcedure\r\nToggleCancelClose\r\nGetFailedCount = 0\r\n";

inline void ChooseDrive(int id, const std::string& product)
{
    HWND combo = Ctl(id);
    ASSERT_NE(combo, nullptr);
    const std::vector<std::string> items = ComboItems(combo);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].find(product) != std::string::npos) {
            ChooseComboEntry(combo, static_cast<int>(i));
            return;
        }
    FAIL() << "no drive " << product;
}

inline void TypeImage(const std::string& path)
{
    HWND edit = Ctl(IDC_COPY_IMAGE);
    ASSERT_TRUE(edit && IsWindowEnabled(edit));
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(ClickMiddle(edit));
        WaitFocus(edit, 5000);
        uid::Key(VK_HOME);
        uid::Key(VK_END, {VK_SHIFT});
        uid::Type(path);
        if (uid::WaitUntil([&] { return Text(edit) == path; }, 5000))
            return;
    }
    FAIL() << "the image path was not typed: " << Text(edit);
}

inline HWND EngineDialog(DWORD ms = kWaitGuardMs)
{
    return WaitTopLevel(g_app->pid, [](HWND w) { return uid::ClassName(w) == "SonvixCopyEngineDialog"; }, ms);
}

inline constexpr int kEngineStatus = 101;  // the engine dialog's line saying what it does

// The engine dialog's button, clicked once it shows the text.
inline void ClickEngineButton(HWND dialog, const char* text)
{
    HWND button = GetDlgItem(dialog, IDCANCEL);
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(button) == text; }, kWaitGuardMs)) << Text(button);
    uid::Activate(dialog);
    ASSERT_TRUE(ClickMiddle(button));
}

// Cancels the engine's procedure once its dialog says it began, then closes the dialog when
// the procedure has ended as failed.
inline void CancelInEngineDialog(const char* doing)
{
    HWND dialog = EngineDialog();
    ASSERT_NE(dialog, nullptr);
    const size_t failed = Count(EngineLog(), "failed: Abgebrochen");
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(GetDlgItem(dialog, kEngineStatus)) == doing; }, kWaitGuardMs))
        << Text(GetDlgItem(dialog, kEngineStatus));
    ClickEngineButton(dialog, "Abbrechen");
    ASSERT_TRUE(uid::WaitUntil([&] { return Count(EngineLog(), "failed: Abgebrochen") > failed; }, kWaitGuardMs))
        << EngineLog();
    ClickEngineButton(dialog, "Schließen");
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindowVisible(dialog); }, kWaitGuardMs));
    uid::Activate(g_app->main);
}

inline void ClickStart()
{
    ASSERT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(g_app->main); }, kWaitGuardMs));
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_COPY_START)));
}

// Waits for the written copy, then closes the engine's dialog with its button (returns once
// the dialog is hidden).
inline void CloseFinishedCopy(size_t writtenBefore, const std::string& shot, DWORD ms)
{
    ASSERT_TRUE(uid::WaitUntil([&] { return Count(EngineLog(), kWritten) > writtenBefore; }, ms)) << EngineLog();
    HWND dialog = EngineDialog();
    ASSERT_NE(dialog, nullptr);
    HWND button = GetDlgItem(dialog, IDCANCEL);
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(button) == "Schließen"; }, kWaitGuardMs)) << Text(button);
    if (!shot.empty())
        uid::CaptureWindow(dialog).SavePng(Shot(shot));
    uid::Activate(dialog);
    ASSERT_TRUE(ClickMiddle(button));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindowVisible(dialog); }, kWaitGuardMs));
}

// The same, then the main window is brought back to the front.
inline void FinishCopy(size_t writtenBefore, const std::string& shot, DWORD ms = kWaitGuardMs)
{
    CloseFinishedCopy(writtenBefore, shot, ms);
    if (!::testing::Test::HasFatalFailure())
        uid::Activate(g_app->main);
}

}  // namespace copytest
