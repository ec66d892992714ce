// The OpenGL context of the main window: pixel format, the initial GL state,
// the viewport that follows the client size, and the context's release.
#include "graphics/glcontext_win.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "graphics/clientsize.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/view.h"
#include "ui/mainwin_win.h"

namespace {
RECT last_size{};   // client size last seen by init_gl_state / resize_viewport
}

int set_pixel_format(HDC dc)
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 32;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int fmt = ChoosePixelFormat(dc, &pfd);
    if (fmt == 0) {
        MessageBoxA(nullptr, "ChoosePixelFormat failed", "Error", MB_OK);
        return 0;
    }
    if (!SetPixelFormat(dc, fmt, &pfd)) {
        MessageBoxA(nullptr, "SetPixelFormat failed", "Error", MB_OK);
        return 0;
    }
    return 1;
}

void init_gl_state(HWND window)
{
    GetClientRect(window, &last_size);

    glClearColor(bgcolor.r / 255.0f, bgcolor.g / 255.0f, bgcolor.b / 255.0f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat model_ambient[] = {0.6f, 0.6f, 0.6f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);

    const GLfloat light0_pos[] = {10.0f, 16.0f, 20.0f, 0.0f};
    const GLfloat light1_pos[] = {0.0f, 0.0f, -10.0f, 0.0f};
    const GLfloat light1_diffuse[] = {0.6f, 0.6f, 0.6f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light0_pos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT1, GL_POSITION, light1_pos);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, light1_diffuse);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);

    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 90.0f);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Linear fog whose range follows the fitted view box; before the first
    // fit the box is empty, so the range is 0..0. Fog is switched on by the
    // molecule drawing, not here.
    const GLfloat fog_colour[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fog_colour);
    glFogf(GL_FOG_DENSITY, 0.1f);
    glFogf(GL_FOG_START, 10.0f * viewstate.box_max[2]);
    glFogf(GL_FOG_END, 20.0f * viewstate.box_min[2]);
    glHint(GL_FOG_HINT, GL_NICEST);

    glLoadIdentity();
    make_bitmap_font();
    fontlists = make_windows_font("Arial", 18);
}

void resize_viewport()
{
    RECT r;
    GetClientRect(hwnd_main, &r);
    glViewport(0, 0, r.right, r.bottom);
    if (last_size.right > r.right || last_size.bottom > r.bottom)
        PostMessageA(hwnd_main, WM_PAINT, 0, 0);
    last_size = r;
    // The same rounding as the size message: the width stays a multiple of 4.
    client_w = (r.right + 3) & ~3;
    client_h = r.bottom;
    derive_client_sizes();

    // The dial zoom gain follows the window; a zoom dial already turned keeps
    // its effect by scaling with the gain.
    ViewState& v = viewstate;
    if (client_min != v.fit_client_min && client_min > 0) {
        const float old_gain = v.zoom_gain;
        v.zoom_gain = (v.diameter + 1000.0f) * 0.236f / client_min - 1.0f;
        v.fit_client_min = client_min;
        if (v.dials[3] > 0.0 && v.zoom_gain != 0.0f) {
            v.dials[3] *= old_gain / v.zoom_gain;
            if (v.dials[3] > 1.0)
                v.dials[3] = 1.0;
        }
    }
}

void release_main_gl_context()
{
    HGLRC rc = wglGetCurrentContext();
    HDC dc = wglGetCurrentDC();
    wglMakeCurrent(nullptr, nullptr);
    if (rc != nullptr)
        wglDeleteContext(rc);
    if (dc != nullptr)
        ReleaseDC(hwnd_main, dc);
    hglrc_main = nullptr;
}

void unproject(int x, int y, double out[3])
{
    GLint vp[4];
    GLdouble mv[16], pr[16];
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    gluUnProject(x, vp[3] - y - 1, 0.5, mv, pr, vp, &out[0], &out[1], &out[2]);
}
