// The log of a task run as a report list: an icon per message type, the time and the text.
#pragma once

#include <BCGListCtrl.h>

#include "KWFTaskManager.h"

class CKWFLogListCtrl : public CBCGListCtrl {
    DECLARE_DYNAMIC(CKWFLogListCtrl)
public:
    CKWFLogListCtrl();
    ~CKWFLogListCtrl() override;

    // Icons (bitmap IDB_KWF_LOG_ICONS, one per message type), report style and the three
    // columns (icon, time, text).
    void SetupColumns();
    // Appends a row for the entry and scrolls it into view; the row index, or -1.
    int AddEntry(const KWF::LogEntry& entry);
    // Gives the text column the room the icon and time columns leave.
    void FitTextColumn();

    CImageList m_images;
    int m_nReservedWidth = 0;  // 0 until the columns are set up

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
