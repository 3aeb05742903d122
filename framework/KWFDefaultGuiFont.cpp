/*
 * Hands out the record connected through g_appRecord, filling it if its flag is unset, or else a
 * process-wide record that std::call_once fills a single time.
 */
#include "KWFDefaultGuiFont.h"

#include <mutex>

namespace {
KWFFontRecord* g_appRecord = nullptr;
KWFFontRecord g_processRecord = {};
std::once_flag g_filled;
}  // namespace

const KWFFontRecord& KWFGetDefaultGuiFont()
{
    if (g_appRecord) {
        if (!g_appRecord->filled)
            CKWFFontTool::GetDefaultGuiFont(*g_appRecord);
        return *g_appRecord;
    }
    std::call_once(g_filled, [] { CKWFFontTool::GetDefaultGuiFont(g_processRecord); });
    return g_processRecord;
}

void KWFSetDefaultGuiFontRecord(KWFFontRecord* record) { g_appRecord = record; }
