// The abort poll of long computations: Escape pressed since the last poll
// sets the abort flag, and one pending mouse-button message is dispatched so
// that Stop buttons and the view keep answering. Nothing else is taken from
// the queue: paint, keyboard and menu messages wait until the job ends.
#include <windows.h>

#include "ui/abort.h"

long poll_abort(char* key)
{
    *key = 0;
    // The low bit: pressed since the previous query of the key's state.
    if (GetAsyncKeyState(VK_ESCAPE) & 1) {
        *key = 27;
        set_abort_flag(1);
    }
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_MBUTTONUP, PM_REMOVE))
        return 0;
    TranslateMessage(&msg);
    return static_cast<long>(DispatchMessageA(&msg));
}
