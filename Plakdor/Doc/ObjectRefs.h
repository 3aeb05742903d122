// Shared ownership of label objects. A part's z-order list, its rich-text list, the
// clipboard and the undo history each hold the objects they name; an object goes when the
// last holder lets it go (a rich text object by closing its window, which frees the view).
// Single-threaded: the label editor's objects live on its user-interface thread.
#pragma once

#include "LabelObject.h"

#include <vector>

namespace LabelRefs {
// Takes one hold on the object (null is ignored).
void Hold(CLabelObject* o);
// Lets one hold go; the object is destroyed with its last hold.
void Release(CLabelObject* o);
// Holds on the object (0 for an object nobody holds).
int Count(const CLabelObject* o);
// Objects held at the moment (for checks).
size_t Live();
// Destroys an object nobody holds (a rich text object closes its window).
void Destroy(CLabelObject* o);
} // namespace LabelRefs

// The program-wide clipboard of label objects: one list shared by every part and document.
class CLabelClipboard {
public:
    static CLabelClipboard& Get();
    void Clear();
    void Add(CLabelObject* o);  // holds it
    const std::vector<CLabelObject*>& Objects() const { return m_objects; }
    bool Empty() const { return m_objects.empty(); }
    // Lets go of every object whose rich text window lives in the window (before it closes).
    void ForgetWindow(const CWnd* view);

private:
    std::vector<CLabelObject*> m_objects;
};
