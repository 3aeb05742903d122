// Base of the encoding jobs: a graph of its own, a source object and a writer object; runs the
// graph to its end on a worker thread and reports progress and completion to its owner by
// callback or posted message.
#pragma once

#include "DSLibBaseFileSource.h"
#include "DSLibBaseObject.h"
#include "DSLibBaseThread.h"
#include "DSLibEncoderRecords.h"
#include "DSLibGraph.h"
#include "DSLibWriters.h"
#include "DSLibLock.h"

// The record still belongs to the encoder or to the caller who supplied it; the callback must not
// free it.
typedef void(CALLBACK* EncoderCompletionCallback)(EncoderResult* result, void* user);
typedef void(CALLBACK* EncoderProgressCallback)(EncoderStatistics* statistics, void* user);

// Encoder states.
enum { DSLIB_ENCODER_IDLE = -1, DSLIB_ENCODER_DONE = 11, DSLIB_ENCODER_RUNNING = 13 };

// A derived class supplies the source and the writer; this class owns them, runs the graph and
// carries the reporting.
class CDSLibBaseEncoder : public CDSLibBaseThread, public CDSLibBaseObject {
public:
    // Null records select the encoder's own. Throws bad_hresult* when the graph cannot be made.
    CDSLibBaseEncoder(LPCSTR name, IUnknown* outer, EncoderStatistics* statistics, EncoderResult* result, int mode);
    // Ends the worker before it deletes the graph and the objects around it.
    ~CDSLibBaseEncoder() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Runs on the worker thread, so whatever it shares with the control methods is used from two
    // threads.
    HRESULT Run() override;
    HRESULT Finish(HRESULT hrRun) override;

    virtual HRESULT SetSourceType(int kind);
    virtual HRESULT SetWriterType(int kind);
    // Refreshes the record in use from the graph and the writer; it takes no lock.
    virtual HRESULT UpdateStatistics();
    virtual HRESULT Reserved14() { return E_NOTIMPL; }
    virtual DSLibLog* GetLog();
    virtual HRESULT GetSourceType(int* kind);
    virtual int GetMode();
    // Launches the worker and returns without waiting for the encoding. Needs a source and a
    // writer.
    virtual HRESULT Start();
    // Waits for the worker once the graph has stopped. S_FALSE means that there was nothing to
    // stop, VFW_E_WRONG_STATE that the encoder is in mode 0.
    virtual HRESULT Stop();
    virtual HRESULT Reserved20() { return E_NOTIMPL; }
    virtual HRESULT SetPosition(REFERENCE_TIME position);
    virtual HRESULT GetPositions(REFERENCE_TIME* current, REFERENCE_TIME* duration);
    virtual HRESULT PreviewRun();
    virtual HRESULT PreviewStop();
    virtual HRESULT PreviewPause();
    virtual HRESULT GetState(int* state);
    virtual HRESULT SetSourceFile(LPCWSTR path, int reserved = 0);
    virtual HRESULT GetSourceFile(void* value, int reserved);
    // The path is copied, so the caller's string may go away afterwards.
    virtual HRESULT SetOutputFile(LPCWSTR path, int mode);
    virtual HRESULT GetOutputFile(void* value, int reserved);
    virtual HRESULT SetCompletionCallback(EncoderCompletionCallback callback, void* user);
    virtual HRESULT SetProgressCallback(EncoderProgressCallback callback, void* user, DWORD interval);
    virtual HRESULT SetProgressWindow(HWND window, UINT message, DWORD interval);
    virtual HRESULT SetCompletionWindow(HWND window, UINT message);
    virtual HRESULT GetSourceTypeInfo(int index, CodecListEntry* entry);
    virtual HRESULT Reserved36(DWORD) { return E_NOTIMPL; }
    virtual HRESULT GetWriterTypeInfo(int index, CodecListEntry* entry);
    virtual HRESULT Reserved38(DWORD) { return E_NOTIMPL; }
    virtual HRESULT GetWriterType(int* kind);
    virtual HRESULT Reserved40(DWORD) { return E_NOTIMPL; }
    virtual HRESULT Reserved41(DWORD) { return E_NOTIMPL; }
    virtual HRESULT Reserved42() { return E_NOTIMPL; }
    virtual HRESULT Reserved43() { return E_NOTIMPL; }

    // What the progress thread reads.
    EncoderStatistics* GetStatisticsInUse() const { return m_pStatistics; }
    // These getters take no lock, so a change of callback or window can be seen between two of
    // them.
    EncoderProgressCallback GetProgressCallback() const { return m_progressCallback; }
    void* GetProgressUser() const { return m_progressUser; }
    HWND GetProgressWindow() const { return m_progressWindow; }
    UINT GetProgressMessage() const { return m_progressMessage; }
    DWORD GetProgressInterval() const { return m_progressInterval; }
    CDSLibGraph* GetGraph() const { return m_pGraph; }
    CDSLibBaseFileSource* GetSource() const { return m_pSource; }

protected:
    using Lock = dslib::Lock;

    CodecList m_sourceKinds;
    CodecList m_writerKinds;
    // Source, writer and preview are deleted by the destructor, before the graph. All three are
    // null at first.
    CDSLibBaseFileSource* m_pSource;
    // -1 until a kind is chosen, as with m_writerKind.
    int m_sourceKind;
    CDSLibBaseWriter* m_pWriter;
    int m_writerKind;
    CDSLibBaseObject* m_pPreview;
    // Guards the settings and the control calls. Run does not take it, which lets Stop hold it
    // while it waits for the worker.
    CRITICAL_SECTION m_encoderLock;
    // Made in the constructor, which throws if that fails, so the methods use it without a null
    // check.
    CDSLibGraph* m_pGraph;
    // Ends the worker's loop. Set from outside by Stop and EndWorker, and by the loop itself once
    // the graph has completed.
    volatile bool m_bAbort;
    // Goes from idle to running to done, or back to idle when the graph refuses to run.
    volatile LONG m_state;
    int m_mode;
    EncoderResult m_ownResult;
    // Points to the caller's record or to m_ownResult and is not deleted here, so a caller's
    // record must outlive the encoder.
    EncoderResult* m_pResult;
    EncoderStatistics m_ownStatistics;
    EncoderStatistics* m_pStatistics;
    EncoderCompletionCallback m_completionCallback;
    void* m_completionUser;
    HWND m_completionWindow;
    UINT m_completionMessage;
    EncoderProgressCallback m_progressCallback;
    void* m_progressUser;
    // 1000 until a progress callback or window is set with its own interval.
    DWORD m_progressInterval;
    HWND m_progressWindow;
    UINT m_progressMessage;
    CDSLibMpeg12EncoderProgress* m_pProgress;
    // Time in seconds cut to 32 bits; the elapsed time is taken from a current time cut in the
    // same way.
    LONG m_startTime;
    // Empty until SetOutputFile; kept here so that each Start can give it to the writer again.
    WCHAR m_szOutputPath[MAX_PATH];
    int m_outputMode;

    // Ends a worker that still runs: abort flag, graph stopped, thread joined.
    void EndWorker();
};
