// The "Audio konvertieren" task page: a list of audio files converted one after another
// into MP2, MP3, Ogg Vorbis, WAV or WMA files through two instances of the audio components'
// format object (one decodes the source, the other encodes and writes the target). The run
// stays on the user-interface thread and lets waiting messages through after every block, so
// the start button stops it and the list stays usable.
#pragma once
#include <afxctrls.h>

#include <BCGToolBar.h>
#include <cstdint>
#include <vector>

#include "DSLibEncoderRecords.h"
#include "KWFEditFileOrFolder.h"
#include "KWFFileDropTarget.h"
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "KWFTextProgressCtrl.h"
#include "SonvixForms.h"
#include "VixFormView.h"
#include "XListCtrl.h"

class CDSLibAudioEncoder;
struct MediaAudioStreamInfo;

// Width of the list's status column while it shows only the picture.
constexpr int kStatusColumnWidth = 20;

// A text's width in a list's font.
inline int StringWidth(CListCtrl& list, const CString& text)
{
    return int(::SendMessageA(list.m_hWnd, LVM_GETSTRINGWIDTHA, 0, LPARAM(LPCSTR(text))));
}

// One file of the list.
struct ConvertItem {
    CString path;
    CString format;
    CString author;
    CString title;
    CString length;
    CString channels;
    CString sampleRate;
    CString bitrate;
    BYTE deleteMark = 0;
    BYTE tail[128] = {};       // the file's last 128 bytes when it was added
    bool hasTail = false;      // false: the file could not be read
    uint64_t id = 0;           // tells the item apart while a run works on copies
    CString album;             // from the file's tags (not shown; its targets get it)
    CString status;            // why the last run failed the file; empty otherwise
};

class CConvertForm : public CVixFormView {
    DECLARE_DYNAMIC(CConvertForm)
public:
    enum { IDD = IDD_CONVERT_FORM };
    enum Format { FORMAT_MP2 = 0, FORMAT_MP3 = 1, FORMAT_OGG = 2, FORMAT_WAV = 3, FORMAT_WMA = 4 };
    enum Image { IMAGE_WAITING = 0, IMAGE_CONVERTED = 1, IMAGE_FAILED = 2 };

    CConvertForm();
    ~CConvertForm() override;

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;

    // Adds one file as a new entry (not yet shown: FillList shows the list).
    void AddFile(LPCSTR path);
    void FillList();
    const std::vector<ConvertItem>& Items() const { return m_items; }
    bool IsRunning() const;
    // The drop filter: the extension, lower-cased, occurs in the page's extension list.
    static bool AcceptsDroppedFile(LPCSTR path);

protected:
    // Format change: label texts, list contents and which parameter controls show.
    void ChangeFormat(int format, bool exchangeFirst);
    void FillChannels(int format);
    void SetLabelText(int id, const CString& text);
    void ReadParameterControls();
    void WriteParameterControls();
    void StyleSectionLabel(CKWFLabel& label, int id, UINT icon);
    void CreateToolbar();
    void SetUpList();

    // The list (ConvertFormList.cpp).
    void ReadFileInfo(ConvertItem& item);
    // The media library's stream information and tags of the file; false when it has none.
    bool ReadLibraryInfo(ConvertItem& item, MediaAudioStreamInfo* audio);
    // The row's status text (column 0, beside the picture), kept with the entry.
    void SetRowStatus(uint64_t id, const CString& text);
    void FitStatusColumn();
    void RemoveSelected();
    void MoveSelected(int delta);
    std::vector<int> SelectedRows() const;
    int RowOfItem(uint64_t id) const;

    // The run (ConvertFormRun.cpp).
    struct OutputConfig {
        int format = FORMAT_MP3;
        int channels = 2;      // the WMA profile for WMA
        int rate = 44100;
        int bitrate = 192;
        int minimum = 0;
        int maximum = 0;
    };
    bool ConfigureOutput();
    void ApplyOutputConfiguration(const OutputConfig& config);
    void RestoreRunConfiguration();
    HRESULT ConvertFile(const CString& source, const CString& target, CString* reason);
    void SetTargetTags(const ConvertItem& item);
    void ConvertItemOf(const ConvertItem& item);
    void SetRowImage(uint64_t id, int image);
    void SetProgress(int percent);

    afx_msg void OnAddFiles();
    afx_msg void OnRemoveFiles();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnUpdateAlways(CCmdUI* pCmdUI);
    afx_msg void OnStartStop();
    afx_msg void OnSettings();
    afx_msg void OnFormatClicked(UINT id);
    afx_msg void OnSameFolderClicked();
    afx_msg void OnFolderChange();
    afx_msg LRESULT OnFolderChosen(WPARAM wParam, LPARAM lParam);
    afx_msg void OnQualityChange();
    afx_msg LRESULT OnFilesDropped(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg void OnListBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnDestroy();
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    DECLARE_MESSAGE_MAP()

    void EndDrag(bool removeRows);

    // Entries, list and pictures.
    std::vector<ConvertItem> m_items;
    uint64_t m_nextId = 1;
    CXListCtrl m_list;
    CImageList m_images;
    CBCGToolBar m_toolbar;
    CKWFLabel m_sourceLabel, m_folderLabel, m_formatLabel;
    CKWFSkinButton m_start;
    CKWFSkinButton m_settingsButton;
    CKWFTextProgressCtrl m_progress;
    CComboBox m_channelsCombo, m_rateCombo, m_bitrateCombo, m_minCombo, m_maxCombo;
    CKWFEditFileOrFolder m_folderEdit;

    // The two format objects (input decodes, output encodes).
    IUnknown* m_input = nullptr;
    IUnknown* m_output = nullptr;
    // Only while a file is being added.
    CDSLibAudioEncoder* m_infoEncoder = nullptr;
    EncoderStatistics m_statistics;
    EncoderResult m_result;

    // Settings of the page.
    int m_format = FORMAT_MP3;
    int m_channels = 2;        // 1 mono, 2 stereo, 3 joint stereo (MP2)
    int m_wmaProfile = 1;
    int m_sampleRate = 44100;
    int m_bitrate = 192;
    int m_minBitrate = 0;
    int m_maxBitrate = 0;
    int m_quality = 0;
    int m_deleteSources = 0;
    int m_sameFolder = 0;
    CString m_folder;
    CString m_channelsLabelText;   // the template's "Kanäle:"
    CString m_profileLabelText;    // "Profil:"

    // What a run works on: copies taken at its start.
    struct Run {
        std::vector<ConvertItem> items;
        bool deleteSources = false;
        bool sameFolder = false;
        CString folder;
    } m_run;
    OutputConfig m_runConfig;

    bool m_initialised = false;
    bool m_cancel = false;
    bool m_checkFolder = true;     // the folder's check while exchanging
    CKWFFileDropTarget* m_dropTarget = nullptr;
    CImageList* m_dragImage = nullptr;
    bool m_dragging = false;
    HCURSOR m_removeCursor = nullptr;
};
