// The disc job (see BurnTask.h).
#include "BurnTask.h"

#include <memory>
#include <vector>

#include "BurnResource.h"
#include "KWFApp.h"
#include "KWFAppUtil.h"
#include "KWFTrace.h"

namespace {

constexpr HRESULT kCancelled = SCHED_S_TASK_TERMINATED;

CString Trimmed(CString text)
{
    text.Trim();
    return text;
}

// The source paths of the tree's top-level items, in tree order.
std::vector<CString> TopLevelSources(Optavo::FileTree& tree)
{
    std::vector<CString> sources;
    const DWORD root = tree.GetRootItem().item;
    if (root == 0)
        return sources;
    for (DWORD item = tree.GetFirstChild(root).item; item != 0; item = tree.GetNextChild(root, item).item) {
        CString source, target, third;
        tree.GetItemNames(item, source, target, third);
        sources.push_back(source);
    }
    return sources;
}

} // namespace

TaskBurnCreatedTree::TaskBurnCreatedTree()
    : applicationName("Sonvix2"), m_tree(nullptr, nullptr, -1)
{
}

TaskBurnCreatedTree::~TaskBurnCreatedTree() = default;

void TaskBurnCreatedTree::Progress(ULONGLONG done, ULONGLONG total)
{
    if (total != 0)
        ReportProgress(static_cast<double>(done) * 100.0 / static_cast<double>(total), 0);
}

void TaskBurnCreatedTree::OnProgress64(ULONGLONG done, ULONGLONG total) { Progress(done, total); }

void TaskBurnCreatedTree::OnWriteProgress64(ULONGLONG done, ULONGLONG total) { Progress(done, total); }

HRESULT TaskBurnCreatedTree::ErrorText(const CString& error)
{
    if (error.IsEmpty())
        return S_OK;
    TraceMessage(g_Trace, KWF_TRACE_ERRORS, "Optavo Error: '%s'\n", error.GetString());
    return E_FAIL;
}

HRESULT TaskBurnCreatedTree::ErrorOrCancel(Optavo::BurnerGrabber& drive)
{
    if (FAILED(ErrorText(drive.GetLastErrorText())))
        return E_FAIL;
    return IsCancelled() ? kCancelled : S_OK;
}

HRESULT TaskBurnCreatedTree::StepCheck(Optavo::BurnerGrabber& drive, bool ok)
{
    if (!ok)
        ReportMessage(drive.GetLastErrorText(), 2);
    return ErrorOrCancel(drive);
}

#define STEP(call)                                     \
    do {                                               \
        const HRESULT step_ = StepCheck(*drive.Get(), call); \
        if (step_ != S_OK)                             \
            return step_;                              \
    } while (0)

HRESULT TaskBurnCreatedTree::Run()
{
    // 1. The writer, with this task's events and cancel record.
    Optavo::BurnerGrabberRef drive;
    CString description;
    if (!imageTarget) {
        if (!Optavo::g_Devices.GetBurnerGrabber(targetDevice, drive, this, &m_Operation) || !drive) {
            ReportMessageId(IDS_JOB_NOT_READY, 3);
            return kCancelled;
        }
        CString vendor, product, revision;
        drive->Inquiry(vendor, product, revision, nullptr);
        for (const CString& part : {Trimmed(vendor), Trimmed(product), Trimmed(revision)}) {
            if (part.IsEmpty())
                continue;
            if (!description.IsEmpty())
                description += ' ';
            description += part;
        }
        CString medium;
        medium.Format(" (%d-%s)", static_cast<int>(drive->GetMediumType()), GetModuleVersionString(true).GetString());
        ReportMessage(description + medium, 1);
    }

    // 2. The tree the creator prepared, now on this task's events and cancel record.
    Optavo::FileTree tree(this, &m_Operation, -1);
    tree.AttachHandle(m_tree.DetachHandle());
    if (m_pManager)
        tree.AttachReporter(m_pManager);  // the image writer's messages and progress
    if (tree.GetHandle() && tree.GetDirectoryDepth() > 8)
        ReportMessageId(IDS_JOB_TOO_DEEP, 2);

    // 3. An image file: the tree writes it and reports its own progress and errors.
    if (imageTarget) {
        CString text;
        text.Format(LoadText(IDS_JOB_WRITE_IMAGE), imagePath.GetString());
        ReportMessage(text, 1);
        return tree.WriteIsoImage(imagePath, 0, applicationName, discName) == S_OK ? S_OK : kCancelled;
    }

    // 4. A disc in the drive.
    ReportMessageId(IDS_JOB_CHECK_READY, 1);
    while (!drive->TestUnitReady()) {
        if (IsCancelled())
            return kCancelled;
        if (MessageBox(LoadText(IDS_JOB_INSERT_DISC) + " " + description, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
            return kCancelled;
    }

    // 5. Erasing: asked for by the job, or offered for a written rewritable disc.
    bool eraseChosen = false;
    if (!eraseWithoutAsking && drive->EnsureBlankDisc(true, false, &eraseChosen, quickErase, false) == kCancelled)
        return kCancelled;
    HRESULT erased = S_OK;
    CString eraseError;
    if (eraseChosen || eraseWithoutAsking) {
        CString text;
        text.Format(LoadText(IDS_JOB_ERASING), LoadText(quickErase ? IDS_JOB_QUICK : IDS_JOB_FULL).GetString());
        ReportMessage(text, 1);
        erased = drive->EnsureBlankDisc(false, true, nullptr, quickErase, eraseOnly);
        eraseError = drive->GetLastErrorText();
    }

    // 6. An erase job ends here. A failed erase stays a failure after a good eject.
    if (eraseOnly) {
        if (ejectAfter) {
            ReportMessageId(IDS_JOB_EJECTING, 1);
            if (!drive->Eject())
                ReportMessage(drive->GetLastErrorText(), 2);
        }
        if (!eraseError.IsEmpty())
            ReportMessage(eraseError, 3);
        if (FAILED(ErrorText(eraseError.IsEmpty() ? drive->GetLastErrorText() : eraseError)) || FAILED(erased))
            return E_FAIL;
        return IsCancelled() || erased == kCancelled ? kCancelled : S_OK;
    }

    // 7. The erasing's errors (a prompt the user cancelled ends the job too).
    if (FAILED(erased))
        return E_FAIL;
    STEP(true);
    if (erased == kCancelled)
        return kCancelled;

    // 8. Buffer-underrun protection.
    bool enabled = false, supported = false;
    STEP(drive->GetBufferUnderrunProtection(&enabled, &supported));
    if (supported)
        STEP(drive->SetBufferUnderrunProtection(bufferUnderrunProtection));
    STEP(drive->GetBufferUnderrunProtection(&enabled, &supported));

    // 9. - 10. Speed and protection.
    if (writeSpeed != 0)
        STEP(drive->SetSpeeds(0xFFFF, static_cast<DWORD>(writeSpeed)));
    {
        CString text;
        text.Format(LoadText(IDS_JOB_UNDERRUN), LoadText(enabled ? IDS_JOB_YES : IDS_JOB_NO).GetString(),
                    LoadText(supported ? IDS_JOB_YES : IDS_JOB_NO).GetString());
        ReportMessage(text, 1);
    }

    // 11. A data disc's layout (the write calls lay it out themselves when this fails).
    if (!audioCd && tree.GetHandle())
        tree.BuildImageLayout(0, tree.GetDirectoryDepth(), 1, 0, applicationName, discName);

    // 12. - 13. Power calibration.
    const bool calibrated = drive->OptimumPowerCalibration();
    if (HRESULT hr = ErrorOrCancel(*drive.Get()); hr != S_OK)
        return hr;
    ReportMessageId(calibrated ? IDS_JOB_OPC_OK : IDS_JOB_OPC_FAILED, calibrated ? 1 : 2);
    ReportMessageId(simulate ? IDS_JOB_SIMULATING : IDS_JOB_WRITING, 1);

    // 14. What the drive can do with the disc.
    bool tao = false, sao = true, daoPQ = true, daoRaw = true;
    STEP(drive->GetWriteModes(&tao, &sao, &daoPQ, &daoRaw));
    const DWORD mediumType = drive->GetMediumType();
    if (HRESULT hr = ErrorOrCancel(*drive.Get()); hr != S_OK)
        return hr;

    // 15. Writing.
    bool trackAtOnce = false;
    const HRESULT written = audioCd ? WriteAudio(*drive.Get(), tree, mediumType, sao, daoPQ, daoRaw, &trackAtOnce)
                                    : WriteData(*drive.Get(), tree, mediumType, daoPQ, daoRaw, &trackAtOnce);
    if (written != S_OK)
        return written;

    // 16. Track at once leaves the session open.
    if (trackAtOnce) {
        if (simulate) {
            ReportMessageId(IDS_JOB_SKIP_CLOSE, 1);
        } else {
            ReportMessageId(IDS_JOB_CLOSING, 1);
            drive->CloseSession();
            if (HRESULT hr = ErrorOrCancel(*drive.Get()); hr != S_OK)
                return hr;
        }
    }

    // 17. Eject.
    if (ejectAfter) {
        ReportMessageId(IDS_JOB_EJECTING, 1);
        if (!drive->Eject())
            ReportMessage(drive->GetLastErrorText(), 2);
        if (HRESULT hr = ErrorOrCancel(*drive.Get()); hr != S_OK)
            return hr;
    }
    return S_OK;
}

HRESULT TaskBurnCreatedTree::WriteAudio(Optavo::BurnerGrabber& drive, Optavo::FileTree& tree, DWORD mediumType,
                                        bool sao, bool daoPQ, bool daoRaw, bool* trackAtOnce)
{
    if (mediumType > 3) {
        ReportMessageId(IDS_JOB_WRONG_DISC, 3);
        return kCancelled;
    }
    // A write call that fails ends the job as cancelled, with the drive's error text.
    auto written = [&](bool ok) -> HRESULT {
        if (!ok) {
            ReportMessage(drive.GetLastErrorText(), 3);
            return kCancelled;
        }
        return ErrorOrCancel(drive);
    };
    const std::vector<CString> sources = TopLevelSources(tree);
    if (pregapSeconds == 0 && trackCount != 1 && (daoRaw || daoPQ)) {
        auto list = std::make_unique<Optavo::CueFileList>();
        for (const CString& source : sources) {
            if (list->AddFile(source, false, false) < 0) {
                // The list is full: never burn a disc with tracks left out.
                ReportMessageId(IDS_BURN_TOO_MUCH, 3);
                return E_FAIL;
            }
        }
        ReportMessage(LoadText(IDS_JOB_DAO) + (daoRaw ? " (RawPW)" : " (PQ)"), 1);
        return written(daoRaw ? drive.BurnCueDiscAtOnceRawPW(list.get(), 0, 0, 0, 0, 1, 5)
                              : drive.BurnCueDiscAtOncePQ(list.get(), 0, 0, 0, 0, 1, 5));
    }
    if (sao) {
        if (sources.size() > OPTAVO_MAX_TRACKS) {
            ReportMessageId(IDS_BURN_TOO_MUCH, 3);
            return E_FAIL;
        }
        ReportMessageId(IDS_JOB_SAO, 1);
        auto list = std::make_unique<AudioTrackList>();
        memset(list.get(), 0, sizeof(AudioTrackList));
        list->count = static_cast<DWORD>(sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            AudioTrackEntry& entry = list->tracks[i];
            entry.flags[0] = 1;
            entry.pregapFrames = i == 0 ? 0 : static_cast<DWORD>(pregapSeconds) * 75;
            lstrcpynA(entry.path, sources[i], sizeof entry.path);
        }
        if (sources.size() == 1) {
            list->session.reserved0 = 2;
        } else {
            list->session.flags[2] = 0;
            list->session.reserved0 = 0;
        }
        return written(drive.WriteTrackListSessionAtOnce(list.get(), 0, 0, 0, 1, 5));
    }
    ReportMessageId(IDS_JOB_TAO, 1);
    *trackAtOnce = true;
    for (const CString& source : sources) {
        const HRESULT hr = written(drive.BurnImageFile(source, 0, 0, 0, 1, 5));
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

HRESULT TaskBurnCreatedTree::WriteData(Optavo::BurnerGrabber& drive, Optavo::FileTree& tree, DWORD mediumType,
                                       bool daoPQ, bool daoRaw, bool* trackAtOnce)
{
    bool ok;
    if (mediumType <= 3 && daoRaw) {
        ReportMessage(LoadText(IDS_JOB_DAO) + " (RawPW)", 1);
        ok = drive.WriteTreeDiscAtOnceRawPW(&tree, 1, simulate, 0, 1, 5);
    } else if (mediumType <= 3 && daoPQ) {
        ReportMessage(LoadText(IDS_JOB_DAO) + " (PQ)", 1);
        ok = drive.WriteTreeDiscAtOncePQ(&tree, 1, simulate, 0, 1, 5);
    } else {
        ReportMessageId(IDS_JOB_TAO, 1);
        *trackAtOnce = true;
        ok = drive.WriteTreeTrackAtOnce(&tree, 1, simulate, 0, 1, 5);
    }
    if (!ok) {
        ReportMessage(drive.GetLastErrorText(), 3);
        return kCancelled;
    }
    return ErrorOrCancel(drive);
}
