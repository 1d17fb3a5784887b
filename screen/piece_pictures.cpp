// The pictures of the pieces: the figure of the hero and the monsters, and each square's share of
// the furniture. The shares of one item join into one drawing across the frame lines when all of
// its squares are drawn; each is drawn alone, only when its own square is revealed.
#include "screen/piece_pictures.h"

#include "screen/picture_steps.h"

namespace {

constexpr PictureStep piecePicturesSteps[] = {
    // 1 is never asked for (empty floor is skipped), but blanks all the same.
    picture(1),
        at(1, 1, "      "),
        same(2, 1),
        at(3, 1, "     "),
    // The figure: the hero and a monster look exactly alike.
    picture(2), picture(99), colour(darkGrey),
        at(1, 1, "   Ω "), colour(lightGrey), then("│"),
        at(2, 1), colour(red), then(" ▄"), colour(darkGrey), then("/│\\"), colour(brown), then("┼"),
        at(3, 1), colour(darkGrey), then("  / \\"),
        colour(white),
    // Long box with a yellow mark, lying (3 4 5): a brown frame running over the frame columns.
    picture(3), colour(brown),  // west end
        at(1, 2, "┌───────"),
        at(2, 2, "│       "),
        at(3, 2, "└───────"),
    picture(4), colour(brown),  // middle
        at(1, 0, "─────────"),
        at(2, 0, "         "),
        at(3, 0, "─────────"),
    picture(5), colour(brown),  // east end
        at(1, 0, "───────┐"),
        at(2, 0), colour(yellow), then(" ║█  "), colour(brown), then("  │"),
        at(3, 0, "───────┘"),
    // Long box with a yellow mark, standing (6 / 7 / 8).
    picture(6), colour(brown),  // north end
        at(1, 1, "┌──────┐"),
        at(2, 1, "│  "), colour(yellow), then("║█"), colour(brown), then("  │"),
        at(3, 1, "│      │"),
    picture(7), colour(brown),  // middle
        at(0, 1, "│      │"),
        same(1, 1),
        same(2, 1),
        same(3, 1),
    picture(8), colour(brown),  // south end
        at(0, 1, "│      │"),
        same(1, 1),
        same(2, 1),
        at(3, 1, "└──────┘"),
    // Table with a box, lying (9 10 11 / 12 13 14), in the colour in force. The box stands across
    // the frame row between 10 and 13; drawn after it, 13 replaces 10's "@#" and "$&" row.
    picture(9),  // north-west
        at(1, 1, "        "),
        at(2, 1, "   ┌────"),
        at(3, 1, "   │    "),
        same(4, 1),
    picture(10),  // north middle, upper half of the box
        at(1, 0, "         "),
        at(2, 0, "─────────"),
        at(3, 0, " ┌──┬──┐ "),
        at(4, 0, " │@#│$&│"),
    picture(11),  // north-east
        at(1, 0, "         "),
        at(2, 0, "─────┐   "),
        at(3, 0, "     │   "),
        same(4, 0),
    picture(12),  // south-west
        at(0, 1, "   │      "),
        at(1, 1, "   │    "),
        at(2, 1, "   └────"),
        at(3, 1, "          "),
    picture(13),  // south middle, lower half of the box
        at(0, 0, " │≈≈│≈≈│  "),
        at(1, 0, " └──┴──┘  "),
        at(2, 0, "─────────"),
        at(3, 1, "         "),
    picture(14),  // south-east
        at(0, 0, "     │   "),
        same(1, 0),
        at(2, 0, "─────┘   "),
        at(3, 1, "        "),
    // Table with a box, standing (15 16 / 17 18 / 19 20), in the colour in force. The halves of
    // the box, drawn by 17 and 18, meet over the frame column between them.
    picture(15),  // north-west
        at(1, 1, "      "),
        at(2, 1, "  ┌──────"),
        at(3, 1, "  │    "),
    picture(16),  // north-east
        at(1, 0, "      "),
        at(2, 0, "───────┐"),
        at(3, 0, "       │"),
    picture(17),  // west middle, west half of the box
        at(0, 1, "  │       "),
        at(1, 1, "  │   ┌────"),
        at(2, 1, "  │   ├────"),
        at(3, 1, "  │   └────"),
    picture(18),  // east middle, east half of the box
        at(0, 0, "       │ "),
        at(1, 0, "───┐   │ "),
        at(2, 0, "───┤   │ "),
        at(3, 0, "───┘   │ "),
    picture(19),  // south-west
        at(0, 1, "  │     "),
        same(1, 1),
        at(2, 1, "  └──────"),
        at(3, 1, "           "),
    picture(20),  // south-east
        at(0, 0, "       │ "),
        same(1, 0),
        at(2, 0, "───────┘ "),
        at(3, 0, "        "),
    // Staircase (21 22 / 23 24), light grey.
    picture(21), colour(lightGrey),  // north-west
        at(1, 1, "┌─────┬──"),
        at(2, 1, "│    ┌┴──"),
        at(3, 1, "│   ┌┴───"),
    picture(22), colour(lightGrey),  // north-east
        at(1, 0, "──┬─────┐"),
        at(2, 0, "──┴┐    │"),
        at(3, 0, "───┴┐   │"),
    picture(23), colour(lightGrey),  // south-west
        at(0, 1, "│  ┌┴────"),
        at(1, 1, "│ ┌┴─────"),
        at(2, 1, "│┌┴──────"),
        at(3, 1, "└┴───────"),
    picture(24), colour(lightGrey),  // south-east
        at(0, 0, "────┴┐  │"),
        at(1, 0, "─────┴┐ │"),
        at(2, 0, "──────┴┐│"),
        at(3, 0, "───────┴┘"),
    // Table with a double edge, lying (25 26 27 / 28 29 30), in the colour in force. 29 writes
    // nothing on its north frame line, so 26's box top and shaft stay there.
    picture(25),  // north-west
        at(1, 1, "        "),
        at(2, 1, "   ┌────"),
        at(3, 1, "   ├────"),
        at(4, 1, "   │    "),
    picture(26),  // north middle
        at(1, 0, "         "),
        at(2, 0, "─────────"),
        same(3, 0),
        at(4, 0, "  ┌─┐ ─««"),
    picture(27),  // north-east
        at(1, 0, "         "),
        at(2, 0, "─────┐   "),
        at(3, 0, "─────┤   "),
        at(4, 0, "     │   "),
    picture(28),  // south-west
        at(0, 1, "   │      "),
        at(1, 1, "   │    "),
        at(2, 1, "   └────"),
        at(3, 1, "          "),
    picture(29),  // south middle
        at(1, 0, "  └─┘ o  "),
        at(2, 0, "─────────"),
        at(3, 1, "         "),
    picture(30),  // south-east
        at(0, 0, "     │   "),
        same(1, 0),
        at(2, 0, "─────┘   "),
        at(3, 1, "        "),
    // Table with a double edge, standing (31 32 / 33 34 / 35 36), in the colour in force.
    picture(31),  // north-west
        at(1, 1, "      "),
        at(2, 1, "  ┌─┬───"),
        at(3, 1, "  │ │   "),
    picture(32),  // north-east
        at(1, 0, "      "),
        at(2, 0, "───────┐"),
        at(3, 0, " ¥     │"),
    picture(33),  // west middle
        at(0, 1, "  │ │      "),
        same(1, 1),
        same(2, 1),
        same(3, 1),
    picture(34),  // east middle
        at(0, 0, " │ o   │ "),
        at(1, 0, "┌───┐  │ "),
        at(2, 0, "└───┘  │ "),
        at(3, 0, "       │ "),
    picture(35),  // south-west
        at(0, 1, "  │ │   "),
        same(1, 1),
        at(2, 1, "  └─┴───"),
        at(3, 1, "           "),
    picture(36),  // south-east
        at(0, 0, "       │ "),
        same(1, 0),
        at(2, 0, "───────┘ "),
        at(3, 0, "        "),
    // Red block (37 / 38): the frame row between the halves keeps its line.
    picture(37),  // north half
        at(1, 1), colour(brown), then("████████"),
        at(2, 1, "█"), colour(red), then("██████"), colour(brown), then("█"),
        same(3, 1),
    picture(38),  // south half
        at(1, 1), colour(brown), then("█"), colour(red), then("██████"), colour(brown), then("█"),
        at(2, 1, "█"), colour(red), then("██████"), colour(brown), then("█"),
        at(3, 1, "████████"),
    // Long grey box, lying (39 40 41).
    picture(39), colour(darkGrey),  // west end
        at(1, 2, "┌───────"),
        at(2, 2, "│       "),
        at(3, 2, "└───────"),
    picture(40), colour(darkGrey),  // middle
        at(1, 0, "┬────────"),
        at(2, 0, "│ "), colour(brown), then("▄▄▄▄▄▄"), colour(darkGrey), then(" "),
        at(3, 0, "┴──▀──▀──"),
    picture(41), colour(darkGrey),  // east end
        at(1, 0, "┬──────┐"),
        at(2, 0, "│      │"),
        at(3, 0, "┴──────┘"),
    // Long grey box, standing (42 / 43 / 44).
    picture(42), colour(darkGrey),  // north end
        at(1, 1, "┌──────┐"),
        at(2, 1, "│      │"),
        same(3, 1),
    picture(43), colour(darkGrey),  // middle
        at(0, 1, "├──────┤"),
        at(1, 1, "│    "), colour(brown), then("█"), colour(darkGrey), then("─┤"),
        at(2, 1, "│    "), colour(brown), then("█"), colour(darkGrey), then(" │"),
        at(3, 1, "│    "), colour(brown), then("█"), colour(darkGrey), then("─┤"),
    picture(44), colour(darkGrey),  // south end
        at(0, 1, "├──────┤"),
        at(1, 1, "│      │"),
        same(2, 1),
        at(3, 1, "└──────┘"),
    // Long sectioned box, lying (45 46 47), brown.
    picture(45), colour(brown),  // west end
        at(1, 2, "┌───────"),
        at(2, 2, "│  ──   "),
        at(3, 2, "└───────"),
    picture(46), colour(brown),  // middle
        at(1, 0, "┬────────┬"),
        at(2, 0, "│   ──   │"),
        at(3, 0, "┴────────┴"),
    picture(47), colour(brown),  // east end
        at(1, 1, "──────┐"),
        at(2, 1, "  ──  │"),
        at(3, 1, "──────┘"),
    // Long sectioned box, standing (48 / 49 / 50), brown.
    picture(48), colour(brown),  // north end
        at(1, 1, "┌──────┐"),
        at(2, 1, "│  │   │"),
        at(3, 1, "│      │"),
    picture(49), colour(brown),  // middle
        at(0, 1, "├──────┤"),
        at(1, 1, "│      │"),
        at(2, 1, "│  │   │"),
        at(3, 1, "│      │"),
    picture(50), colour(brown),  // south end
        at(0, 1, "├──────┤"),
        at(1, 1, "│      │"),
        at(2, 1, "│  │   │"),
        at(3, 1, "└──────┘"),
    // Tomb, lying (51 52 53 / 54 55 56). 54 and 55 are white; the others take the colour in
    // force. 52 alone puts one sun on the frame row below it; 55 puts three there.
    picture(51),  // north-west
        at(1, 1, "        "),
        at(2, 1, "   ┌────"),
        at(3, 1, "   │    "),
        same(4, 1),
    picture(52),  // north middle
        at(1, 0, "         "),
        at(2, 0, "─────────"),
        at(3, 0, "  R.I.P  "),
        at(4, 0, "    "), suns(1), then("     "),
    picture(53),  // north-east
        at(1, 0, "         "),
        at(2, 0, "─────┐   "),
        at(3, 0, "     │   "),
        same(4, 0),
    picture(54), colour(white),  // south-west
        at(0, 1, "   │      "),
        at(1, 1, "   │    "),
        at(2, 1, "   └────"),
        at(3, 1, "          "),
    picture(55), colour(white),  // south middle
        at(0, 0, "   "), suns(3), then("      "),
        at(1, 0, "   │││   "),
        at(2, 0, "──────────"),
        at(3, 1, "         "),
    picture(56),  // south-east
        at(0, 0, "     │   "),
        same(1, 0),
        at(2, 0, "─────┘   "),
        at(3, 1, "        "),
    // Tomb, standing (57 58 / 59 60 / 61 62), in the colour in force. 59's suns reach over into
    // 60's square, whose floor may blank them; 60 then draws its part of them again.
    picture(57),  // north-west
        at(1, 1, "      "),
        at(2, 1, "  ┌──────"),
        at(3, 1, "  │   R."),
    picture(58),  // north-east
        at(1, 0, "      "),
        at(2, 0, "───────┐"),
        at(3, 0, "I.P    │"),
    picture(59),  // west middle
        at(0, 1, "  │    "), suns(3), then("   "),
        at(1, 1, "  │    │││    "),
        at(2, 1, "  │        "),
        same(3, 1),
    picture(60),  // east middle
        at(0, 0), suns(2), then("     │ "),
        at(1, 0, "││     │ "),
        at(2, 0, "       │ "),
        same(3, 0),
    picture(61),  // south-west
        at(0, 1, "  │     "),
        same(1, 1),
        at(2, 1, "  └──────"),
        at(3, 1, "           "),
    picture(62),  // south-east
        at(0, 0, "       │ "),
        same(1, 0),
        at(2, 0, "───────┘ "),
        at(3, 0, "        "),

};
constexpr Pictures piecePictures = indexed(piecePicturesSteps);

}  // namespace

void drawPieceCell(ViewCell cell, int32_t pieceCode) {
    drawPicture(cell, piecePictures, static_cast<uint16_t>(pieceCode));
}
