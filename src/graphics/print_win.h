// File > Print: the structure printed as a page drawn with the pen and text
// primitives, or, for the styles only OpenGL can draw, as a bitmap of the
// view.
#pragma once

#include <windows.h>

// What PRINTBOX chose.
struct PrintSet {
    int structure;   // 1: the picture, banner and title
    int energy;      // 1: the energy listing beside the picture
    int compare;     // 1: the comparison results beside the picture
    int colour;      // 0 black and white, 1 colour or grey shades
    int abort;       // set by Cancel in the Printing dialog
};
extern PrintSet printset;

// File > Print.
void print_view();
// File > Print of the angle-plot window: the plot drawn by draw with the
// plot space filling the page square.
void print_plot(HWND window, void (*draw)());
// The plot drawn by draw on a device context of horzres x vertres pixels,
// the plot space filling the page square (the smaller side). Used by
// print_plot between StartPage and EndPage.
void draw_print_plot(HDC dc, int horzres, int vertres, void (*draw)());
// The page of the structure on a device context of horzres x vertres
// pixels: the banner with the title along the top, the picture in the
// square below; with a listing chosen (and its window open) the square is
// seven tenths of the page's width and the listing stands to its right. Used by print_page between StartPage and EndPage.
void draw_print_page(HDC dc, int horzres, int vertres);
// The view's frame as a bitmap scaled across a page of the device context
// (one inch margins left and right, an inch from the top); 1 when drawn.
int draw_print_bitmap(HDC dc);
// Draws the structure in the stick style with the pen primitives (bonds,
// unbonded atoms, labels, hydrogen bonds, fixed distances, driven torsions).
void print_bonds();
// Dotted lines from each donor hydrogen to its H-bond acceptors.
void print_hbonds();
