// The preview's sizes as plain functions: zoom box entries, the page panel,
// the placement of one or two pages, the zoom tool's steps and limits, the
// zoom label and the measuring grid.
#include "runtime/preview/PreviewForm.h"

#include "common/qtprint.h"

#include <gtest/gtest.h>

using preview::PrinterMetrics;

namespace {

// A4 on a 600-dpi printer, in its pixels.
const PrinterMetrics A4At600{600, 600, 4960, 7016};

} // namespace

// The panel is the paper's pixels divided by the printer's resolution, times the screen's
// resolution and the zoom, with the fraction cut off and not rounded: 4960 / 600 * 96 is 793.6 and
// gives 793. Width and height use their own resolutions, so 2480 pixels at 300 dpi come out as
// wide as 4960 at 600.
TEST(PreviewSizes, ThePagePanelIsThePaperAtTheScreensResolutionAndTheZoom) {
    const struct {
        PrinterMetrics m;
        double screenPpi, zoom;
        QSize panel;
    } cases[] = {
        {A4At600, 96, 1.0, {793, 1122}},
        {A4At600, 96, 2.0, {1587, 2245}},
        {A4At600, 96, 0.25, {198, 280}},
        {A4At600, 120, 1.0, {992, 1403}},
        {{1200, 1200, 14033, 9917}, 96, 1.0, {1122, 793}},  // landscape
        {{300, 600, 2480, 7016}, 96, 1.0, {793, 1122}},     // unequal resolutions
        // The paper as laid out, in inches, at the printer's resolution.
        {PrinterMetrics::of(html::PageGeometry{}, 1200, 1200), 96, 1.0, {793, 1122}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preview::pagePanelSize(c.m, c.screenPpi, c.zoom), c.panel)
            << c.m.paperW << "x" << c.m.paperH << " at " << c.zoom;
}

TEST(PreviewSizes, EachZoomBoxEntryHasItsFactor) {
    // The order matters: zoomFactor takes the position in this list, so an entry inserted or moved
    // here shifts the indexes 3 to 11 tested below.
    EXPECT_EQ(preview::zoomItems(),
              (QStringList{"Fit To Page", "Fit To Width", "Custom", "25%", "50%", "75%", "100%", "125%", "150%",
                           "200%", "300%", "400%"}));
    EXPECT_EQ(preview::unitItems(), (QStringList{"Inches", "Centimeters"}));
    const QSize client(800, 600);
    // Fit To Page goes by the height and Fit To Width by the width: 600 less 20 pixels is 580, or
    // 6.04 inches on the screen, against 11.69 inches of paper, about 0.517. The 3.7 passed in
    // counts for Custom alone. Indexes outside the list, 12 and -1, give 1.0.
    const struct {
        int index;
        double zoom;
    } cases[] = {
        {preview::FitToPage, (580 / 96.0) / (7016 / 600.0)},
        {preview::FitToWidth, (780 / 96.0) / (4960 / 600.0)},
        {preview::Custom, 3.7},
        {3, 0.25}, {4, 0.5}, {5, 0.75}, {6, 1.0}, {7, 1.25}, {8, 1.5}, {9, 2.0}, {10, 3.0}, {11, 4.0},
        {12, 1.0}, {-1, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(preview::zoomFactor(c.index, 3.7, client, 96, A4At600), c.zoom) << c.index;
    // Fitted, the page leaves 20 pixels of the scroll box free.
    EXPECT_NEAR(preview::pagePanelSize(A4At600, 96, preview::zoomFactor(preview::FitToPage, 1, client, 96, A4At600))
                    .height(),
                580, 1);
    // One pixel of tolerance is needed because the panel size cuts its fraction off: a product a
    // hair under 780 comes out as 779.
    EXPECT_NEAR(preview::pagePanelSize(A4At600, 96, preview::zoomFactor(preview::FitToWidth, 1, client, 96, A4At600))
                    .width(),
                780, 1);
}

TEST(PreviewSizes, PagesAreCentredInTheRoomOrSitTenPixelsIn) {
    // The container is the client less one pixel, or the pages with their margins where these need
    // more. One page of 200 starts at (799 - 200) / 2, cut down to 299. Two take 200 + 20 + 200 =
    // 420, so the first starts at 189. Two of 500 need 10 + 500 + 20 + 500 + 10 = 1040.
    const struct {
        const char* name;
        QSize page;
        bool two;
        QSize client, box;
        QSize container;
        // The second position is filled in for a single page too, 20 pixels right of the first
        // page's edge: 299 + 200 + 20 = 519.
        QPoint first, second;
        bool bars;
    } cases[] = {
        {"small page centred", {200, 300}, false, {800, 600}, {804, 604}, {799, 599}, {299, 149}, {519, 149}, false},
        {"two small pages centred side by side", {200, 300}, true, {800, 600}, {804, 604}, {799, 599},
         {189, 149}, {409, 149}, false},
        {"wider than the box", {900, 300}, false, {800, 600}, {804, 604}, {920, 599}, {10, 149}, {930, 149}, true},
        {"taller than the box", {200, 700}, false, {800, 600}, {804, 604}, {799, 720}, {299, 10}, {519, 10}, true},
        {"exactly filling the room", {779, 579}, false, {800, 600}, {800, 600}, {799, 599}, {10, 10}, {809, 10},
         false},
        // Only the one page counts for the scroll bars.
        {"two pages wider than the box, one page not", {500, 300}, true, {800, 600}, {804, 604}, {1040, 599},
         {10, 149}, {530, 149}, false},
    };
    for (const auto& c : cases) {
        const preview::Placement p = preview::placePages(c.page, c.two, c.client, c.box);
        EXPECT_EQ(p.container, c.container) << c.name;
        EXPECT_EQ(p.first, c.first) << c.name;
        EXPECT_EQ(p.second, c.second) << c.name;
        EXPECT_EQ(p.scrollBars, c.bars) << c.name;
    }
}

// The limit is tested on the zoom before the step, so the result may pass it: 19.99 is under 20
// and still goes to 29.985, and 0.12 is over 0.1 and goes to 0.08. From 20 upwards zooming in
// changes nothing, nor does zooming out from 0.1 downwards. A step out divides by 1.5.
TEST(PreviewSizes, TheZoomToolStepsByHalfAndStopsAtItsLimits) {
    const struct {
        double from;
        bool in;
        double to;
    } cases[] = {
        {18, true, 27},    {27, true, 27},     {19.99, true, 29.985}, {20, true, 20},  {1, true, 1.5},
        {0.12, false, 0.08}, {0.08, false, 0.08}, {0.1, false, 0.1},  {1.5, false, 1.0}, {30, false, 20},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.in ? preview::zoomIn(c.from) : preview::zoomOut(c.from), c.to)
            << (c.in ? "in from " : "out from ") << c.from;
}

TEST(PreviewSizes, TheZoomLabelIsAWholeGroupedPercentage) {
    const struct {
        double zoom;
        const char* label;
    } cases[] = {
        {1.0, "100%"}, {1.333, "133%"}, {1.125, "113%"}, {27, "2,700%"}, {0.25, "25%"},
        {0.08, "8%"},  {0.125, "13%"},  {12.5, "1,250%"}, {0.004, "0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preview::zoomLabel(c.zoom), QString::fromLatin1(c.label)) << c.zoom;
}

// The number of lines is the paper's length in units, rounded: 1470 / 600 is 2.45 and gives 2,
// 1530 / 600 is 2.55 and gives 3. Line i lies at i * ppi / factor, rounded from the exact product,
// so errors do not add up: at 236.22 pixels a centimetre the third line is at 709, not 708.
TEST(PreviewSizes, GridLinesFallOnEveryInchOrCentimetreOfThePaper) {
    const struct {
        const char* name;
        double paper, ppi, factor;
        std::vector<int> lines;
    } cases[] = {
        {"A4 width in inches", 4960, 600, 1, {600, 1200, 1800, 2400, 3000, 3600, 4200, 4800}},
        // 11.69 inches round to 12 lines: the last one lies past the edge and is not seen.
        {"A4 height in inches", 7016, 600, 1,
         {600, 1200, 1800, 2400, 3000, 3600, 4200, 4800, 5400, 6000, 6600, 7200}},
        {"a paper just short of half an inch more", 1470, 600, 1, {600, 1200}},
        {"and just past it", 1530, 600, 1, {600, 1200, 1800}},
        {"centimetres at 600 dpi", 1200, 600, 2.54, {236, 472, 709, 945, 1181}},
        // Halves go to the even neighbour: 2.5 -> 2, 7.5 -> 8, 12.5 -> 12, 17.5 -> 18.
        {"halves round to even", 20, 5, 2, {2, 5, 8, 10, 12, 15, 18, 20}},
        {"no paper", 0, 600, 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preview::gridLines(c.paper, c.ppi, c.factor), c.lines) << c.name;
    // 4960 / 600 * 2.54 is 20.997, which rounds to 21 lines; cutting the fraction off would lose
    // one.
    EXPECT_EQ(preview::gridLines(4960, 600, 2.54).size(), 21u);
}
