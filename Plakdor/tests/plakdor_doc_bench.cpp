// Benchmark of the label document (run on demand, not a test): saving and loading a
// document of 1,000 objects, and the undo point made when 100 shapes are selected at once.
#include "plakdor_doc_util.h"

#include "ShapeObjects.h"

#include <cstdio>

using namespace plakdor_test;

namespace {

// Seconds from the performance counter, counted from an arbitrary start, so just the difference
// between two calls means something.
double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

} // namespace

int main()
{
    std::vector<BYTE> bytes;
    {
        DocWindow w;
        const int tools[3] = {kToolRect, kToolEllipse, kToolLine};
        for (int i = 0; i < 1000; ++i) {
            // Make draws on the active part, so the part is chosen first; i % 4 gives each of the
            // four parts 250 objects.
            w.doc->SetActivePart(i % 4);
            // The steps 37 and 53 wrap at 2200 to scatter the objects: i = 60 gives x = 100 + 2220
            // % 2200 = 120 and y = 100 + 3180 % 2200 = 1080.
            const int x = 100 + (i * 37) % 2200, y = 100 + (i * 53) % 2200;
            w.Make(tools[i % 3], x, y, x + 200, y + 150);
        }
        const double t0 = Now();
        bytes = StoreBytes([&](CArchive& ar) { w.doc->Serialize(ar); });
        const double t1 = Now();
        // Created after t1, so the load time includes setting up this second window.
        DocWindow r(false);
        const bool ok = LoadBytes(bytes, [&](CArchive& ar) { r.doc->Serialize(ar); });
        const double t2 = Now();
        size_t n = 0;
        for (int i = 0; i < 4; ++i)
            n += r.doc->Part(i)->ZOrder().size();
        std::printf("1000 objects: %zu bytes, save %.1f ms, load %.1f ms, together %.1f ms (%s, %zu loaded)\n",
                    bytes.size(), 1000 * (t1 - t0), 1000 * (t2 - t1), 1000 * (t2 - t0), ok ? "ok" : "FAILED", n);
    }
    {
        DocWindow w;
        for (int i = 0; i < 100; ++i) {
            // Ten by ten grid with gaps of 50; the last shape ends at 2050, inside the drag from
            // 50 to 2500 below.
            const int x = 100 + (i % 10) * 200, y = 100 + (i / 10) * 200;
            w.Make(i % 2 ? kToolRect : kToolEllipse, x, y, x + 150, y + 150);
        }
        w.Click(3000, 3000);
        w.C().MouseDown(MK_LBUTTON, 50, 50);
        w.C().MouseMove(MK_LBUTTON, 2500, 2500);
        const size_t before = w.C().UndoDepth();
        // The clock starts after the press and move, so the release alone is timed.
        const double t0 = Now();
        w.C().MouseUp(0, 2500, 2500);  // selects the 100 shapes and makes the undo point
        const double t1 = Now();
        w.Undo();
        const double t2 = Now();
        std::printf("undo point of %zu shapes: %.2f ms (records %zu -> %zu); undo of it %.2f ms\n",
                    w.P().Selection().size(), 1000 * (t1 - t0), before, before + 1, 1000 * (t2 - t1));
    }
    return 0;
}
