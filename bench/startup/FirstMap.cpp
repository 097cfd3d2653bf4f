// SPDX-License-Identifier: GPL-3.0-or-later
// first_map: starts a program and reports how long it took until the X server mapped its first
// top-level window, read from the server's MapNotify events on the root window (no polling of
// the window tree). After a settling time it asks every top-level window the program mapped to
// close, as a window manager's close button does, and waits for the program to end.
//
//   first_map [--settle MS] [--timeout MS] -- PROGRAM [ARGUMENT...]
//
// Prints one line to standard output:
//   map_ms=<exec to first map> windows=<top-levels mapped> size=<W>x<H> status=<exit status,
//   or -signal> child_maxrss_kb=<peak resident memory of the program>
// The program's own output goes to standard error. Exits 0 when a window was mapped and the
// program then ended by itself, 1 otherwise.

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int SignalPipe[2] = {-1, -1};

void OnChildSignal(int) {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &byte, 1);
    errno = saved;
}

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// WM_DELETE_WINDOW in WM_PROTOCOLS: the close request of a window manager.
void AskToClose(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t protocols,
                xcb_atom_t deleteWindow) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

int Usage() {
    std::fprintf(stderr, "usage: first_map [--settle MS] [--timeout MS] -- PROGRAM [ARG...]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    double settleMs = 500;
    double timeoutMs = 20000;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string option = argv[first];
        if (option == "--") {
            ++first;
            break;
        }
        if ((option == "--settle" || option == "--timeout") && first + 1 < argc) {
            (option == "--settle" ? settleMs : timeoutMs) = std::atof(argv[++first]);
            continue;
        }
        return Usage();
    }
    if (first >= argc)
        return Usage();

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "first_map: cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(connection, "WM_DELETE_WINDOW");

    // The mask is in force once the server has answered, before the program starts.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error = xcb_request_check(
            connection,
            xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "first_map: cannot watch the root window (error %d)\n",
                     error->error_code);
        std::free(error);
        return 1;
    }

    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = OnChildSignal;
    action.sa_flags = SA_NOCLDSTOP | SA_RESTART;
    sigaction(SIGCHLD, &action, nullptr);

    const double started = NowMs();
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        setpgid(0, 0);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "first_map: cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    setpgid(child, child);

    double mappedAt = -1;
    std::vector<xcb_window_t> windows;
    xcb_get_geometry_cookie_t geometry{};
    int width = 0;
    int height = 0;
    bool askedToClose = false;
    bool failed = false;
    bool ended = false;
    int status = 0;
    rusage usage{};
    double deadline = started + timeoutMs;

    while (!ended) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                // Children of the root are top-levels; menus and tool tips bypass the manager.
                if (map->event == root && !map->override_redirect) {
                    if (mappedAt < 0) {
                        mappedAt = NowMs();
                        deadline = mappedAt + settleMs;
                        geometry = xcb_get_geometry(connection, map->window);
                        xcb_flush(connection);
                    }
                    windows.push_back(map->window);
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "first_map: lost the X server\n");
            kill(-child, SIGKILL);
            wait4(child, &status, 0, &usage);
            failed = true;
            break;
        }

        const double now = NowMs();
        if (now >= deadline) {
            if (mappedAt >= 0 && !askedToClose) {
                if (xcb_get_geometry_reply_t* reply =
                        xcb_get_geometry_reply(connection, geometry, nullptr)) {
                    width = reply->width;
                    height = reply->height;
                    std::free(reply);
                }
                for (const xcb_window_t window : windows)
                    AskToClose(connection, window, protocols, deleteWindow);
                askedToClose = true;
                deadline = now + timeoutMs;
            } else {
                std::fprintf(stderr, "first_map: %s\n",
                             mappedAt < 0 ? "no window was mapped in time"
                                          : "the program did not end when asked to close");
                kill(-child, SIGKILL);
                wait4(child, &status, 0, &usage);
                failed = true;
                break;
            }
        }

        pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0},
                         {SignalPipe[0], POLLIN, 0}};
        const int waitMs = static_cast<int>(deadline - NowMs()) + 1;
        if (poll(fds, 2, waitMs > 0 ? waitMs : 0) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            char drain[16];
            while (read(SignalPipe[0], drain, sizeof drain) > 0) {
            }
            if (wait4(child, &status, WNOHANG, &usage) == child)
                ended = true;
        }
    }

    xcb_disconnect(connection);

    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    std::printf("map_ms=%.3f windows=%zu size=%dx%d status=%d child_maxrss_kb=%ld\n",
                mappedAt < 0 ? -1.0 : mappedAt - started, windows.size(), width, height, exitStatus,
                usage.ru_maxrss);
    return (mappedAt >= 0 && ended && askedToClose && !failed) ? 0 : 1;
}
