// The UI kit's header control: a header whose background and borders the visual manager
// draws.
#pragma once

#include <afxwin.h>

class CBCGHeaderCtrl : public CHeaderCtrl {
    DECLARE_DYNAMIC(CBCGHeaderCtrl)
};
