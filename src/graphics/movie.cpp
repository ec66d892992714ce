// The moves between the frames of a recorded movie and the AVI dialog.
#include "graphics/movie.h"

#include <cstddef>

#include "base/matrix4.h"
#include "build/rotbond.h"
#include "graphics/dispopts.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/geometry.h"
#include "ui/msgbox.h"

// Moves the molecule between movie frames and handles the choices of the AVI dialog. The dialog
// stores a kind in avikind; the recorder asks avi_frame_count for the length and calls
// avi_frame_move once per frame. Coordinates saved beforehand let it undo the accumulated turns.
int avikind = 0;
int (*structure_movie_frames)() = nullptr;
const char* const NO_MOVIE_KIND =
    "Choose the kind of movie first: Rotate X, Rotate Y, Rotate Z, Rotate X then Y or Rotate Bond.";

void rotate_about_centroid(float ax, float ay, float az)
{
    // Without atoms the mean below would divide by zero.
    if (natom < 1)
        return;
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    for (int i = 1; i <= natom; ++i) {
        cx += static_cast<float>(atoms[i].x);
        cy += static_cast<float>(atoms[i].y);
        cz += static_cast<float>(atoms[i].z);
    }
    cx /= static_cast<float>(natom);
    cy /= static_cast<float>(natom);
    cz /= static_cast<float>(natom);
    // To the origin, the three turns, back: one combined matrix.
    Matrix4 m, step, t;
    make_shift_matrix4(m, -cx, -cy, -cz);
    const float angle[3] = {ax, ay, az};
    for (int axis = 1; axis <= 3; ++axis) {
        if (angle[axis - 1] == 0.0f)
            continue;
        make_rotation_matrix4(step, axis, angle[axis - 1]);
        multiply_matrix4(m, step, t);
        // The product is formed in t and copied back, so m holds the shift and all turns so far
        // before the next axis is applied.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[r][c] = t[r][c];
    }
    make_shift_matrix4(step, cx, cy, cz);
    multiply_matrix4(m, step, t);
    transform_atoms(t, -1);
}

// 72 steps of 5 degrees make one full turn, and kind 4 makes two in succession. An unknown kind
// has no frames.
int avi_frame_count(int kind) { return kind == 4 ? 144 : kind >= 1 && kind <= 5 ? 72 : 0; }

// Kinds 1 to 4 turn the current coordinates a further 5 degrees, so frames must be requested once
// each and in order. Kind 5 works out its angle from phi0 instead: frame 0 uses phi0 + 5 and frame
// 71 phi0 + 360.
void avi_frame_move(int kind, int f, const int atoms4[4], double phi0)
{
    switch (kind) {
    case 1: rotate_about_centroid(5.0f, 0.0f, 0.0f); break;
    case 2: rotate_about_centroid(0.0f, 5.0f, 0.0f); break;
    case 3: rotate_about_centroid(0.0f, 0.0f, 5.0f); break;
    case 4:
        if (f < 72)
            rotate_about_centroid(5.0f, 0.0f, 0.0f);
        else
            rotate_about_centroid(0.0f, 5.0f, 0.0f);
        break;
    case 5:
        rotbond(atoms4[0], atoms4[1], atoms4[2], atoms4[3], phi0 + 5.0 * (f + 1));
        break;
    default: break;
    }
}

SavedCoordinates save_coordinates()
{
    SavedCoordinates s;
    s.xyz.reserve(3 * static_cast<size_t>(natom));
    for (int i = 1; i <= natom; ++i) {
        s.xyz.push_back(atoms[i].x);
        s.xyz.push_back(atoms[i].y);
        s.xyz.push_back(atoms[i].z);
    }
    return s;
}

void restore_coordinates(const SavedCoordinates& s)
{
    // A changed atom count means the saved values no longer match the table, so nothing is
    // written.
    if (s.xyz.size() != 3 * static_cast<size_t>(natom))
        return;
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x = s.xyz[3 * (i - 1)];
        atoms[i].y = s.xyz[3 * (i - 1) + 1];
        atoms[i].z = s.xyz[3 * (i - 1) + 2];
    }
}

void avi_init(DlgHandle dlg)
{
    // Button 101 stands for kind 1; with avikind 0 every button is cleared.
    for (int id = AVI_ROTX; id <= AVI_ROTBOND; ++id)
        set_dlg_check(dlg, id, avikind == id - AVI_ROTX + 1 ? 1 : 0);
}

int avi_command(DlgHandle dlg, int id)
{
    if (id >= AVI_ROTX && id <= AVI_ROTBOND) {
        avikind = id - AVI_ROTX + 1;
        avi_init(dlg);
        return DLG_STAY;
    }
    if (id == 1) {
        // The null test has to come first, because the pointer is called right after it.
        if (avikind == 0 && (structure_movie_frames == nullptr || structure_movie_frames() < 1)) {
            show_error(NO_MOVIE_KIND, "Save Movie");
            return DLG_STAY;
        }
        if (avikind == 5) {
            // The selection list starts at index 1, and an unfilled entry of 0 fails the lower
            // bound.
            for (int k = 1; k <= 4; ++k)
                if (selected[k] < 1 || selected[k] > natom) {
                    show_error("You must select four atoms first.", "ERROR");
                    return DLG_STAY;
                }
        }
        return 1;
    }
    if (id == 2)
        return 0;
    return DLG_STAY;
}
