#include "platform/x11_present.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Two images: the server copies one while the next frame is converted into the other.
constexpr int IMAGES = 2;
// A completion that does not come within this long means a server that stopped answering us.
constexpr int COMPLETION_TIMEOUT_MS = 2000;

bool refuse_shm = false;

// Errors of our connection, caught while one of our calls reads it. Xlib's handler is one for
// the whole process: it is ours only around those calls, and errors of other connections (SDL's)
// go on to the handler that was there before.
Display* error_display = nullptr;
int error_code = 0;
XErrorHandler previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* event)
{
    if (display == error_display) {
        if (!error_code) error_code = event->error_code;
        return 0;
    }
    return previous_handler ? previous_handler(display, event) : 0;
}

struct CatchErrors {
    explicit CatchErrors(Display* display)
    {
        error_display = display;
        previous_handler = XSetErrorHandler(on_x_error);
    }
    ~CatchErrors()
    {
        XSetErrorHandler(previous_handler);
        error_display = nullptr;
    }
};

// Shared memory reaches only a server on this machine.
bool local_display(const char* name) { return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0); }

} // namespace

struct X11Presenter {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    int completion_event = 0;
    int width = 0, height = 0;
    bool failed = false;
    struct Image {
        XImage* image = nullptr;
        XShmSegmentInfo shm{};
        bool attached = false;
        bool in_flight = false; // put, its completion not yet seen
    } images[IMAGES];
    int next = 0; // the image of the next frame
};

namespace {

void note_error(X11Presenter& p, const char* what)
{
    if (!error_code) return;
    char text[128] = "";
    XGetErrorText(p.display, error_code, text, sizeof text);
    std::fprintf(stderr, "window: the X server refused %s (%s); presenting through SDL\n", what, text);
    p.failed = true;
    error_code = 0;
}

// Reads what the server sent without blocking: completions clear their images' flags.
void take_events(X11Presenter& p)
{
    while (XPending(p.display) > 0) {
        XEvent event;
        XNextEvent(p.display, &event);
        if (event.type != p.completion_event) continue;
        const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
        for (auto& image : p.images)
            if (image.attached && image.shm.shmseg == done.shmseg) image.in_flight = false;
    }
}

bool make_image(X11Presenter& p, X11Presenter::Image& img, Visual* visual, int depth)
{
    img.image = XShmCreateImage(p.display, visual, unsigned(depth), ZPixmap, nullptr, &img.shm, unsigned(p.width),
                                unsigned(p.height));
    // The frame is written as 32-bit 0x00RRGGBB words in this machine's byte order.
    const int byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (!img.image || img.image->bits_per_pixel != 32 || img.image->byte_order != byte_order ||
        img.image->bytes_per_line < p.width * 4)
        return false;
    img.shm.shmid = shmget(IPC_PRIVATE, size_t(img.image->bytes_per_line) * size_t(p.height), IPC_CREAT | 0600);
    if (img.shm.shmid < 0) return false;
    img.shm.shmaddr = static_cast<char*>(shmat(img.shm.shmid, nullptr, 0));
    if (img.shm.shmaddr == reinterpret_cast<char*>(-1)) {
        img.shm.shmaddr = nullptr;
        shmctl(img.shm.shmid, IPC_RMID, nullptr);
        return false;
    }
    img.image->data = img.shm.shmaddr;
    img.shm.readOnly = False;
    const int ours = img.shm.shmid;
    if (refuse_shm) img.shm.shmid = -1;
    {
        CatchErrors catching(p.display);
        XShmAttach(p.display, &img.shm);
        XSync(p.display, False);
        img.attached = true; // detached on close whatever the answer: detaching a refused one is harmless
        note_error(p, "the shared-memory image");
    }
    img.shm.shmid = ours;
    // Gone once both sides let go of it, also when the program ends without closing.
    shmctl(ours, IPC_RMID, nullptr);
    return !p.failed;
}

} // namespace

X11Presenter* x11_presenter_open(const char* display_name, unsigned long window, int width, int height)
{
    if (!local_display(display_name) || width <= 0 || height <= 0) return nullptr;
    Display* display = XOpenDisplay(display_name);
    if (!display) return nullptr;
    auto* p = new X11Presenter;
    p->display = display;
    p->window = Window(window);
    p->width = width;
    p->height = height;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    XWindowAttributes attributes{};
    bool ok = XShmQueryVersion(display, &major, &minor, &pixmaps);
    if (ok) {
        CatchErrors catching(display);
        ok = XGetWindowAttributes(display, p->window, &attributes) != 0;
        XSync(display, False);
        note_error(*p, "a look at the window");
        ok = ok && !p->failed;
    }
    const Visual* v = ok ? attributes.visual : nullptr;
    // SDL's windows take a DirectColor visual where there is one (its colour map the identity):
    // either way the pixels go in as SDL's own hand-over puts them.
    ok = v && (v->c_class == TrueColor || v->c_class == DirectColor) && v->red_mask == 0xFF0000 &&
         v->green_mask == 0xFF00 && v->blue_mask == 0xFF;
    if (ok) {
        p->completion_event = XShmGetEventBase(display) + ShmCompletion;
        p->gc = XCreateGC(display, p->window, 0, nullptr);
        for (auto& image : p->images) ok = ok && make_image(*p, image, attributes.visual, attributes.depth);
    }
    if (!ok) {
        x11_presenter_close(p);
        return nullptr;
    }
    return p;
}

void x11_presenter_close(X11Presenter* p)
{
    if (!p) return;
    {
        CatchErrors catching(p->display);
        for (auto& image : p->images)
            if (image.attached) XShmDetach(p->display, &image.shm);
        if (p->gc) XFreeGC(p->display, p->gc);
        XSync(p->display, False); // the server let go of the segments before they go
        error_code = 0;
    }
    for (auto& image : p->images) {
        if (image.image) {
            image.image->data = nullptr; // shared memory, not Xlib's to free
            XDestroyImage(image.image);
        }
        if (image.shm.shmaddr) shmdt(image.shm.shmaddr);
    }
    XCloseDisplay(p->display);
    delete p;
}

uint32_t* x11_presenter_frame(X11Presenter* p, int& pitch)
{
    if (p->failed) return nullptr;
    X11Presenter::Image& img = p->images[p->next];
    CatchErrors catching(p->display);
    take_events(*p);
    while (img.in_flight && !error_code) {
        pollfd fd{ConnectionNumber(p->display), POLLIN, 0};
        if (poll(&fd, 1, COMPLETION_TIMEOUT_MS) <= 0) {
            std::fprintf(stderr, "window: the X server does not answer our frames; presenting through SDL\n");
            p->failed = true;
            return nullptr;
        }
        take_events(*p);
    }
    note_error(*p, "a frame");
    if (p->failed) return nullptr;
    pitch = img.image->bytes_per_line;
    return reinterpret_cast<uint32_t*>(img.shm.shmaddr);
}

void x11_presenter_show(X11Presenter* p)
{
    X11Presenter::Image& img = p->images[p->next];
    CatchErrors catching(p->display);
    XShmPutImage(p->display, p->window, p->gc, img.image, 0, 0, 0, 0, unsigned(p->width), unsigned(p->height), True);
    XFlush(p->display);
    img.in_flight = true;
    p->next = (p->next + 1) % IMAGES;
    note_error(*p, "a frame");
}

void x11_present_refuse_shm_for_test(bool refuse) { refuse_shm = refuse; }

} // namespace platform
