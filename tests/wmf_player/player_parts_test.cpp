// The metafile player's parts that do not need the player library: shapes
// cut to the picture, the bytes of symbol faces, and the file as the
// player is given it.

#include <gtest/gtest.h>

#include <cstring>

#include "clip_geometry.h"
#include "font_bytes.h"
#include "metafile_rewrite.h"

namespace {

using namespace wmf_player;

bool AllInside(const QPolygonF& p, const QRectF& box) {
    for (const QPointF& q : p)
        if (q.x() < box.left() - 1e-9 || q.x() > box.right() + 1e-9 || q.y() < box.top() - 1e-9 ||
            q.y() > box.bottom() + 1e-9)
            return false;
    return true;
}

TEST(ClipGeometry, ShapesAreCutToTheBoxAndKeepWhatIsInside) {
    const QRectF box(0, 0, 100, 50);
    const QPolygonF inside({{10, 10}, {90, 10}, {50, 40}});
    EXPECT_EQ(ClipPolygon(inside, box), inside);

    // A triangle reaching far out: what is left lies in the box, and the
    // part inside (the corner at 10, 10) is kept.
    const QPolygonF reaching({{10, 10}, {1e7, 10}, {10, 1e7}});
    const QPolygonF cut = ClipPolygon(reaching, box);
    EXPECT_TRUE(AllInside(cut, box));
    EXPECT_TRUE(cut.contains(QPointF(10, 10)));

    // 65535 points all far outside leave nothing to draw.
    QPolygonF far;
    for (int i = 0; i < 65535; ++i) far.append(QPointF(1e6 + (i % 2) * 10, i));
    EXPECT_TRUE(ClipPolygon(far, box).isEmpty());

    // A line through the box keeps only its inside piece; one beside it, none.
    const auto pieces = ClipPolyline(QPolygonF({{-100, 25}, {200, 25}}), box);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].front(), QPointF(0, 25));
    EXPECT_EQ(pieces[0].back(), QPointF(100, 25));
    EXPECT_TRUE(ClipPolyline(QPolygonF({{-100, 60}, {200, 60}}), box).empty());

    // However large the ellipse, its outline has a bounded number of points.
    EXPECT_LE(EllipsePoints(QRectF(-1e6, -1e6, 2e6, 2e6), 0, 6.3).size(), 4097);
    EXPECT_GE(EllipsePoints(QRectF(0, 0, 4, 4), 0, 6.3).size(), 9);
}

TEST(FontBytes, SymbolFacesDrawTheirSignsAndTextIsWindows1252) {
    const struct {
        const char* face;
        const char* bytes;
        const char16_t* text;
    } cases[] = {
        {"Symbol", "abpD", u"αβπΔ"},
        {"symbol", "\xB4\xB9\xA3\xD6\xE5\xF2", u"×≠≤√∑∫"},
        {"Wingdings", "\xFC\xFB J", u"✓✗ ☺"},
        {"Times New Roman", "\x80 caf\xE9", u"€ café"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeFontBytes(c.bytes, int(std::strlen(c.bytes)), KindOfFace(QString::fromLatin1(c.face))),
                  QString::fromUtf16(c.text))
            << c.face;
}

// Windows faces are drawn by fonts of the same metrics that the program
// installs, not by whatever a machine's fontconfig picks for the name.
TEST(FontBytes, WindowsFacesGoToTheirInstalledLookalikes) {
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"Arial", "Liberation Sans"},        {" arial ", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
        {"Symbol", "DejaVu Sans"},           {"Wingdings 2", "DejaVu Sans"},
        {"Garamond", "Garamond"},
    };
    for (const auto& c : cases) {
        const QString face = QString::fromLatin1(c.face);
        EXPECT_EQ(ScreenFamilyFor(face, KindOfFace(face)), QString::fromLatin1(c.family)) << c.face;
    }
}

// The player is given a plain file in the text mode, starting in the
// picture's window, with font cell heights made character heights.
TEST(MetafileRewrite, PlayerGetsAPlainTextModeFileStartingInThePicturesWindow) {
    std::vector<std::uint8_t> f = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 40, 0, 30, 0, 96, 0, 0, 0, 0, 0, 0, 0};
    auto put16 = [&](unsigned v) {
        f.push_back(v & 0xFF);
        f.push_back(v >> 8);
    };
    for (unsigned v : {1u, 9u, 0x300u, 0u, 0u, 1u, 6u, 0u, 0u}) put16(v);
    for (unsigned v : {4u, 0u, 0x0103u, 8u}) put16(v);                            // SetMapMode anisotropic
    for (unsigned v : {6u, 0u, 0x02FBu, 20u, 0u, 0u}) put16(v);                   // CreateFontIndirect, cell 20
    for (unsigned v : {3u, 0u, 0u}) put16(v);                                     // EOF
    platform::wmf::Layout layout;
    ASSERT_EQ(platform::wmf::Scan(f.data(), f.size(), layout).error, platform::wmf::ScanError::None);

    const std::vector<std::uint8_t> out = RewriteForPlayer(f.data(), layout);
    auto u16 = [&](std::size_t at) { return unsigned(out[at] | out[at + 1] << 8); };
    ASSERT_EQ(out.size(), 18u + 10 + 10 + 8 + 12 + 6);
    EXPECT_EQ(u16(0), 1u);                       // a standard header first: no placeable one
    EXPECT_EQ(u16(6) | u16(8) << 16, out.size() / 2);
    EXPECT_EQ(u16(22), 0x020Bu);                 // SetWindowOrg (0, 0)
    EXPECT_EQ(u16(32), 0x020Cu);                 // SetWindowExt (y 30, x 40)
    EXPECT_EQ(u16(34), 30u);
    EXPECT_EQ(u16(36), 40u);
    EXPECT_EQ(u16(42), 0x0103u);
    EXPECT_EQ(u16(44), 1u);                      // the text mode
    EXPECT_EQ(std::int16_t(u16(52)), -17);       // 20 * 0.87, as a character height
}

}  // namespace
