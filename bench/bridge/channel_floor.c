/* The floor under the bridge: the raw message channel with no dispatch. The
 * page posts a string to a script message handler; the handler answers each
 * one at once on the user-interface thread with one script evaluation. No
 * JSON, no key, no thread pool, no batching.
 *   channel_floor [calls]      (needs a display; prints one JSON line)
 * The phases are those of bridge_bench: warm-up, calls/4 sequential round
 * trips (timed here, between arrivals), then `calls` posted at once (timed by
 * the page). */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static int calls = 20000;
static gboolean recording;
static gint64 *arrivals;
static int arrived;

static const char page[] =
    "<!doctype html><script>\n"
    "const post = (m) => window.webkit.messageHandlers.floor.postMessage(m);\n"
    "const waiting = [];\n"
    "window.answer = () => waiting.shift()();\n"
    "const call = () => new Promise((resolve) => { waiting.push(resolve); post('c'); });\n"
    "window.addEventListener('load', async () => {\n"
    "  const calls = %d, sequential = Math.max(2, calls >> 2);\n"
    "  let posted = 0;\n"
    "  const burst = () => {\n"
    "    const started = performance.now();\n"
    "    const promises = Array.from({ length: calls }, call);\n"
    "    posted = performance.now() - started;\n"
    "    return Promise.all(promises);\n"
    "  };\n"
    "  for (let i = 0; i < 1000; i++) await call();\n"
    "  await burst();\n"
    "  post('record');\n"
    "  for (let i = 0; i < sequential; i++) await call();\n"
    "  post('stop');\n"
    "  const started = performance.now();\n"
    "  await burst();\n"
    "  post('report ' + Math.round((performance.now() - started) * 1000) + ' ' + Math.round(posted * 1000));\n"
    "});\n"
    "</script>";

static int by_value(const void *a, const void *b) {
    gint64 x = *(const gint64 *)a, y = *(const gint64 *)b;
    return (x > y) - (x < y);
}

static void report(long burst_us, long post_us) {
    int gaps = arrived - 1;
    if (gaps < 1) exit(1);
    for (int i = 0; i < gaps; i++) arrivals[i] = arrivals[i + 1] - arrivals[i];
    qsort(arrivals, (size_t)gaps, sizeof *arrivals, by_value);
    printf("{\"sequential\":%d,\"median_us\":%.1f,\"p99_us\":%.1f,\"burst\":%d,\"burst_us\":%ld,"
           "\"post_us\":%ld,\"answered\":%d,\"refused\":0}\n",
           arrived, (double)arrivals[gaps / 2], (double)arrivals[(long)gaps * 99 / 100], calls, burst_us, post_us,
           calls);
    fflush(stdout);
    gtk_main_quit();
}

static void on_message(WebKitUserContentManager *manager, WebKitJavascriptResult *message, gpointer view) {
    (void)manager;
    char *text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
    if (strcmp(text, "c") == 0) {
        if (recording && arrived < calls) arrivals[arrived++] = g_get_monotonic_time();
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "answer()", -1, NULL, NULL, NULL, NULL, NULL);
    } else if (strcmp(text, "record") == 0) {
        recording = TRUE;
    } else if (strcmp(text, "stop") == 0) {
        recording = FALSE;
    } else if (strncmp(text, "report ", 7) == 0) {
        char *rest = NULL;
        long burst_us = strtol(text + 7, &rest, 10);
        report(burst_us, strtol(rest, NULL, 10));
    }
    g_free(text);
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc > 1) calls = MAX(8, atoi(argv[1]));
    arrivals = g_new(gint64, calls);

    WebKitUserContentManager *content = webkit_user_content_manager_new();
    GtkWidget *view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, NULL);
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_message), view);
    webkit_user_content_manager_register_script_message_handler(content, "floor");

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    char *html = g_strdup_printf(page, calls);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html, "http://127.0.0.1/");
    g_free(html);
    gtk_main();
    return 0;
}
