// The disc job (see BurnTask.h).
#include "BurnTask.h"

#include <memory>
#include <vector>

#include "BurnResource.h"
#include "KWFApp.h"
#include "KWFAppUtil.h"
#include "KWFResource.h"
#include "KWFTaskManager.h"
#include "KWFTrace.h"

namespace {

// Runs one disc job: Run moves the prepared file tree out of m_tree and then writes an image file,
// only erases, or takes a disc through erasing, drive set-up, calibration, writing and eject.
// WriteAudio and WriteData pick the write mode from what the drive reports and tell Run through
// trackAtOnce whether a session still has to be closed. Checks between the steps turn the drive's
// error text or a cancel request into the result that ends the job. kCancelled is a success code,
// so FAILED lets it through and it has to be compared by value.
constexpr HRESULT kCancelled = SCHED_S_TASK_TERMINATED;

// Kinds of the log's entries, as the progress dialog's log draws them: an arrow for a step,
// an amber triangle for a warning (the job goes on), a red disc for an error.
constexpr int kInfo = KWF_LOG_START;
constexpr int kWarning = KWF_LOG_FINISHED_WITH_ERRORS;
constexpr int kError = KWF_LOG_FAILED;

// Sense key and additional sense code of a failed command, 0 when the record holds none.
BYTE SenseKey(const CDB_FAILURE_INFORMATION& cdb) { return cdb.bValid && cdb.bSenseLength > 2 ? cdb.Sense[2] & 0x0F : 0; }
BYTE SenseCode(const CDB_FAILURE_INFORMATION& cdb) { return cdb.bValid && cdb.bSenseLength > 12 ? cdb.Sense[12] : 0; }
constexpr BYTE kBlankCommand = 0xA1;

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
    // Each step asks for the sibling after the last item under the same root; item 0 ends the
    // walk, so a root without children gives an empty list.
    for (DWORD item = tree.GetFirstChild(root).item; item != 0; item = tree.GetNextChild(root, item).item) {
        CString source, target, third;
        tree.GetItemNames(item, source, target, third);
        sources.push_back(source);
    }
    return sources;
}

} // namespace

// m_tree starts without events, cancel record or handle. It only carries the creator's tree until
// Run moves the handle to a tree tied to this task.
TaskBurnCreatedTree::TaskBurnCreatedTree()
    : applicationName("Sonvix2"), m_tree(nullptr, nullptr, -1)
{
}

TaskBurnCreatedTree::~TaskBurnCreatedTree() = default;

// The division is done in floating point, so 350 of 1400 reports 25.0 and large byte counts cannot
// overflow when multiplied by 100. A total of 0 reports nothing, which keeps the divisor from
// being zero.
void TaskBurnCreatedTree::Progress(ULONGLONG done, ULONGLONG total)
{
    if (total != 0)
        ReportProgress(static_cast<double>(done) * 100.0 / static_cast<double>(total), 0);
}

void TaskBurnCreatedTree::OnProgress64(ULONGLONG done, ULONGLONG total) { Progress(done, total); }

void TaskBurnCreatedTree::OnWriteProgress64(ULONGLONG done, ULONGLONG total) { Progress(done, total); }

// Judges by the text alone: empty is S_OK, anything else is traced and becomes E_FAIL. Taking a
// string and not the drive lets Run judge an erase error it saved earlier.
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

// A false result without error text adds its warning and, unless the job was cancelled, still
// returns S_OK, so a drive that refuses an optional setting does not stop the job.
HRESULT TaskBurnCreatedTree::StepCheck(Optavo::BurnerGrabber& drive, bool ok)
{
    if (!ok)
        ReportMessage(DriveError(drive), kWarning);
    return ErrorOrCancel(drive);
}

CString TaskBurnCreatedTree::DriveError(const Optavo::BurnerGrabber& drive) const
{
    const CString engine = drive.GetLastErrorText();
    if (engine.IsEmpty())
        return engine;
    TraceMessage(g_Trace, KWF_TRACE_ERRORS, "Optavo Error: '%s'\n", engine.GetString());
    const CDB_FAILURE_INFORMATION& cdb = drive.GetCdbFailure();
    switch (drive.GetErrorNumber()) {
    case OPTAVO_EN_FILE_TOO_BIG:
        return LoadText(IDS_BURN_TOO_MUCH);
    case OPTAVO_EN_SCSI_DEVICE_BUSY:
        return LoadText(IDS_JOB_NOT_READY);
    case OPTAVO_EN_SCSI_CDB_FAILED:
        if (SenseKey(cdb) == 2)  // not ready, no medium among it
            return LoadText(IDS_JOB_NOT_READY);
        // Key 5 with code 0x30 is an illegal request because of an incompatible medium; on the
        // erase command it means the disc cannot be erased. The same sense from another command
        // falls through to the library's text.
        if (cdb.Cdb[0] == kBlankCommand && SenseKey(cdb) == 5 && SenseCode(cdb) == 0x30) {
            // The framework's disc prompt says the same; its first line is the reason.
            CString text = LoadText(IDS_KWF_DISC_NOT_ERASABLE);
            // Find gives -1 without a line break, so a text of one line is returned whole.
            const int cut = text.Find('\n');
            return cut > 0 ? text.Left(cut) : text;
        }
        break;
    default:
        break;
    }
    return engine;
}

// Cancel is looked at first, so a write the user stopped leaves no error entry in the log. The
// library's user-exception number counts as a cancel even when IsCancelled says no.
HRESULT TaskBurnCreatedTree::WriteFailed(const Optavo::BurnerGrabber& drive)
{
    if (IsCancelled() || drive.GetErrorNumber() == OPTAVO_EN_USER_EXCEPTION)
        return kCancelled;
    ReportMessage(DriveError(drive), kError);
    return E_FAIL;
}

bool TaskBurnCreatedTree::Fits(Optavo::BurnerGrabber& drive, Optavo::FileTree& tree)
{
    OptavoDiscInformation info;
    memset(&info, 0, sizeof info);
    if (!drive.ReadDiscInformation(&info))
        return true;  // the write call judges the room itself
    // Rounds up to whole blocks of 2048 bytes: 4096 bytes give 2 blocks, 4097 give 3. An image of
    // exactly the free size still fits.
    const ULONGLONG blocks = (tree.GetImageSize() + 2047) / 2048;
    if (blocks <= info.freeBlocks)
        return true;
    TraceMessage(g_Trace, KWF_TRACE_ERRORS, "image of %llu blocks, %lu free on the disc\n", blocks,
                 static_cast<unsigned long>(info.freeBlocks));
    ReportMessageId(IDS_BURN_TOO_MUCH, kError);
    return false;
}

// Returns from the function it stands in, so it needs a local named drive there. Any result but
// S_OK ends the job, cancel included. The do-while makes it one statement, which lets it follow an
// if without braces.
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
            ReportMessageId(IDS_JOB_NOT_READY, kError);
            return E_FAIL;
        }
        CString vendor, product, revision;
        drive->Inquiry(vendor, product, revision, nullptr);
        // An empty part is skipped together with its space: "ABC", "" and "1.0" give "ABC 1.0".
        for (const CString& part : {Trimmed(vendor), Trimmed(product), Trimmed(revision)}) {
            if (part.IsEmpty())
                continue;
            if (!description.IsEmpty())
                description += ' ';
            description += part;
        }
        CString medium;
        medium.Format(" (%d-%s)", static_cast<int>(drive->GetMediumType()), GetModuleVersionString(true).GetString());
        ReportMessage(description + medium, kInfo);
    }

    // 2. The tree the creator prepared, now on this task's events and cancel record.
    Optavo::FileTree tree(this, &m_Operation, -1);
    // Detached from m_tree as it is attached here, so only one object holds the handle; the local
    // tree keeps it until Run returns.
    tree.AttachHandle(m_tree.DetachHandle());
    if (m_pManager)
        tree.AttachReporter(m_pManager);  // the image writer's messages and progress
    // ISO 9660 allows eight directory levels. A tree of 9 gets the warning and the job goes on all
    // the same.
    if (tree.GetHandle() && tree.GetDirectoryDepth() > 8)
        ReportMessageId(IDS_JOB_TOO_DEEP, kWarning);

    // 3. An image file: the tree writes it and reports its own progress and errors.
    if (imageTarget) {
        CString text;
        text.Format(LoadText(IDS_JOB_WRITE_IMAGE), imagePath.GetString());
        ReportMessage(text, kInfo);
        // The writer logged why it stopped; a failure stays a failure.
        const HRESULT hr = tree.WriteIsoImage(imagePath, 0, applicationName, discName);
        if (hr == S_OK)
            return S_OK;
        // The cancel request counts as well as the writer's own code. The image branch returns on
        // each path, so the steps below can rely on drive, which stays unset for an image.
        return hr == kCancelled || IsCancelled() ? kCancelled : E_FAIL;
    }

    // 4. A disc in the drive.
    ReportMessageId(IDS_JOB_CHECK_READY, kInfo);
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
        ReportMessage(text, kInfo);
        erased = drive->EnsureBlankDisc(false, true, nullptr, quickErase, eraseOnly);
        // Kept now, so that the verdict in steps 6 and 7 rests on the erasing and not on what a
        // later drive call leaves behind.
        eraseError = drive->GetLastErrorText();
        // The reason right where the erasing failed.
        if (!eraseError.IsEmpty())
            ReportMessage(DriveError(*drive.Get()), kError);
    }

    // 6. An erase job ends here. A failed erase stays a failure after a good eject.
    if (eraseOnly) {
        if (ejectAfter) {
            ReportMessageId(IDS_JOB_EJECTING, kInfo);
            if (!drive->Eject())
                ReportMessage(DriveError(*drive.Get()), kWarning);
        }
        // The saved erase text goes first; the drive's current text, which may come from the
        // eject, counts only when the erasing left none.
        if (FAILED(ErrorText(eraseError.IsEmpty() ? drive->GetLastErrorText() : eraseError)) || FAILED(erased))
            return E_FAIL;
        return IsCancelled() || erased == kCancelled ? kCancelled : S_OK;
    }

    // 7. The erasing's errors (a prompt the user cancelled ends the job too).
    if (FAILED(erased) || FAILED(ErrorText(eraseError)))
        return E_FAIL;
    // No call stands behind this one: true adds no warning, which leaves the check for error text
    // and cancel.
    STEP(true);
    if (erased == kCancelled)
        return kCancelled;

    // 8. Buffer-underrun protection.
    bool enabled = false, supported = false;
    STEP(drive->GetBufferUnderrunProtection(&enabled, &supported));
    if (supported)
        STEP(drive->SetBufferUnderrunProtection(bufferUnderrunProtection));
    // Read again after the setting, so the log line below shows the state the drive reports now
    // and not the one before the change.
    STEP(drive->GetBufferUnderrunProtection(&enabled, &supported));

    // 9. - 10. Speed and protection.
    if (writeSpeed != 0)
        STEP(drive->SetSpeeds(0xFFFF, static_cast<DWORD>(writeSpeed)));
    {
        CString text;
        text.Format(LoadText(IDS_JOB_UNDERRUN), LoadText(enabled ? IDS_JOB_YES : IDS_JOB_NO).GetString(),
                    LoadText(supported ? IDS_JOB_YES : IDS_JOB_NO).GetString());
        ReportMessage(text, kInfo);
    }

    // 11. A data disc's layout (the write calls lay it out themselves when this fails).
    if (!audioCd && tree.GetHandle()) {
        // Must come before Fits, which takes the image size from the tree.
        tree.BuildImageLayout(0, tree.GetDirectoryDepth(), 1, 0, applicationName, discName);
        // Nothing is written when the data cannot fit the disc.
        if (!Fits(*drive.Get(), tree))
            return E_FAIL;
    }

    // 12. - 13. Power calibration.
    const bool calibrated = drive->OptimumPowerCalibration();
    if (HRESULT hr = ErrorOrCancel(*drive.Get()); hr != S_OK)
        return hr;
    ReportMessageId(calibrated ? IDS_JOB_OPC_OK : IDS_JOB_OPC_FAILED, calibrated ? kInfo : kWarning);
    ReportMessageId(simulate ? IDS_JOB_SIMULATING : IDS_JOB_WRITING, kInfo);

    // 14. What the drive can do with the disc.
    bool tao = false, sao = true, daoPQ = true, daoRaw = true;
    STEP(drive->GetWriteModes(&tao, &sao, &daoPQ, &daoRaw));
    const DWORD mediumType = drive->GetMediumType();
    if (HRESULT hr = ErrorOrCancel(*drive.Get()); hr != S_OK)
        return hr;

    // 15. Writing.
    bool trackAtOnce = false;
    // trackAtOnce comes back true only from the track-at-once branches and sends Run to step 16.
    const HRESULT written = audioCd ? WriteAudio(*drive.Get(), tree, mediumType, sao, daoPQ, daoRaw, &trackAtOnce)
                                    : WriteData(*drive.Get(), tree, mediumType, daoPQ, daoRaw, &trackAtOnce);
    if (written != S_OK)
        return written;

    // 16. Track at once leaves the session open.
    if (trackAtOnce) {
        if (simulate) {
            ReportMessageId(IDS_JOB_SKIP_CLOSE, kInfo);
        } else {
            ReportMessageId(IDS_JOB_CLOSING, kInfo);
            drive->CloseSession();
            if (HRESULT hr = ErrorOrCancel(*drive.Get()); hr != S_OK)
                return hr;
        }
    }

    // 17. Eject.
    if (ejectAfter) {
        ReportMessageId(IDS_JOB_EJECTING, kInfo);
        if (!drive->Eject())
            ReportMessage(DriveError(*drive.Get()), kWarning);
        if (HRESULT hr = ErrorOrCancel(*drive.Get()); hr != S_OK)
            return hr;
    }
    return S_OK;
}

// Tries disc at once, then session at once, then track at once. Disc at once is taken only without
// a pause, with a track count other than 1 and a drive that offers it: 12 tracks with a 2-second
// pause go to session at once if sao is set.
HRESULT TaskBurnCreatedTree::WriteAudio(Optavo::BurnerGrabber& drive, Optavo::FileTree& tree, DWORD mediumType,
                                        bool sao, bool daoPQ, bool daoRaw, bool* trackAtOnce)
{
    if (mediumType > 3) {
        ReportMessageId(IDS_JOB_WRONG_DISC, kError);
        return E_FAIL;
    }
    auto written = [&](bool ok) -> HRESULT { return ok ? ErrorOrCancel(drive) : WriteFailed(drive); };
    const std::vector<CString> sources = TopLevelSources(tree);
    if (pregapSeconds == 0 && trackCount != 1 && (daoRaw || daoPQ)) {
        auto list = std::make_unique<Optavo::CueFileList>();
        for (const CString& source : sources) {
            if (list->AddFile(source, false, false) < 0) {
                // The list is full: never burn a disc with tracks left out.
                ReportMessageId(IDS_BURN_TOO_MUCH, kError);
                return E_FAIL;
            }
        }
        ReportMessage(LoadText(IDS_JOB_DAO) + (daoRaw ? " (RawPW)" : " (PQ)"), kInfo);
        return written(daoRaw ? drive.BurnCueDiscAtOnceRawPW(list.get(), 0, 0, 0, 0, 1, 5)
                              : drive.BurnCueDiscAtOncePQ(list.get(), 0, 0, 0, 0, 1, 5));
    }
    if (sao) {
        if (sources.size() > OPTAVO_MAX_TRACKS) {
            ReportMessageId(IDS_BURN_TOO_MUCH, kError);
            return E_FAIL;
        }
        ReportMessageId(IDS_JOB_SAO, kInfo);
        auto list = std::make_unique<AudioTrackList>();
        memset(list.get(), 0, sizeof(AudioTrackList));
        list->count = static_cast<DWORD>(sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            AudioTrackEntry& entry = list->tracks[i];
            entry.flags[0] = 1;
            // A second of CD audio has 75 frames: a pause of 2 gives 150 for each track after the
            // first, which gets 0.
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
    ReportMessageId(IDS_JOB_TAO, kInfo);
    *trackAtOnce = true;
    for (const CString& source : sources) {
        const HRESULT hr = written(drive.BurnImageFile(source, 0, 0, 0, 1, 5));
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

// Raw is preferred to PQ, and both only for medium types up to 3. A higher type goes track at once
// even when daoRaw is true, and Run then has to see to the open session.
HRESULT TaskBurnCreatedTree::WriteData(Optavo::BurnerGrabber& drive, Optavo::FileTree& tree, DWORD mediumType,
                                       bool daoPQ, bool daoRaw, bool* trackAtOnce)
{
    bool ok;
    if (mediumType <= 3 && daoRaw) {
        ReportMessage(LoadText(IDS_JOB_DAO) + " (RawPW)", kInfo);
        ok = drive.WriteTreeDiscAtOnceRawPW(&tree, 1, simulate, 0, 1, 5);
    } else if (mediumType <= 3 && daoPQ) {
        ReportMessage(LoadText(IDS_JOB_DAO) + " (PQ)", kInfo);
        ok = drive.WriteTreeDiscAtOncePQ(&tree, 1, simulate, 0, 1, 5);
    } else {
        ReportMessageId(IDS_JOB_TAO, kInfo);
        *trackAtOnce = true;
        ok = drive.WriteTreeTrackAtOnce(&tree, 1, simulate, 0, 1, 5);
    }
    return ok ? ErrorOrCancel(drive) : WriteFailed(drive);
}
