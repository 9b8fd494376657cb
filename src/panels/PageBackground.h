#pragma once

namespace strivela {

class GreyPage;

// The colour the panels are printed on, read from the page's border: paper, a black or a
// coloured gutter. A page whose border is mostly art (a cover, a splash printed to the edge)
// has no such colour, and the whole page is then one panel.
struct PageBackground {
    int level = 0;        // grey level of the gutters
    int tolerance = 0;    // how far paper grain and print noise stray from it
    double share = 0.0;   // part of the border close to that level

    bool isReliable() const { return share >= 0.5; }
    // Paper near white takes anything lighter still, and a black gutter anything darker; and
    // both take more on the side of the ink, since a narrow gutter between two dark panels
    // comes out greyer than the paper in a scan or a JPEG. A coloured gutter takes its own
    // colour's band only.
    bool matches(int grey) const;

    static PageBackground estimate(const GreyPage& page);
};

} // namespace strivela
