// Reporting side of a file tree: messages (by string id or text, type 1 information,
// 2 error) and progress for the task that runs it.
#pragma once

#include <afx.h>

namespace Optavo {

class TreeReporting {
 public:
  virtual ~TreeReporting() = default;
  void ReportMessage(LPCSTR text, int type) { OnReport(text, type); }
  void ReportMessageId(UINT id, int type) {
    CString text;
    text.LoadString(id);
    OnReport(text, type);
  }
  void ReportProgress(double percent, double second) { OnProgress(percent, second); }

 protected:
  virtual void OnReport(LPCSTR text, int type) {}
  virtual void OnProgress(double percent, double second) {}
};

}  // namespace Optavo
