// The device-change window: traces each broadcast and hands volume and device-node changes
// to the registered observers.
#include "KWFDeviceChangeHandler.h"

#include <algorithm>

#include "KWFTrace.h"

std::vector<CWnd*> g_TaskProgressDialogs;

namespace {
CKWFDeviceChangeHandler* g_pDeviceChangeHandler = nullptr;

// Returns null for an event not listed, DBT_USERDEFINED among them; OnDeviceChange relies on that
// to reach its separate branch for user-defined events.
LPCSTR EventName(UINT event) {
  switch (event) {
    case DBT_DEVNODES_CHANGED: return "DBT_DEVNODES_CHANGED";
    case DBT_QUERYCHANGECONFIG: return "DBT_QUERYCHANGECONFIG";
    case DBT_CONFIGCHANGED: return "DBT_CONFIGCHANGED";
    case DBT_CONFIGCHANGECANCELED: return "DBT_CONFIGCHANGECANCELED";
    case DBT_DEVICEARRIVAL: return "DBT_DEVICEARRIVAL";
    case DBT_DEVICEQUERYREMOVEFAILED: return "DBT_DEVICEQUERYREMOVEFAILED";
    case DBT_DEVICEREMOVEPENDING: return "DBT_DEVICEREMOVEPENDING";
    case DBT_DEVICEREMOVECOMPLETE: return "DBT_DEVICEREMOVECOMPLETE";
    case DBT_DEVICETYPESPECIFIC: return "DBT_DEVICETYPESPECIFIC";
    case DBT_CUSTOMEVENT: return "DBT_CUSTOMEVENT";
    default: return nullptr;
  }
}

// A record of at least `size` bytes (the broadcast names its own size).
bool HasBytes(const DEV_BROADCAST_HDR* h, size_t size) { return h && h->dbch_size >= size; }

// A text field of a record, bounded by the record's size.
CString FieldText(const DEV_BROADCAST_HDR* h, const char* field) {
  // The text ends at its terminator or at the end of the record, whichever comes first, so an
  // unterminated name is not read beyond dbch_size. Callers check with HasBytes that the record is
  // large enough to have the field.
  const char* end = reinterpret_cast<const char*>(h) + h->dbch_size;
  size_t n = 0;
  while (field + n < end && field[n]) ++n;
  return CString(field, static_cast<int>(n));
}
}  // namespace

CKWFDeviceChangeHandler* GetDeviceChangeHandler() { return g_pDeviceChangeHandler; }
void SetDeviceChangeHandler(CKWFDeviceChangeHandler* handler) { g_pDeviceChangeHandler = handler; }

IMPLEMENT_DYNCREATE(CKWFDeviceChangeHandler, CWnd)

BEGIN_MESSAGE_MAP(CKWFDeviceChangeHandler, CWnd)
  ON_WM_DEVICECHANGE()
END_MESSAGE_MAP()

CKWFDeviceChangeHandler::CKWFDeviceChangeHandler() = default;

CKWFDeviceChangeHandler::~CKWFDeviceChangeHandler() {
  // Destroys the window while the object is still a complete CKWFDeviceChangeHandler, before the
  // base destructor runs.
  if (m_hWnd) DestroyWindow();
}

BOOL CKWFDeviceChangeHandler::Create() {
  // Without WS_CHILD this is a top-level window, which it has to be: Windows broadcasts
  // WM_DEVICECHANGE to top-level windows, and message-only windows do not get it. It stays hidden
  // because WS_VISIBLE is not set.
  return CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 0, 0), GetDesktopWindow(), 0);
}

// The list stores the bare pointer and does not own it, so an observer must be removed before it
// is destroyed. One that is removed and added again during a broadcast gets a new entry at the end
// and waits for the next broadcast.
HRESULT CKWFDeviceChangeHandler::AddObserver(DeviceChangeObserver* observer) {
  if (std::find(m_Observers.begin(), m_Observers.end(), observer) != m_Observers.end()) return E_INVALIDARG;
  m_Observers.push_back(observer);
  return S_OK;
}

HRESULT CKWFDeviceChangeHandler::RemoveObserver(DeviceChangeObserver* observer) {
  auto it = std::find(m_Observers.begin(), m_Observers.end(), observer);
  if (it == m_Observers.end()) return E_INVALIDARG;
  // An observer may leave while a broadcast is handed round: its entry becomes null and
  // the list is compacted once the broadcast is done.
  if (m_bBusy)
    *it = nullptr;
  else
    m_Observers.erase(it);
  return S_OK;
}

// Each record type is read only after its size has been checked; a record that is too short gives
// an empty line, like an unknown type.
CString CKWFDeviceChangeHandler::TraceBroadcast(LPCSTR prefix, const DEV_BROADCAST_HDR* h) {
  CString line;
  if (!HasBytes(h, sizeof(DEV_BROADCAST_HDR))) return line;
  switch (h->dbch_devicetype) {
    case DBT_DEVTYP_OEM:
      if (HasBytes(h, sizeof(DEV_BROADCAST_OEM)))
        line.Format("%s OEM '%x'\n", prefix, static_cast<unsigned>(reinterpret_cast<const DEV_BROADCAST_OEM*>(h)->dbco_identifier));
      break;
    case DBT_DEVTYP_VOLUME:
      if (HasBytes(h, sizeof(DEV_BROADCAST_VOLUME))) {
        auto v = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(h);
        CString kind;
        if (v->dbcv_flags == DBTF_MEDIA)
          kind = "Media";
        else if (v->dbcv_flags == DBTF_NET)
          kind = "Net";
        else if (v->dbcv_flags != 0)
          kind.Format("Unknown Flag %x", static_cast<unsigned>(v->dbcv_flags));
        CString units;
        // Bit 0 stands for drive A, so a mask of 0xC lists "C D ".
        for (int bit = 0; bit < 32; ++bit)
          if (v->dbcv_unitmask & (1u << bit)) units.AppendFormat("%c ", 'A' + bit);
        line.Format("%s VOLUME %s Drive(s): '%s'\n", prefix, kind.GetString(), units.GetString());
      }
      break;
    case DBT_DEVTYP_PORT:
      if (HasBytes(h, sizeof(DEV_BROADCAST_PORT_A)))
        line.Format("%s PORT '%s'\n", prefix,
                    FieldText(h, reinterpret_cast<const DEV_BROADCAST_PORT_A*>(h)->dbcp_name).GetString());
      break;
    case DBT_DEVTYP_DEVICEINTERFACE:
      if (HasBytes(h, sizeof(DEV_BROADCAST_DEVICEINTERFACE_A)))
        line.Format("%s DEVICEINTERFACE '%s'\n", prefix,
                    FieldText(h, reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(h)->dbcc_name).GetString());
      break;
    case DBT_DEVTYP_HANDLE:
      // The handle is cut to 32 bits, which is enough for a trace line.
      if (HasBytes(h, sizeof(DEV_BROADCAST_HANDLE)))
        line.Format("%s HANDLE '%x'\n", prefix,
                    static_cast<unsigned>(reinterpret_cast<UINT_PTR>(reinterpret_cast<const DEV_BROADCAST_HANDLE*>(h)->dbch_handle)));
      break;
  }
  return line;
}

BOOL CKWFDeviceChangeHandler::OnDeviceChange(UINT event, DWORD_PTR data) {
  // An observer that opens a dialog or otherwise pumps messages can bring another broadcast in
  // here. It is dropped, not queued, so the round in progress goes on undisturbed.
  if (m_bBusy) return TRUE;
  // While a disc task shows its progress, the drives stay as they are.
  if (!g_TaskProgressDialogs.empty()) return TRUE;
  // From here until the flag is cleared, RemoveObserver only blanks entries, which keeps the
  // indexes of the loop below valid.
  m_bBusy = 1;
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);

  if (IsTraceEnabled(g_Trace, KWF_TRACE_GENERAL)) {
    LPCSTR name = EventName(event);
    // These events carry no device record, so only their name is traced.
    if (event == DBT_DEVNODES_CHANGED || event == DBT_QUERYCHANGECONFIG || event == DBT_CONFIGCHANGED ||
        event == DBT_CONFIGCHANGECANCELED) {
      TraceMessage(g_Trace, KWF_TRACE_GENERAL, "OnDeviceChanged: %s\n", name);
    } else if (name) {
      CString prefix;
      prefix.Format("OnDeviceChanged: %s:", name);
      CString line = TraceBroadcast(prefix, header);
      // The line is passed as an argument and not as the format, because a device name may contain
      // percent signs.
      if (!line.IsEmpty()) TraceMessage(g_Trace, KWF_TRACE_GENERAL, "%s", line.GetString());
    } else if (event == DBT_USERDEFINED && HasBytes(header, sizeof(_DEV_BROADCAST_USERDEFINED))) {
      TraceMessage(g_Trace, KWF_TRACE_GENERAL, "OnDeviceChanged: DBT_USERDEFINED '%s'\n",
                   FieldText(header, reinterpret_cast<const _DEV_BROADCAST_USERDEFINED*>(header)->dbud_szName).GetString());
    }
  }

  const bool nodes = event == DBT_DEVNODES_CHANGED;
  // The size test comes before dbch_devicetype is read and also covers a null record. Arrivals and
  // removals of other device types are traced but not handed on.
  const bool volume = (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) &&
                      HasBytes(header, sizeof(DEV_BROADCAST_VOLUME)) && header->dbch_devicetype == DBT_DEVTYP_VOLUME;
  if (nodes || volume) {
    const bool arrival = event == DBT_DEVICEARRIVAL;
    DWORD mask = 0, flags = 0;
    if (volume) {
      auto v = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
      mask = v->dbcv_unitmask;
      flags = v->dbcv_flags;
    }
    // Observers added during the round are not called in it.
    const size_t count = m_Observers.size();
    // Runs by index because AddObserver may reallocate the vector during a call, which would
    // invalidate iterators.
    for (size_t i = 0; i < count; ++i) {
      DeviceChangeObserver* o = m_Observers[i];
      if (!o) continue;
      // Each observer first gets the raw event, then the specific calls derived from it.
      o->OnDeviceChange(event, static_cast<LPARAM>(data));
      if (nodes) {
        // The entry is read again because the observer may have removed itself in the call just
        // made and may no longer exist. The drive loop repeats this test before each bit for the
        // same reason.
        if (m_Observers[i]) o->OnDevNodesChanged();
        continue;
      }
      for (int bit = 0; bit < 32 && m_Observers[i]; ++bit) {
        if (!(mask & (1u << bit))) continue;
        // The observer gets the bare letter without a colon: mask 0x10 has bit 4 set and gives
        // "E". The buffer lives only for this pass of the loop, so an observer that needs the
        // letter later must copy it.
        char drive[2] = {static_cast<char>('A' + bit), 0};
        // The flags are compared as a whole, so a combination of media and net matches no branch
        // and leads to no drive call.
        if (flags == DBTF_MEDIA)
          arrival ? o->OnMediaArrived(drive) : o->OnMediaRemoved(drive);
        else if (flags == DBTF_NET)
          arrival ? o->OnNetVolumeArrived(drive) : o->OnNetVolumeRemoved(drive);
        else if (flags == 0)
          arrival ? o->OnVolumeArrived(drive) : o->OnVolumeRemoved(drive);
      }
    }
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), nullptr), m_Observers.end());
  }
  m_bBusy = 0;
  // TRUE is returned on each path; for the query events it grants the request.
  return TRUE;
}
