// The label document's file: what gestures made saves and loads back whole (every object
// kind, background, z-order, rich text in a document opened before any New), against the
// independent codec (files of the fixture script), and damaged or hostile files.
#include <gtest/gtest.h>

#include "plakdor_doc_util.h"

#include "PictureObject.h"
#include "PkdLayout.h"
#include "RichTextObject.h"
#include "RtfPieces.h"
#include "SerialNumberObject.h"
#include "ShapeObjects.h"
#include "TextEffectObject.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

using namespace plakdor_test;

namespace {

std::string TempDir()
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string d = std::string(dir) + "plakdor_doc_test";
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
}

// A 24-bit BMP file of 8 x 8 pixels in one colour.
std::string MakeBmp(const std::string& name, COLORREF c)
{
    std::vector<BYTE> f(54 + 8 * 8 * 3);
    BITMAPFILEHEADER fh = {0x4D42, DWORD(f.size()), 0, 0, 54};
    BITMAPINFOHEADER ih = {sizeof ih, 8, 8, 1, 24, BI_RGB, 8 * 8 * 3, 2835, 2835, 0, 0};
    std::memcpy(f.data(), &fh, 14);
    std::memcpy(f.data() + 14, &ih, 40);
    for (int i = 0; i < 64; ++i) {
        f[54 + 3 * i] = GetBValue(c);
        f[55 + 3 * i] = GetGValue(c);
        f[56 + 3 * i] = GetRValue(c);
    }
    const std::string path = TempDir() + "\\" + name;
    WriteFileBytes(path, f);
    return path;
}

std::string PlainText(CLabelObject* o)
{
    CRichTextObject* rt = CRichTextObject::FromObject(o);
    if (!rt)
        return {};
    CString s;
    rt->GetWindowText(s);
    return std::string(s.GetString());
}

std::string Hex(const std::string& s)
{
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// One line per object: part, position, type, rect, the fields the codec check compares, and
// the text (of the property record; rich text: its plain text).
std::string FieldsOf(CPlakdorDoc& doc)
{
    std::ostringstream out;
    for (int i = 0; i < 4; ++i) {
        CLabelPage* part = doc.Part(i);
        std::vector<CLabelObject*> objects;
        if (part->Background())
            objects.push_back(part->Background());
        for (CLabelObject* o : part->ZOrder())
            objects.push_back(o);
        int n = part->Background() ? -1 : 0;
        for (CLabelObject* o : objects) {
            const CObjectProps& p = o->props;
            CRect r = RectOf(o);
            // A line as its figure: from (left, top) to (right, bottom).
            if (auto* line = dynamic_cast<CLineObject*>(o); line && line->direction == 1)
                std::swap(r.top, r.bottom);
            out << i << ' ' << n++ << ' ' << o->TypeId() << ' ' << r.left << ' ' << r.top << ' ' << r.right << ' '
                << r.bottom << ' ' << p.lineColour << ' ' << p.fillColour << ' ' << p.effectType << ' '
                << p.effectQuality << ' ' << p.serialStart << ' ' << o->generated << ' '
                << Hex(o->TypeId() == kTypeRichText ? PlainText(o) : std::string(p.text.GetString())) << '\n';
        }
    }
    return out.str();
}

std::vector<BYTE> Save(CPlakdorDoc& doc)
{
    return StoreBytes([&](CArchive& ar) { doc.Serialize(ar); });
}

// Objects of every kind on all four parts, made by gestures; a background on part 1.
void MakeRichDocument(DocWindow& w)
{
    const std::string bmp = MakeBmp("red.bmp", RGB(255, 0, 0));
    for (int part = 0; part < 4; ++part) {
        w.doc->SetActivePart(part);
        CObjectProps p = w.P().props;
        p.lineColour = RGB(10 * part, 20, 30);
        p.fillColour = RGB(200, 10 * part, 40);
        w.Click(3000, 3000);  // nothing selected: the properties go to the part only
        w.C().ApplyProps(p);
        w.Make(kToolRect, 200 + part, 200, 600, 500);
        w.Make(kToolEllipse, 700, 200, 1100, 600);
        w.Make(kToolLine, 300, 1500, 900, 900);  // drawn upwards
        CLabelObject* rt = w.Make(kToolRichText, 1200, 300, 2200, 800);
        CRichTextObject::FromObject(rt)->SetPlainText(part == 3 ? "R\xFC" "ckseite" : "Marke eins", rt->props.SafeCharFormat(),
                                                      PFA_LEFT);
        p = w.P().props;
        p.text = "Kreisschrift";
        p.effectType = part == 2 ? 1 : 0;  // Rotated on the CD
        p.effectQuality = part == 2 ? 2 : 0;  // Low
        p.rotationAngle = 30;
        p.ringInner = 0.8;
        p.ringOuter = 0.97;
        p.tool = kToolTextEffect;
        w.Click(3000, 3000);
        w.C().ApplyProps(p);
        w.Drag(300, 1600, 1300, 2400);
        p = w.P().props;
        p.text = bmp.c_str();
        p.pictureKind = 1;
        p.tool = kToolPicture;
        w.Click(3000, 3000);
        w.C().ApplyProps(p);
        w.Drag(1500, 1500, 2000, 2000);
        p = w.P().props;
        p.text = "";
        p.serialSource = 1;
        p.serialStart = 1000 + part;
        p.tool = kToolSerial;
        w.Click(3000, 3000);
        w.C().ApplyProps(p);
        w.Drag(1500, 2100, 2400, 2400);
    }
    auto* bg = new CPictureObject;
    bg->props.text = bmp.c_str();
    bg->props.pictureKind = 1;
    w.doc->SetActivePart(1);
    w.C().SetBackground(bg);
    w.doc->SetActivePart(0);
    // The rect of part 0 goes on top: z-order is not creation order.
    w.Click(3000, 3000);
    w.Click(250, 250);
    w.C().ToFront();
}

class DocFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLabelClipboard::Get().Clear();
        Messages().clear();
    }
    void TearDown() override
    {
        CLabelClipboard::Get().Clear();
        EXPECT_EQ(LabelRefs::Live(), 0u) << "objects left after the documents went";
    }
};

TEST_F(DocFile, AnEmptyDocumentIs32ZeroBytes)
{
    DocWindow w;
    EXPECT_EQ(Save(*w.doc), std::vector<BYTE>(32, 0));
}

TEST_F(DocFile, GestureDocumentsSaveAndOpenWhole)
{
    std::vector<BYTE> saved;
    std::string fields;
    {
        DocWindow w;
        MakeRichDocument(w);
        saved = Save(*w.doc);
        fields = FieldsOf(*w.doc);
        ASSERT_EQ(w.doc->Part(0)->ZOrder().back()->TypeId(), kTypeRect);
    }
    const std::string path = TempDir() + "\\rich.pkd";
    WriteFileBytes(path, saved);
    // Opened as the first thing, before any New: the parts know the view before reading.
    DocWindow w(false);
    const int windows = CountThreadWindows();
    ASSERT_TRUE(w.doc->OnOpenDocument(path.c_str())) << (Messages().empty() ? "" : Messages()[0]);
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(FieldsOf(*w.doc), fields);
    // Saved again, only the text effects' inner rich text differs (rebuilt from the effect's
    // rect after reading); from then on the bytes stay the same.
    const std::vector<BYTE> again = Save(*w.doc);
    ASSERT_EQ(again.size(), saved.size());
    {
        DocWindow w2(false);
        ASSERT_TRUE(LoadBytes(again, [&](CArchive& ar) { w2.doc->Serialize(ar); }));
        EXPECT_EQ(Save(*w2.doc), again);
        EXPECT_EQ(FieldsOf(*w2.doc), fields);
    }
    EXPECT_EQ(w.doc->ActiveIndex(), 0);
    EXPECT_EQ(w.C().UndoDepth(), 0u);
    // Rotated and Low survive; the rich text holds its text; the background picture loaded.
    const CLabelObject* effect = w.doc->Part(2)->ZOrder()[4];
    EXPECT_EQ(effect->TypeId(), kTypeTextEffect);
    EXPECT_EQ(effect->props.effectType, 1);
    EXPECT_EQ(effect->props.effectQuality, 2);
    EXPECT_EQ(PlainText(w.doc->Part(3)->ZOrder()[3]), "R\xFC" "ckseite");
    ASSERT_NE(w.doc->Part(1)->Background(), nullptr);
    EXPECT_NE(w.doc->Part(1)->Background()->SourceHeader(), nullptr);
    EXPECT_EQ(static_cast<CSerialNumberObject*>(w.doc->Part(2)->ZOrder()[6])->CurrentValue(), "1002");
    // Back-cover objects are selectable after reopening and show in the toolbox.
    w.doc->SetActivePart(3);
    const int shown = w.toolbox.shown;
    w.Click(400, 350);
    ASSERT_NE(w.P().SelectedObject(), nullptr);
    EXPECT_EQ(w.P().SelectedObject()->TypeId(), kTypeRect);
    EXPECT_EQ(w.toolbox.shown, shown + 1);
    EXPECT_GT(CountThreadWindows(), windows) << "the rich text windows live in the view";
    // Every part draws (screen and printer) without a message.
    Canvas c(800, 650);
    c.Scale4();
    for (int i = 0; i < 4; ++i) {
        w.doc->Part(i)->Draw(CDC::FromHandle(c.dc));
        w.doc->Part(i)->SetPrinting(1);
        w.doc->Part(i)->Draw(CDC::FromHandle(c.dc));
        w.doc->Part(i)->SetPrinting(0);
    }
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
}

// Codec-made documents load with the codec's fields; gesture-made ones are written for the
// fixture script, which reads them with the codec.
TEST_F(DocFile, AgainstTheCodec)
{
    const std::string dir = FixtureDir();
    if (dir.empty())
        GTEST_SKIP() << "run by plakdor_doc_fixtures.py";
    {
        DocWindow w(false);
        ASSERT_TRUE(w.doc->OnOpenDocument((dir + "\\codec.pkd").c_str())) << (Messages().empty() ? "" : Messages()[0]);
        const std::vector<BYTE> expected = ReadFileBytes(dir + "\\codec.fields");
        EXPECT_EQ(FieldsOf(*w.doc), std::string(expected.begin(), expected.end()));
        EXPECT_EQ(w.doc->Part(0)->Generated().size(), 1u);
    }
    DocWindow w;
    MakeRichDocument(w);
    ASSERT_TRUE(w.doc->OnSaveDocument((dir + "\\made.pkd").c_str()));
    const std::string f = FieldsOf(*w.doc);
    WriteFileBytes(dir + "\\made.fields", std::vector<BYTE>(f.begin(), f.end()));
}

// ---- damaged and hostile files ------------------------------------------------------------------

std::vector<BYTE> RichSample()
{
    static std::vector<BYTE> sample;
    if (sample.empty()) {
        DocWindow w;
        MakeRichDocument(w);
        sample = Save(*w.doc);
    }
    return sample;
}

void PutInt(std::vector<BYTE>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
void PutDouble(std::vector<BYTE>& b, size_t at, double v) { std::memcpy(b.data() + at, &v, 8); }

// Offsets in an object record: where the doubles start and where the rect is.
size_t TextBytes(const std::vector<BYTE>& b, size_t begin) { return PkdStringBytes(b.data(), b.size(), begin + 24); }

// The stored RTF of a rich text record (or of a text effect's inner rich text) replaced by one
// piece whose groups nest `depth` deep.
void NestRichText(std::vector<BYTE>& b, const PkdObjectSpan& span, int depth)
{
    size_t at = span.begin + kPkdBodyFixedBytes + TextBytes(b, span.begin);
    if (span.typeId == kTypeTextEffect)
        at += kPkdBodyFixedBytes + TextBytes(b, at);
    std::string rtf = "{\\rtf1\\ansi " + std::string(size_t(depth - 1), '{') + "Tief" + std::string(size_t(depth - 1), '}') + "}";
    const std::string pieces = EncodeRtfPieces({rtf});
    b.erase(b.begin() + long(at), b.begin() + long(span.end));
    b.insert(b.begin() + long(at), pieces.begin(), pieces.end());
}

TEST_F(DocFile, EveryTruncationIsRefusedWithNothingLeft)
{
    const std::vector<BYTE> sample = RichSample();
    DocWindow w;
    const int windows = CountThreadWindows();
    for (size_t n = 0; n < sample.size(); ++n) {
        std::vector<BYTE> cut(sample.begin(), sample.begin() + n);
        const bool loaded = LoadBytes(cut, [&](CArchive& ar) { w.doc->Serialize(ar); });
        ASSERT_FALSE(loaded) << "truncated to " << n;
    }
    w.doc->DeleteContents();
    EXPECT_EQ(CountThreadWindows(), windows);
}

TEST_F(DocFile, HostileFilesGiveTheFormatMessageOrASaneDocument)
{
    const std::vector<BYTE> sample = RichSample();
    PkdLayout layout;
    ASSERT_TRUE(ScanPkd(sample.data(), sample.size(), layout));
    const PkdPartLayout& p0 = layout.parts[0];
    auto spanOf = [&](int type) {
        for (const PkdObjectSpan& s : p0.objects)
            if (s.typeId == type)
                return s;
        return PkdObjectSpan();
    };
    const PkdObjectSpan rect = spanOf(kTypeRect), rt = spanOf(kTypeRichText), te = spanOf(kTypeTextEffect);
    const size_t countAt = 4;  // part 0: hasBackground, count, then the first id
    ASSERT_EQ(p0.objects[0].begin, 12u);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    enum Outcome { kRefused, kMayLoad, kLoads };
    struct Case {
        const char* name;
        std::function<void(std::vector<BYTE>&)> change;
        Outcome outcome;
    };
    // Every object of part 0 given one rect.
    auto rectsOfPart0 = [&](std::vector<BYTE>& b, int32_t l, int32_t t, int32_t r, int32_t bottom) {
        for (const PkdObjectSpan& s : p0.objects) {
            if (!PkdTypeHasRecord(s.typeId))
                continue;
            const size_t at = s.begin + kPkdPropsFixedBytes + TextBytes(b, s.begin);
            PutInt(b, at, l);
            PutInt(b, at + 4, t);
            PutInt(b, at + 8, r);
            PutInt(b, at + 12, bottom);
        }
    };
    const Case cases[] = {
        {"count huge", [&](auto& b) { PutInt(b, countAt, 0x7FFFFFFF); }, kRefused},
        {"count negative", [&](auto& b) { PutInt(b, countAt, -3); }, kMayLoad},
        {"background flag set without picture", [&](auto& b) { PutInt(b, 0, 1); }, kMayLoad},
        {"text length huge", [&](auto& b) {
             const BYTE huge[] = {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F};
             b.insert(b.begin() + long(rect.begin + 24), huge, huge + sizeof huge);
             b.erase(b.begin() + long(rect.begin + 24 + sizeof huge));  // the old empty prefix
         }, kRefused},
        {"wide text longer than the file", [&](auto& b) {
             const BYTE wide[] = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10};
             b.insert(b.begin() + long(rect.begin + 24), wide, wide + sizeof wide);
             b.erase(b.begin() + long(rect.begin + 24 + sizeof wide));
         }, kRefused},
        // Groups nested deeper than the editor ever writes are refused before the rich edit
        // control sees them (it falls over on text nested a few dozen deep); 20 still loads.
        {"rich text nested 20 deep", [&](auto& b) { NestRichText(b, rt, 20); }, kLoads},
        {"rich text nested 50 deep", [&](auto& b) { NestRichText(b, rt, 50); }, kRefused},
        {"rich text nested 200 deep", [&](auto& b) { NestRichText(b, rt, 200); }, kRefused},
        {"text effect's inner text nested 50 deep", [&](auto& b) { NestRichText(b, te, 50); }, kRefused},
        {"RTF piece negative", [&](auto& b) { PutInt(b, rt.begin + kPkdBodyFixedBytes + TextBytes(b, rt.begin), -5); }, kRefused},
        {"RTF piece huge", [&](auto& b) { PutInt(b, rt.begin + kPkdBodyFixedBytes + TextBytes(b, rt.begin), 0x7FFFFFF0); }, kRefused},
        {"unknown ids", [&](auto& b) {
             // Three objects without records before the first one, counted in.
             PutInt(b, countAt, int32_t(p0.objects.size() + 3));
             const int32_t ids[3] = {99, 0, -7};
             b.insert(b.begin() + 8, reinterpret_cast<const BYTE*>(ids), reinterpret_cast<const BYTE*>(ids) + 12);
         }, kLoads},
        {"NaN and infinities", [&](auto& b) {
             for (const PkdObjectSpan* s : {&rect, &rt, &te}) {
                 const size_t d = s->begin + 24 + TextBytes(b, s->begin);
                 for (int k = 0; k < 6; ++k)
                     PutDouble(b, d + 8 * k, k % 2 ? inf : nan);
                 const size_t crop = d + 48 + 20 + 510;
                 for (int k = 0; k < 4; ++k)
                     PutDouble(b, crop + 8 * k, k % 2 ? -inf : nan);
                 PutDouble(b, crop + 32 + 12, nan);  // brightness
             }
         }, kMayLoad},
        // Objects reach at most kMaxCoordinate units from the origin: drawn (the rich text's
        // image only where it shows) in well under a second. An ellipse millions of units wide
        // took the system's drawing minutes and its memory.
        {"every object as large as it may be", [&](auto& b) {
             const int32_t m = CLabelObject::kMaxCoordinate;
             rectsOfPart0(b, -m, -m, m, m);
         }, kLoads},
        {"objects reaching one unit further", [&](auto& b) {
             const int32_t m = CLabelObject::kMaxCoordinate;
             rectsOfPart0(b, 0, -m - 1, 100, 100);
         }, kRefused},
        {"objects 160 million units wide", [&](auto& b) { rectsOfPart0(b, 6569968, 6553600, 163840000, 163840000); }, kRefused},
        {"rects at the ends of the range", [&](auto& b) { rectsOfPart0(b, INT_MIN, INT_MAX, INT_MAX, INT_MIN); }, kRefused},
        {"character format of nonsense", [&](auto& b) {
             const size_t cf = te.begin + 24 + TextBytes(b, te.begin) + 48 + 20;
             std::memset(b.data() + cf, 0xFF, 84);
         }, kMayLoad},
    };
    DocWindow w;
    const int windows = CountThreadWindows();
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = sample;
        c.change(bytes);
        const std::string path = TempDir() + "\\hostile.pkd";
        WriteFileBytes(path, bytes);
        Messages().clear();
        const BOOL ok = w.doc->OnOpenDocument(path.c_str());
        if (!ok) {
            EXPECT_NE(c.outcome, kLoads) << c.name << " refused";
            ASSERT_EQ(Messages().size(), 1u) << c.name;
            EXPECT_EQ(Messages()[0], "Unexpected file format.") << c.name;
        } else {
            EXPECT_NE(c.outcome, kRefused) << c.name << " loaded";
            // A sane document: it draws and saves.
            Canvas canvas(400, 300);
            canvas.Scale4();
            for (int i = 0; i < 4; ++i) {
                w.doc->Part(i)->Draw(CDC::FromHandle(canvas.dc));
                w.doc->Part(i)->SetPrinting(1);
                w.doc->Part(i)->Draw(CDC::FromHandle(canvas.dc));
                w.doc->Part(i)->SetPrinting(0);
            }
            const std::vector<BYTE> again = Save(*w.doc);
            PkdLayout l;
            EXPECT_TRUE(ScanPkd(again.data(), again.size(), l)) << c.name;
        }
        if (std::string(c.name) == "unknown ids") {
            EXPECT_EQ(w.doc->Part(0)->ZOrder().size(), p0.objects.size());
        }
        w.doc->OnNewDocument();
        PumpMessages();
        EXPECT_EQ(CountThreadWindows(), windows) << c.name;
    }
}

// The document counts as changed only when the label differs from what was last made new,
// opened or saved: looking at it, selecting, and a change taken back leave it unchanged.
TEST_F(DocFile, ChangedOnlyWhenTheLabelDiffersFromTheStoredOne)
{
    const std::string path = TempDir() + "\\changed.pkd";
    DocWindow w;
    w.C();  // every view event fetches the controller
    EXPECT_FALSE(w.doc->IsModified()) << "a new, untouched document";
    w.Make(kToolRect, 200, 200, 600, 500);
    EXPECT_TRUE(w.doc->IsModified());
    w.Undo();
    EXPECT_FALSE(w.doc->IsModified()) << "the change taken back";
    w.Redo();
    EXPECT_TRUE(w.doc->IsModified());
    ASSERT_TRUE(w.doc->OnSaveDocument(path.c_str()));
    EXPECT_FALSE(w.doc->IsModified()) << "saved";
    w.Click(3000, 3000);
    ASSERT_TRUE(w.doc->OnOpenDocument(path.c_str()));
    w.Click(300, 300);
    ASSERT_NE(w.P().SelectedObject(), nullptr);
    EXPECT_FALSE(w.doc->IsModified()) << "opened and an object selected";
    w.C().Key(VK_LEFT);
    EXPECT_TRUE(w.doc->IsModified()) << "moved";
    DeleteFileA(path.c_str());
}

// An object that cannot be stored whole (a text effect without its inner text) makes Save
// fail with the program's message; the file on disk stays as it was and no temporary file is
// left: a document is never written that cannot be read back.
TEST_F(DocFile, SaveNeverWritesARecordTheReaderRefuses)
{
    const std::string dir = TempDir() + "\\save";
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string path = dir + "\\kept.pkd";
    const std::vector<BYTE> before(32, 0);
    WriteFileBytes(path, before);
    DocWindow w;
    w.Make(kToolRect, 200, 200, 600, 500);
    auto* lone = new CTextEffectObject;  // never attached: no inner text
    lone->SetRect(CRect(1000, 1000, 1600, 1600));
    w.P().AppendObject(lone);
    Messages().clear();
    EXPECT_FALSE(w.doc->OnSaveDocument(path.c_str()));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Failed to save document.");
    EXPECT_EQ(ReadFileBytes(path), before);
    WIN32_FIND_DATAA fd;
    int files = 0;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    for (BOOL more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &fd))
        files += !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
    EXPECT_EQ(files, 1) << "a temporary file was left";
    DeleteFileA(path.c_str());
}

// Without a window for rich text (no view, as when the window handles run out) the load
// ends cleanly.
TEST_F(DocFile, NoWindowForRichTextEndsTheLoadCleanly)
{
    const std::vector<BYTE> sample = RichSample();
    const std::string path = TempDir() + "\\noview.pkd";
    WriteFileBytes(path, sample);
    SetLabelMessageSink(CollectMessage);
    AfxSetMessageBoxHook(CollectBox);
    auto doc = std::make_unique<CPlakdorDoc>();
    doc->m_bAutoDelete = FALSE;
    EXPECT_FALSE(doc->OnOpenDocument(path.c_str()));
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "Failed to open document.");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(doc->Part(i)->ZOrder().empty());
    doc.reset();
}

} // namespace
