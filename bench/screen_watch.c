/* Watches the whole X screen for pixels of one colour, from outside every
 * program under test.
 *   screen_watch RRGGBB TOLERANCE INTERVAL_MS
 * Grabs the root window (MIT-SHM) every INTERVAL_MS and prints a line
 *   <CLOCK_MONOTONIC seconds after the grab> <matching pixels> <hash of their positions>
 * for the first grab and whenever the count or the positions change. Ends when
 * standard input is closed. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static int near(unsigned a, unsigned b, int tolerance) { return abs((int)a - (int)b) <= tolerance; }

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s RRGGBB TOLERANCE INTERVAL_MS\n", argv[0]);
        return 2;
    }
    unsigned long want = strtoul(argv[1], NULL, 16);
    unsigned wr = (want >> 16) & 255, wg = (want >> 8) & 255, wb = want & 255;
    int tolerance = atoi(argv[2]);
    int interval = atoi(argv[3]);

    Display *display = XOpenDisplay(NULL);
    if (!display || !XShmQueryExtension(display)) {
        fprintf(stderr, "screen_watch: no display with MIT-SHM\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XShmSegmentInfo shm;
    XImage *image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                    ZPixmap, NULL, &shm, width, height);
    shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, NULL);  /* gone once both sides detach */

    struct pollfd input = {.fd = 0, .events = POLLIN};
    long last_count = -1;
    uint64_t last_hash = 0;
    for (;;) {
        XShmGetImage(display, root, image, 0, 0, AllPlanes);
        double taken = now();
        long count = 0;
        uint64_t hash = 1469598103934665603ULL;
        for (int y = 0; y < height; y++) {
            const uint32_t *row = (const uint32_t *)(image->data + (size_t)y * image->bytes_per_line);
            for (int x = 0; x < width; x++) {
                uint32_t p = row[x];
                if (near((p >> 16) & 255, wr, tolerance) && near((p >> 8) & 255, wg, tolerance) &&
                    near(p & 255, wb, tolerance)) {
                    count++;
                    hash = (hash ^ (uint64_t)(y * width + x)) * 1099511628211ULL;
                }
            }
        }
        if (count != last_count || hash != last_hash) {
            printf("%.6f %ld %016llx\n", taken, count, (unsigned long long)hash);
            fflush(stdout);
            last_count = count;
            last_hash = hash;
        }
        if (poll(&input, 1, interval) > 0) {
            char buffer[64];
            if (read(0, buffer, sizeof buffer) <= 0) break;
        }
    }
    XShmDetach(display, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    return 0;
}
