// Stored records of the label objects against the independent codec (fixtures made by
// plakdor_fixtures.py), new records, damaged records.
#include <gtest/gtest.h>

#include "LabelObject.h"
#include "PictureObject.h"
#include "ShapeObjects.h"
#include "plakdor_test_util.h"

#include <cstring>
#include <map>
#include <memory>
#include <sstream>

using namespace plakdor_test;

namespace {

// Reads two hex digits per byte, so "4142" gives 0x41 and 0x42. The bound i + 1 < size drops an
// odd last digit, and empty text gives an empty vector.
std::vector<BYTE> Hex(const std::string& s)
{
    std::vector<BYTE> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(BYTE(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

// Picks the class by type number. Any other number gets the plain base object with that number put
// in its type field, so such records can be built and read as well.
std::unique_ptr<CLabelObject> MakeObject(int type)
{
    switch (type) {
    case kTypeRect: return std::make_unique<CRectObject>();
    case kTypeEllipse: return std::make_unique<CEllipseObject>();
    case kTypeLine: return std::make_unique<CLineObject>();
    case kTypePicture: return std::make_unique<CPictureObject>();
    default: {
        auto o = std::make_unique<CLabelObject>();
        o->type = type;
        return o;
    }
    }
}

// Builds an object from a fields file of the fixture script.
std::unique_ptr<CLabelObject> FromFields(const std::string& text)
{
    // Each line splits at its first space, so a value may hold spaces itself, as "rect" does with
    // its four numbers. Lines without a space are skipped, and a repeated key keeps its last
    // value.
    std::map<std::string, std::string> f;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t sp = line.find(' ');
        if (sp != std::string::npos)
            f[line.substr(0, sp)] = line.substr(sp + 1);
    }
    auto o = MakeObject(std::stoi(f["type"]));
    CObjectProps& p = o->props;
    // Goes through long long because an unsigned 32-bit value such as 4294967295 would make stoi
    // throw; the cast to int turns it into -1 with the same bits.
    auto i = [&](const char* k) { return int(std::stoll(f[k])); };
    // Doubles come as the hex of their eight bytes in memory order, so they arrive bit for bit,
    // with no rounding through decimal text.
    auto d = [&](const char* k) {
        double v;
        const auto b = Hex(f[k]);
        std::memcpy(&v, b.data(), 8);
        return v;
    };
    p.lineColour = COLORREF(i("lineColour"));
    p.fillColour = COLORREF(i("fillColour"));
    p.spare = i("spare");
    p.lineThickness = i("lineThickness");
    p.linePattern = i("linePattern");
    p.fillStyle = i("fillStyle");
    p.effectType = i("effectType");
    p.effectQuality = i("effectQuality");
    p.serialSource = i("serialSource");
    p.serialStart = i("serialStart");
    p.pictureKind = i("pictureKind");
    p.adjust.rotate90 = i("rotate90");
    p.adjust.mirrorVertical = i("mirrorVertical");
    p.adjust.mirrorHorizontal = i("mirrorHorizontal");
    p.ringInner = d("ringInner");
    p.ringOuter = d("ringOuter");
    p.angleStart = d("angleStart");
    p.angleSpan = d("angleSpan");
    p.rotationAngle = d("rotationAngle");
    p.radius = d("radius");
    p.adjust.cropBottom = d("cropBottom");
    p.adjust.cropLeft = d("cropLeft");
    p.adjust.cropRight = d("cropRight");
    p.adjust.cropTop = d("cropTop");
    p.adjust.brightness = d("brightness");
    const auto t = Hex(f["text"]);
    // The explicit length keeps zero bytes inside the text, which a plain C string would end at.
    p.text = CString(reinterpret_cast<const char*>(t.data()), int(t.size()));
    // The whole structure is copied raw, including what follows the face name's terminator, since
    // the records are compared byte by byte. The field must supply at least sizeof charFormat
    // bytes.
    const auto cf = Hex(f["charFormat"]);
    std::memcpy(&p.charFormat, cf.data(), sizeof p.charFormat);
    std::istringstream r(f["rect"]);
    r >> o->rect.left >> o->rect.top >> o->rect.right >> o->rect.bottom;
    o->generated = i("generated");
    // Set last and from its own key: "type" chose the class above, while "typeField" is the value
    // the object carries, and the two may differ.
    o->type = i("typeField");
    return o;
}

} // namespace

// Each codec-made record equals what the object writes from the same fields, and the object
// reads the codec's bytes back to the same record.
TEST(LabelRecords, CodecRecordsBothWays)
{
    const std::string dir = FixtureDir();
    ASSERT_FALSE(dir.empty()) << "run through plakdor_fixtures.py";
    const auto cases = ListFiles(dir, "*.fields");
    // Without a minimum count, an empty listing would skip the loop and pass.
    ASSERT_GE(cases.size(), 5u);
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        // Cuts the seven characters of ".fields", so both files of a case share one base name.
        const std::string base = dir + "\\" + name.substr(0, name.size() - 7);
        const auto fields = ReadFileBytes(base + ".fields");
        const auto codecBytes = ReadFileBytes(base + ".bin");
        auto o = FromFields(std::string(fields.begin(), fields.end()));
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { o->Serialize(ar); }), codecBytes);

        // A TypeId of 0 names no class of its own, so the type field decides then.
        auto back = MakeObject(o->TypeId() ? o->TypeId() : o->type);
        // Starts at -1 so that the 0 expected below must come from the load, showing that the
        // record was consumed to its last byte.
        LONGLONG left = -1;
        ASSERT_TRUE(LoadBytes(codecBytes, [&](CArchive& ar) { back->Serialize(ar); }, &left));
        EXPECT_EQ(left, 0);
        EXPECT_EQ(back->rect, o->rect);
        EXPECT_EQ(back->props.text, o->props.text);
        // Writing the object again covers the fields that are not compared one by one.
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { back->Serialize(ar); }), codecBytes);
    }
}

// Two new records are equal bytes, 655 of them, with the defaults at their places.
TEST(LabelRecords, NewRecordsAreEqual)
{
    CObjectProps a, b;
    const auto ba = StoreBytes([&](CArchive& ar) { a.Serialize(ar); });
    EXPECT_EQ(ba, StoreBytes([&](CArchive& ar) { b.Serialize(ar); }));
    ASSERT_EQ(ba.size(), 655u);
    int thickness;
    std::memcpy(&thickness, &ba[12], 4);
    EXPECT_EQ(thickness, 1);
    double radius;
    std::memcpy(&radius, &ba[25 + 40], 8);
    // 40 is five doubles of eight bytes past offset 25. The values are copied out with memcpy
    // because such offsets are not aligned.
    EXPECT_EQ(radius, 1100.0);
    LONG height;
    // The character format starts at 93; 12 and 26 are the offsets of yHeight and szFaceName in
    // CHARFORMAT. The height is in twips, so 720 is 36 points.
    std::memcpy(&height, &ba[93 + 12], 4);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ba[93 + 26])), "Arial");
    double brightness;
    // The last field: 647 + 8 = 655, the record's full size.
    std::memcpy(&brightness, &ba[647], 8);
    EXPECT_EQ(brightness, 1.0);
}

// A record cut anywhere ends in an archive error, never in a half-read object taken as whole.
TEST(LabelRecords, TruncatedRecordsFail)
{
    CRectObject r;
    r.props.text = "abc";
    const auto bytes = StoreBytes([&](CArchive& ar) { r.Serialize(ar); });
    // The cuts run from no data at all to a record lacking just its last byte.
    for (size_t cut : {size_t(0), size_t(10), size_t(24), size_t(100), size_t(600), bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<BYTE> part(bytes.begin(), bytes.begin() + long(cut));
        CRectObject back;
        EXPECT_FALSE(LoadBytes(part, [&](CArchive& ar) { back.Serialize(ar); }));
    }
}

// Hostile stored values are kept but made safe where they are used.
TEST(LabelRecords, HostileValuesMadeSafeForUse)
{
    CObjectProps p;
    // Fills the array to its end with no terminator, so the usable copy must give up one
    // character: 31 of 32.
    std::memset(p.charFormat.szFaceName, 'A', sizeof p.charFormat.szFaceName);
    p.charFormat.cbSize = 9999;
    p.charFormat.yHeight = 1 << 30;
    const CHARFORMAT2A cf = p.SafeCharFormat();
    EXPECT_EQ(cf.cbSize, sizeof(CHARFORMAT2A));
    EXPECT_EQ(std::strlen(cf.szFaceName), 31u);
    EXPECT_LE(cf.yHeight, 32760);
    EXPECT_EQ(p.charFormat.cbSize, 9999u) << "stored value kept";
    // Values beyond either end go to the nearest limit: 70 draws as 5 and -3 as 1.
    p.lineThickness = 70;
    EXPECT_EQ(p.DrawThickness(), 5);
    p.lineThickness = -3;
    EXPECT_EQ(p.DrawThickness(), 1);
    p.effectQuality = 9;
    EXPECT_EQ(p.DrawQuality(), 2);
    // NaN and infinity take the fallback 1.0, not a limit, whereas the finite 50 is clamped to the
    // upper limit 10.
    EXPECT_EQ(SafeDouble(std::numeric_limits<double>::quiet_NaN(), 0, 10, 1.0), 1.0);
    EXPECT_EQ(SafeDouble(std::numeric_limits<double>::infinity(), 0, 10, 1.0), 1.0);
    EXPECT_EQ(SafeDouble(50, 0, 10, 1.0), 10.0);
}
