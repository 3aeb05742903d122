// Holds on label objects and the program-wide clipboard.
#include "ObjectRefs.h"

#include "RichTextObject.h"

#include <algorithm>
#include <unordered_map>

namespace {
std::unordered_map<const CLabelObject*, int>& Table()
{
    static std::unordered_map<const CLabelObject*, int> table;
    return table;
}
} // namespace

namespace LabelRefs {

void Hold(CLabelObject* o)
{
    if (o)
        ++Table()[o];
}

void Release(CLabelObject* o)
{
    if (!o)
        return;
    auto it = Table().find(o);
    if (it == Table().end())
        return;  // never held: not ours to destroy
    if (--it->second > 0)
        return;
    Table().erase(it);
    Destroy(o);
}

int Count(const CLabelObject* o)
{
    auto it = Table().find(o);
    return it == Table().end() ? 0 : it->second;
}

size_t Live() { return Table().size(); }

void Destroy(CLabelObject* o)
{
    if (CRichTextObject* rt = CRichTextObject::FromObject(o)) {
        // The view frees itself when its window goes.
        if (rt->m_hWnd)
            rt->DestroyWindow();
        else
            delete rt;
        return;
    }
    delete o;
}

} // namespace LabelRefs

CLabelClipboard& CLabelClipboard::Get()
{
    static CLabelClipboard clipboard;
    return clipboard;
}

void CLabelClipboard::Clear()
{
    std::vector<CLabelObject*> objects;
    objects.swap(m_objects);
    for (CLabelObject* o : objects)
        LabelRefs::Release(o);
}

void CLabelClipboard::Add(CLabelObject* o)
{
    if (!o)
        return;
    LabelRefs::Hold(o);
    m_objects.push_back(o);
}

void CLabelClipboard::ForgetWindow(const CWnd*)
{
    // Rich text, text effects and serial numbers keep windows in the part's view; one view
    // shows all parts, so everything of those kinds goes.
    std::vector<CLabelObject*> kept;
    for (CLabelObject* o : m_objects) {
        const int t = o->TypeId();
        if (t == kTypeRichText || t == kTypeTextEffect || t == kTypeSerial)
            LabelRefs::Release(o);
        else
            kept.push_back(o);
    }
    m_objects.swap(kept);
}
