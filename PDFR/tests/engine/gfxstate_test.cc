// The graphics state against Poppler's own as an oracle, the flip flag and the text sizes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <GfxState.h>

#include "PDFR/GfxState.h"

namespace {

// Compares the geometry a device would read from both states: the six CTM entries, the page size
// and the clip box, each within 1e-9. `what` names the case in every failure message.
void expectSameGeometry(const pdfr::GfxState& ours, const ::GfxState& oracle, const char* what)
{
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(ours.getCTM()[i], oracle.getCTM()[i], 1e-9) << what << " ctm[" << i << "]";
    EXPECT_NEAR(ours.getPageWidth(), oracle.getPageWidth(), 1e-9) << what;
    EXPECT_NEAR(ours.getPageHeight(), oracle.getPageHeight(), 1e-9) << what;
    // getClipBBox fills xMin, yMin, xMax, yMax in that order, so a[i] and b[i] hold the same edge
    // of the box.
    double a[4], b[4];
    ours.getClipBBox(&a[0], &a[1], &a[2], &a[3]);
    oracle.getClipBBox(&b[0], &b[1], &b[2], &b[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9) << what << " clip[" << i << "]";
}

// Covers 2 boxes × 2 resolutions × 4 rotations × 2 orientations, 32 pairs in all. Each pair is
// checked fresh, then after a cm and a clip, then by mapping a point and a width.
TEST(GfxState, MatchesPopplerAtEveryRotationResolutionAndOrientation)
{
    // The second box starts at 100, 50, so the page origin's offset enters the CTM and the clip
    // box; the first box alone would never show an error in that offset.
    const PDFRectangle boxes[] = {{0, 0, 612, 792}, {100, 50, 400, 300}};
    for (const PDFRectangle& box : boxes) {
        for (double dpi : {72.0, 100.0}) {
            for (int rotate : {0, 90, 180, 270}) {
                for (bool upsideDown : {false, true}) {
                    // Only x1 goes into the label; it is 0 or 100, which is enough to tell the two
                    // boxes apart.
                    std::string what = "box " + std::to_string(box.x1) + " dpi " +
                                       std::to_string(dpi) + " rotate " + std::to_string(rotate) +
                                       (upsideDown ? " upside down" : "");
                    // Poppler's state takes a horizontal and a vertical resolution, and both get
                    // the one dpi that ours takes.
                    pdfr::GfxState ours(dpi, &box, rotate, upsideDown);
                    ::GfxState oracle(dpi, dpi, &box, rotate, upsideDown);
                    expectSameGeometry(ours, oracle, what.c_str());

                    // A scaled, shifted matrix and a clip to a triangle.
                    ours.concatCTM(0.5, 0.2, -0.1, 2, 30, 40);
                    oracle.concatCTM(0.5, 0.2, -0.1, 2, 30, 40);
                    // The same triangle goes into both states under the same concatenated matrix,
                    // so any difference after clip lies in how the clip box is derived from the
                    // transformed path.
                    ours.moveTo(10, 10);
                    ours.lineTo(200, 30);
                    ours.lineTo(90, 250);
                    ours.closePath();
                    oracle.moveTo(10, 10);
                    oracle.lineTo(200, 30);
                    oracle.lineTo(90, 250);
                    oracle.closePath();
                    ours.clip();
                    oracle.clip();
                    expectSameGeometry(ours, oracle, (what + " after cm and clip").c_str());

                    double x1, y1, x2, y2;
                    // transform sends the user point 33, 44 through the full CTM, and
                    // transformWidth scales a width of 3 by it; both must agree with the oracle
                    // too.
                    ours.transform(33, 44, &x1, &y1);
                    oracle.transform(33, 44, &x2, &y2);
                    EXPECT_NEAR(x1, x2, 1e-9) << what;
                    EXPECT_NEAR(y1, y2, 1e-9) << what;
                    EXPECT_NEAR(ours.transformWidth(3), oracle.transformWidth(3), 1e-9) << what;
                }
            }
        }
    }
}

// In these cases the flag is set exactly when the matrix just concatenated flips y (d < 0) and
// shifts x right (e > 0). d = -1 with e = 0 or e = -10 leaves it clear, while d = -0.5 with e = 5
// sets it. Each row is judged on its own matrix, not on the product with earlier rows.
TEST(GfxState, FlipFlagFollowsTheLastConcatenatedMatrixAndIsRestoredByQ)
{
    const PDFRectangle box(0, 0, 612, 792);
    struct Case
    {
        const char* name;
        double m[6];
        bool flip;
    };
    const Case cases[] = {
        {"y mirrored without shift", {1, 0, 0, -1, 0, 792}, false},
        {"y mirrored and shifted right", {1, 0, 0, -1, 10, 792}, true},
        {"identity clears it", {1, 0, 0, 1, 0, 0}, false},
        {"mirrored, shifted left", {1, 0, 0, -1, -10, 0}, false},
        {"not mirrored, shifted right", {1, 0, 0, 1, 10, 0}, false},
        {"mirrored, shifted right, no y shift", {2, 0, 0, -0.5, 5, 0}, true},
    };
    // A fresh state has had no matrix concatenated, so the flag starts clear.
    pdfr::GfxState state(72, &box, 0, false);
    EXPECT_FALSE(state.flipFlag);
    for (const Case& c : cases) {
        state.concatCTM(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5]);
        EXPECT_EQ(state.flipFlag, c.flip) << c.name;
    }

    // q, a flipping cm, Q: the flag before q comes back.
    pdfr::GfxState* s = new pdfr::GfxState(72, &box, 0, false);
    // save and restore return the state to use next, so the test keeps only the pointer they
    // return and deletes the last one. This matrix flips y with e = 0, so the flag is clear before
    // the q.
    s->concatCTM(1, 0, 0, -1, 0, 792);
    ASSERT_FALSE(s->flipFlag);
    s = s->save();
    s->concatCTM(1, 0, 0, -1, 10, 792);
    EXPECT_TRUE(s->flipFlag);
    s = s->restore();
    EXPECT_FALSE(s->flipFlag);
    // The reverse order: the flag is set before q, an identity cm inside clears it, and Q must
    // bring the set flag back.
    s->concatCTM(1, 0, 0, -1, 10, 792);
    s = s->save();
    s->concatCTM(1, 0, 0, 1, 0, 0);
    EXPECT_FALSE(s->flipFlag);
    s = s->restore();
    EXPECT_TRUE(s->flipFlag);
    delete s;
}

// Tf writes the font size and both text sizes together, and a q/Q pair must save and restore all
// three as one.
TEST(GfxState, FontOperatorWritesAllThreeSizesAndQRestoresThem)
{
    const PDFRectangle box(0, 0, 612, 792);
    pdfr::GfxState* s = new pdfr::GfxState(72, &box, 0, false);
    // Before the first Tf every size is 0, and so is the transformed size.
    EXPECT_EQ(s->getFontSize(), 0);
    EXPECT_EQ(s->getTransformedFontSize(), 0);

    // 12 is set outside the q and 8 inside it, so reading 12 in all three after Q shows that each
    // size was saved with the state.
    s->setFont(nullptr, 12);
    s = s->save();
    s->setFont(nullptr, 8);
    EXPECT_EQ(s->getFontSize(), 8);
    EXPECT_EQ(s->getHorizTextSize(), 8);
    EXPECT_EQ(s->getVertTextSize(), 8);
    s = s->restore();
    EXPECT_EQ(s->getFontSize(), 12);
    EXPECT_EQ(s->getHorizTextSize(), 12);
    EXPECT_EQ(s->getVertTextSize(), 12);
    // One save followed by one restore leaves the base state, with nothing saved under it.
    EXPECT_FALSE(s->hasSaves());
    // Restoring without a saved state keeps the state.
    EXPECT_EQ(s->restore(), s);
    delete s;
}

TEST(GfxState, FontMatrixAndTransformedSizeScaleByTheTextSizes)
{
    const PDFRectangle box(0, 0, 612, 792);
    pdfr::GfxState state(72, &box, 0, false); // identity CTM: 72 dpi, y upwards, origin 0 0
    // The text matrix stretches x by 2 only, so the font matrix is 2 × 10 = 20 across and 1 × 10 =
    // 10 up. The transformed size, 10, follows the vertical column alone and ignores the 2.
    state.setTextMat(2, 0, 0, 1, 0, 0);
    state.setFont(nullptr, 10);
    double m11, m12, m21, m22;
    state.getFontTransMat(&m11, &m12, &m21, &m22);
    EXPECT_DOUBLE_EQ(m11, 20);
    EXPECT_DOUBLE_EQ(m12, 0);
    EXPECT_DOUBLE_EQ(m21, 0);
    EXPECT_DOUBLE_EQ(m22, 10);
    EXPECT_DOUBLE_EQ(state.getTransformedFontSize(), 10);

    // The same as Poppler's, which uses the font size alone.
    ::GfxState oracle(72, 72, &box, 0, false);
    // A skewed text matrix and a CTM with shear and shift go to both states. Ours keeps its
    // earlier font size of 10, which the oracle is given here.
    oracle.setTextMat(2, 0.5, -0.3, 1, 0, 0);
    oracle.setFont(nullptr, 10);
    oracle.concatCTM(1.5, 0.1, 0.2, 0.7, 3, 4);
    state.setTextMat(2, 0.5, -0.3, 1, 0, 0);
    state.concatCTM(1.5, 0.1, 0.2, 0.7, 3, 4);
    double o11, o12, o21, o22;
    state.getFontTransMat(&m11, &m12, &m21, &m22);
    oracle.getFontTransMat(&o11, &o12, &o21, &o22);
    EXPECT_NEAR(m11, o11, 1e-9);
    EXPECT_NEAR(m12, o12, 1e-9);
    EXPECT_NEAR(m21, o21, 1e-9);
    EXPECT_NEAR(m22, o22, 1e-9);
    EXPECT_NEAR(state.getTransformedFontSize(), oracle.getTransformedFontSize(), 1e-9);
}

TEST(GfxState, RestoreHandsThePathAndTextPositionOn)
{
    const PDFRectangle box(0, 0, 612, 792);
    pdfr::GfxState* s = new pdfr::GfxState(72, &box, 0, false);
    s->setLineWidth(3);
    s = s->save();
    s->setLineWidth(7);
    s->moveTo(5, 6);
    s->lineTo(50, 60);
    s->setTextMat(1, 0, 0, 1, 100, 200);
    s->textMoveTo(10, 20);
    // Line width comes back as 3, but the path and text position set inside the q outlast the Q.
    // The current point went through the inner text matrix: 100 + 10 = 110 and 200 + 20 = 220. The
    // line start keeps the untransformed 10, 20.
    s = s->restore();
    EXPECT_EQ(s->getLineWidth(), 3);
    EXPECT_TRUE(s->isPath());
    EXPECT_EQ(s->getCurX(), 110);
    EXPECT_EQ(s->getCurY(), 220);
    EXPECT_EQ(s->getLineX(), 10);
    EXPECT_EQ(s->getLineY(), 20);
    EXPECT_EQ(s->getTextMat()[4], 0); // the text matrix is part of the saved state
    delete s;
}

// 200000 states are chained by save. A deletion that recursed once per state would need that many
// stack frames and could exhaust the stack.
TEST(GfxState, DeepSaveChainIsDeletedWithoutRecursion)
{
    const PDFRectangle box(0, 0, 612, 792);
    pdfr::GfxState* s = new pdfr::GfxState(72, &box, 0, false);
    for (int i = 0; i < 200000; ++i)
        s = s->save();
    delete s;
}

TEST(GfxState, FillColourGoesThroughTheColourSpace)
{
    const PDFRectangle box(0, 0, 612, 792);
    pdfr::GfxState state(72, &box, 0, false);
    state.setFillColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
    GfxColor c;
    // dblToCol and colToDbl convert to and from the fixed-point colour component, so the checks
    // allow 1e-4 for rounding.
    c.c[0] = dblToCol(1);
    c.c[1] = dblToCol(0.5);
    c.c[2] = dblToCol(0);
    state.setFillColor(&c);
    // Reading the RGB from a copy checks that the copy constructor carries the colour space along
    // with the colour.
    pdfr::GfxState copy(state);
    GfxRGB rgb;
    copy.getFillRGB(&rgb);
    EXPECT_NEAR(colToDbl(rgb.r), 1, 1e-4);
    EXPECT_NEAR(colToDbl(rgb.g), 0.5, 1e-4);
    EXPECT_NEAR(colToDbl(rgb.b), 0, 1e-4);
}

// A "q" used to copy a large colour space (a DeviceN of many colorants, a sampled tint) at every
// save: the saved state and its copy now hold the one parse, and a space set on either leaves the
// other's alone.
TEST(GfxState, SavedStatesShareTheirColourSpacesAndKeepTheirOwnOnChange)
{
    const PDFRectangle box(0, 0, 612, 792);
    auto* state = new pdfr::GfxState(72, &box, 0, false);
    state->setFillColorSpace(std::make_shared<GfxDeviceRGBColorSpace>());
    state->setStrokeColorSpace(std::make_shared<GfxDeviceCMYKColorSpace>());
    GfxColorSpace* fill = state->getFillColorSpace();
    GfxColorSpace* stroke = state->getStrokeColorSpace();
    // Equal pointers after save show that the new state refers to the very same colour space
    // objects, with no copy made.
    state = state->save();
    EXPECT_EQ(state->getFillColorSpace(), fill);
    EXPECT_EQ(state->getStrokeColorSpace(), stroke);
    // Setting gray on the top state replaces only its own pointer; the state under it still holds
    // the RGB space, as the checks after restore show.
    state->setFillColorSpace(std::make_shared<GfxDeviceGrayColorSpace>());
    EXPECT_EQ(state->getFillColorSpace()->getMode(), csDeviceGray);
    state = state->restore();
    EXPECT_EQ(state->getFillColorSpace(), fill);
    EXPECT_EQ(state->getFillColorSpace()->getMode(), csDeviceRGB);
    delete state;
}

// The page-turn count reads the CTM at 72 dpi whatever the device's resolution: the unit matrix
// of a state at any dpi carries the very bits of the CTM of a 72-dpi state given the same
// matrices, through saves too.
TEST(GfxState, UnitMatrixIsTheCtmAt72DpiBitForBit)
{
    const PDFRectangle box{0, 0, 612, 792};
    const struct
    {
        const char* name;
        std::vector<std::array<double, 6>> matrices;
    } cases[] = {
        {"none", {}},
        {"scaled and shifted", {{0.5, 0.2, -0.1, 2, 30, 40}}},
        {"45 degrees", {{0.70710678, 0.70710678, -0.70710678, 0.70710678, 100, 0}}},
        {"turned twice", {{0, 1, -1, 0, 612, 0}, {0.1, 0.3, -0.3, 0.1, 7, 9}}},
        {"mirrored", {{-1, 0, 0, 1, 612, 0}, {1.0 / 3, 0, 0, 1.0 / 7, 0, 0}}},
    };
    for (const auto& c : cases)
        for (double dpi : {100.0, 150.0, 300.0})
            for (int rotate : {0, 90, 180, 270})
                for (bool upsideDown : {false, true}) {
                    SCOPED_TRACE(std::string(c.name) + " dpi " + std::to_string(dpi) + " rotate " +
                                 std::to_string(rotate) + (upsideDown ? " upside down" : ""));
                    // at72 takes every matrix without saves and serves as the reference. state, at
                    // another dpi, saves after each matrix, so its unit matrix must pass through
                    // save as well as through concatCTM.
                    pdfr::GfxState at72(72, &box, rotate, upsideDown);
                    auto* state = new pdfr::GfxState(dpi, &box, rotate, upsideDown);
                    for (const auto& m : c.matrices) {
                        at72.concatCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
                        state->concatCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
                        state = state->save();
                    }
                    for (int i = 0; i < 4; ++i) {
                        // EXPECT_EQ rather than NEAR, because the linear part must match bit for
                        // bit; only entries 0 to 3 are compared, not the translation. With no
                        // matrices, no save is taken and the two base states are compared.
                        EXPECT_EQ(state->getUnitCTM()[i], at72.getCTM()[i]) << i;
                        EXPECT_EQ(at72.getUnitCTM()[i], at72.getCTM()[i]) << i;
                    }
                    // Restores down to the base state, which is the one deleted.
                    while (state->hasSaves())
                        state = state->restore();
                    delete state;
                }
}

} // namespace
