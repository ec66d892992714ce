// GUI test harness: process start, window search, input, message-box
// dismissal and screen capture.
#include "win32/harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace gui {

namespace {
// CTest passes host paths; under Wine the host's root is drive Z:.
std::string windows_path(std::string p)
{
    if (!p.empty() && p[0] == '/') {
        for (char& c : p)
            if (c == '/')
                c = '\\';
        p = "Z:" + p;
    }
    return p;
}
} // namespace

std::string host_to_windows(const std::string& path) { return windows_path(path); }

std::string data_path(const std::string& rel) { return std::string(VX_TEST_DATA) + "/" + rel; }
std::string data_file(const std::string& rel) { return host_to_windows(data_path(rel)); }

std::string program_path()
{
    const char* p = std::getenv("VORANEX_EXE");
    return windows_path(p ? p : "voranex.exe");
}

std::string shots_dir()
{
    const char* p = std::getenv("VORANEX_SHOTS");
    std::string d = windows_path(p ? p : ".");
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
}

std::string make_work_dir(const std::string& name)
{
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    CreateDirectoryA(tmp, nullptr);   // a fresh prefix may not have made it yet
    std::string dir = std::string(tmp) + "vxgui_" + name;
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string pattern = dir + "\\*";
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((dir + "\\" + fd.cFileName).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    return dir;
}

bool start_program(Program& p, const std::string& args, const std::string& workdir)
{
    std::string cmd = "\"" + program_path() + "\"";
    if (!args.empty())
        cmd += " " + args;
    std::vector<char> buf(cmd.begin(), cmd.end());
    buf.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // The work folder must exist for the process to start in it; Wine can
    // also refuse a start for a moment while a fresh prefix is busy, so a
    // failed start is retried and, when it stays failed, said with its code.
    CreateDirectoryA(workdir.c_str(), nullptr);
    DWORD err = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, workdir.c_str(), &si, &p.pi)) {
            err = 0;
            break;
        }
        err = GetLastError();
        Sleep(1000);
    }
    if (err != 0) {
        std::fprintf(stderr, "cannot start %s in %s: error %lu\n", cmd.c_str(), workdir.c_str(), err);
        return false;
    }
    p.pid = p.pi.dwProcessId;
    WaitForInputIdle(p.pi.hProcess, 20000);
    return true;
}

HWND start_main(Program& p, const std::string& args, const std::string& workdir)
{
    if (!start_program(p, args, workdir))
        return nullptr;
    return find_window(p.pid, "VRX9", nullptr, 30000);
}

DWORD wait_exit(Program& p, DWORD ms)
{
    if (p.pi.hProcess == nullptr)
        return STILL_ACTIVE;
    WaitForSingleObject(p.pi.hProcess, ms);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(p.pi.hProcess, &code);
    return code;
}

void kill_program(Program& p)
{
    if (p.pi.hProcess != nullptr) {
        if (wait_exit(p, 0) == STILL_ACTIVE)
            TerminateProcess(p.pi.hProcess, 99);
        WaitForSingleObject(p.pi.hProcess, 5000);
        CloseHandle(p.pi.hProcess);
        CloseHandle(p.pi.hThread);
        p.pi = PROCESS_INFORMATION{};
    }
}

namespace {
struct FindCtx {
    DWORD pid;
    const char* cls;
    const char* caption;
    HWND found;
};

BOOL CALLBACK find_proc(HWND w, LPARAM lp)
{
    FindCtx* c = reinterpret_cast<FindCtx*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (c->pid != 0 && pid != c->pid)
        return TRUE;
    if (class_name(w) != c->cls)
        return TRUE;
    if (c->caption != nullptr && window_text(w) != c->caption)
        return TRUE;
    // A dialog is shown only after its controls exist and WM_INITDIALOG has
    // set them: one found before that would be read half made.
    if (c->cls == std::string("#32770") && !IsWindowVisible(w))
        return TRUE;
    c->found = w;
    return FALSE;
}
} // namespace

HWND find_window(DWORD pid, const char* cls, const char* caption, DWORD ms)
{
    FindCtx ctx{pid, cls, caption, nullptr};
    wait_for([&] {
        EnumWindows(find_proc, reinterpret_cast<LPARAM>(&ctx));
        return ctx.found != nullptr;
    }, ms);
    return ctx.found;
}

HWND find_child(HWND parent, const char* cls) { return FindWindowExA(parent, nullptr, cls, nullptr); }

std::string window_text(HWND w)
{
    char buf[1024] = "";
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buf;
}

std::string box_message(HWND box, DWORD ms)
{
    std::string text;
    wait_for([&] {
        for (HWND c = GetWindow(box, GW_CHILD); c != nullptr && text.empty(); c = GetWindow(c, GW_HWNDNEXT))
            if (class_name(c) == "Static")
                text = window_text(c);
        return !text.empty();
    }, ms);
    return text;
}

std::string class_name(HWND w)
{
    char buf[256] = "";
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

void send_command(HWND w, int id) { PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void click(HWND w, int x, int y, UINT down, UINT up, WPARAM keys)
{
    LPARAM pos = MAKELPARAM(x, y);
    PostMessageA(w, WM_MOUSEMOVE, keys, pos);
    PostMessageA(w, down, keys, pos);
    PostMessageA(w, up, keys, pos);
}

void key(HWND w, int vk)
{
    PostMessageA(w, WM_KEYDOWN, vk, 1);
    PostMessageA(w, WM_KEYUP, vk, 0xC0000001);
}

namespace {

// The dialogs of the process that are up with their owner enabled: modeless
// palettes, never boxes.
BOOL CALLBACK list_modeless(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<std::pair<DWORD, std::vector<HWND>*>*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    HWND owner = GetWindow(w, GW_OWNER);
    if (IsWindowVisible(w) && class_name(w) == "#32770" && (s->first == 0 || pid == s->first) && owner != nullptr &&
        IsWindowEnabled(owner))
        s->second->push_back(w);
    return TRUE;
}

} // namespace

BoxCloser::BoxCloser(DWORD pid) : BoxCloser(pid, std::string()) {}

BoxCloser::BoxCloser(DWORD pid, std::string leave_caption) : pid_(pid), leave_(std::move(leave_caption))
{
    InitializeCriticalSection(&lock_);
    std::pair<DWORD, std::vector<HWND>*> list{pid_, &modeless_};
    EnumWindows(list_modeless, reinterpret_cast<LPARAM>(&list));
    thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
}

BoxCloser::~BoxCloser()
{
    InterlockedExchange(&stop_, 1);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    DeleteCriticalSection(&lock_);
}

std::vector<std::string> BoxCloser::captions()
{
    EnterCriticalSection(&lock_);
    auto v = captions_;
    LeaveCriticalSection(&lock_);
    return v;
}

std::vector<std::string> BoxCloser::texts()
{
    EnterCriticalSection(&lock_);
    auto v = texts_;
    LeaveCriticalSection(&lock_);
    return v;
}

namespace {

struct BoxSearch {
    DWORD pid;   // 0 = any process
    const std::string* leave;
    HWND found;
    const std::vector<HWND>* modeless;
};


// A message box has no owner or keeps its owner disabled while it is up; a
// modeless palette (also of class #32770) leaves its owner enabled. While a
// modal dialog is up the palette's owner is disabled too, and the palette is
// then not the owner's last active popup, except for a moment while a dialog
// opens or closes: palettes already up when the closer starts are never
// taken for boxes.
BOOL CALLBACK find_box(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<BoxSearch*>(p);
    if (!IsWindowVisible(w) || class_name(w) != "#32770")
        return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (s->pid != 0 && pid != s->pid)
        return TRUE;
    HWND owner = GetWindow(w, GW_OWNER);
    if (owner != nullptr && (IsWindowEnabled(owner) || GetLastActivePopup(owner) != w))
        return TRUE;
    if (std::find(s->modeless->begin(), s->modeless->end(), w) != s->modeless->end())
        return TRUE;
    // A box is found before its caption is set while it is being made; a
    // message box always has one, so it is taken at a later look.
    const std::string caption = window_text(w);
    if (caption.empty())
        return TRUE;
    if (!s->leave->empty() && caption == *s->leave)
        return TRUE;
    s->found = w;
    return FALSE;
}

} // namespace

DWORD WINAPI BoxCloser::run(void* self)
{
    BoxCloser* b = static_cast<BoxCloser*>(self);
    while (!b->stop_) {
        BoxSearch search{b->pid_, &b->leave_, nullptr, &b->modeless_};
        EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
        HWND box = search.found;
        if (box != nullptr) {
            // The message text is the box's text static (its id differs
            // between systems): take the first static child with text.
            // The box may be found before its controls are filled: wait a
            // little for the text.
            const std::string caption = window_text(box);
            std::string text;
            for (int tries = 0; tries < 40 && text.empty(); ++tries) {
                for (HWND c = GetWindow(box, GW_CHILD); c != nullptr && text.empty(); c = GetWindow(c, GW_HWNDNEXT))
                    if (class_name(c) == "Static")
                        text = window_text(c);
                if (text.empty())
                    Sleep(25);
            }
            EnterCriticalSection(&b->lock_);
            b->captions_.push_back(caption);
            b->texts_.push_back(text);
            LeaveCriticalSection(&b->lock_);
            // The question asked before unsaved work is discarded (Save /
            // Don't Save / Cancel) is answered Don't Save, as OK answered the
            // OK / Cancel question it replaced; closing it would cancel.
            if (GetDlgItem(box, IDNO) != nullptr && GetDlgItem(box, IDCANCEL) != nullptr &&
                text.find("Save the changes?") != std::string::npos)
                PostMessageA(box, WM_COMMAND, IDNO, 0);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            PostMessageA(box, WM_CLOSE, 0, 0);
            Sleep(200);
        }
        Sleep(50);
    }
    return 0;
}

COLORREF Shot::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return CLR_INVALID;
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return RGB(p[0], p[1], p[2]);
}

int Shot::count(const RECT& r, COLORREF c, int tol) const
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            COLORREF p = at(x, y);
            if (p == CLR_INVALID)
                continue;
            if (std::abs(GetRValue(p) - GetRValue(c)) <= tol && std::abs(GetGValue(p) - GetGValue(c)) <= tol &&
                std::abs(GetBValue(p) - GetBValue(c)) <= tol)
                ++n;
        }
    return n;
}

Shot screenshot(const std::string& name)
{
    Shot s;
    HDC screen = GetDC(nullptr);
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;   // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const int stride = ((w * 3 + 3) / 4) * 4;
    s.w = w;
    s.h = h;
    s.rgb.resize(static_cast<size_t>(w) * h * 3);
    const unsigned char* src = static_cast<const unsigned char*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = src + y * stride + x * 3;   // BGR
            unsigned char* q = &s.rgb[(static_cast<size_t>(y) * w + x) * 3];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    // Keep the picture for people to look at.
    std::string path = shots_dir() + "\\" + name + ".bmp";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        BITMAPFILEHEADER fh{};
        BITMAPINFOHEADER ih = bi.bmiHeader;
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof fh + sizeof ih;
        fh.bfSize = fh.bfOffBits + stride * h;
        std::fwrite(&fh, sizeof fh, 1, f);
        std::fwrite(&ih, sizeof ih, 1, f);
        std::fwrite(bits, stride, h, f);
        std::fclose(f);
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return s;
}

std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string read_text(const std::string& path)
{
    std::string text = read_file(path);
    std::erase(text, '\r');
    return text;
}

bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {
constexpr const char* SETTINGS_ROOT = "Software\\Tarnwick\\voranex";

BOOL CALLBACK find_edit(HWND w, LPARAM out)
{
    if (class_name(w) == "Edit" && IsWindowVisible(w)) {
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
    }
    return TRUE;
}
} // namespace

void put_dword(const char* key, const char* name, DWORD v)
{
    HKEY h;
    const std::string path = std::string(SETTINGS_ROOT) + "\\" + key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) ==
        ERROR_SUCCESS) {
        RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(h);
    }
}

bool get_dword(const char* key, const char* name, DWORD* v)
{
    const std::string path = std::string(SETTINGS_ROOT) + "\\" + key;
    DWORD size = sizeof *v, type = 0;
    return RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, &type, v, &size) == ERROR_SUCCESS;
}

HWND file_name_edit(HWND dlg)
{
    HWND edit = nullptr;
    EnumChildWindows(dlg, find_edit, reinterpret_cast<LPARAM>(&edit));
    return edit;
}

bool fill_file_dialog(DWORD pid, const char* caption, const std::string& path)
{
    HWND dlg = find_window(pid, "#32770", caption, 15000);
    if (dlg == nullptr)
        return false;
    Sleep(300);
    HWND edit = file_name_edit(dlg);
    if (edit == nullptr)
        return false;
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
    return wait_for([&] { return !IsWindow(dlg); }, 10000);
}

std::string item_text(HWND dlg, int id)
{
    char buf[256] = {};
    SendMessageA(GetDlgItem(dlg, id), WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return buf;
}

void set_item(HWND dlg, int id, const char* text)
{
    SendMessageA(GetDlgItem(dlg, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void press(HWND dlg, int id)
{
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

} // namespace gui
