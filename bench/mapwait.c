/* Starts a program and prints the milliseconds until a top-level window of it
 * (wider than 100, taller than 50 pixels) is mapped on the X server, then ends
 * it. With a reparenting window manager that is when the manager maps its
 * frame on the root window.
 * Usage: mapwait PROGRAM ARGS...   Build: gcc -O2 -o mapwait mapwait.c -lX11 */
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: mapwait PROGRAM ARGS...\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "no display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            XWindowAttributes attributes;
            if (event.type == MapNotify && XGetWindowAttributes(display, event.xmap.window, &attributes) &&
                attributes.width > 100 && attributes.height > 50) {
                printf("%.1f\n", Now() - start);
                fflush(stdout);
                kill(child, SIGTERM);
                waitpid(child, NULL, 0);
                return 0;
            }
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        struct timeval timeout = {10, 0};
        if (select(fd + 1, &readable, NULL, NULL, &timeout) <= 0) {
            fprintf(stderr, "timeout\n");
            kill(child, SIGKILL);
            waitpid(child, NULL, 0);
            return 1;
        }
    }
}
