#include "gtk/messages.h"

#include <algorithm>
#include <memory>
#include <variant>

#include "gtk/ui_thread.h"
#include "gtk/window_commands.h"

namespace shell::gtk {

namespace {

// A runner takes waiting calls one at a time until none is left.
struct RunCalls {};
using Task = std::variant<RunCalls, core::WindowCommand>;

// Every reply that has come in since the last flush goes to the page in one
// script evaluation, so a burst of calls costs one trip to the web process.
gboolean flushReplies(gpointer data) {
    assertUiThread(__func__);
    Context& ctx = *static_cast<Context*>(data);
    std::vector<std::string> batch;
    {
        support::MutexLock lock(ctx.repliesMutex);
        batch.swap(ctx.replies);
        ctx.flushQueued = false;
    }
    if (!ctx.webView || batch.empty()) return G_SOURCE_REMOVE;
    std::size_t size = 64;
    for (const std::string& reply : batch) size += reply.size() + 1;
    std::string script;
    script.reserve(size);
    script += "window.shellChannel.receive([";
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i) script += ',';
        script += batch[i];
    }
    script += "]);";
    webkit_web_view_evaluate_javascript(ctx.webView, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return G_SOURCE_REMOVE;
}

void queueReply(Context& ctx, std::string reply) {
    bool first;
    {
        support::MutexLock lock(ctx.repliesMutex);
        ctx.replies.push_back(std::move(reply));
        first = !std::exchange(ctx.flushQueued, true);
    }
    if (first) g_idle_add_full(G_PRIORITY_DEFAULT, flushReplies, &ctx, nullptr);
}

void runCalls(Context& ctx) {
    for (;;) {
        std::optional<core::CallMessage> call;
        {
            support::MutexLock lock(ctx.callsMutex);
            if (ctx.waitingCalls.empty()) {
                --ctx.runners;
                return;
            }
            call = std::move(ctx.waitingCalls.front());
            ctx.waitingCalls.pop_front();
        }
        queueReply(ctx, core::encodeReplyText(ctx.bridge->call(*call)));
    }
}

// The calls read in one go are handed over together, waking one pool thread
// per runner rather than per call: a wake-up costs more than a short call.
gboolean handOverCalls(gpointer data) {
    assertUiThread(__func__);
    Context& ctx = *static_cast<Context*>(data);
    int newRunners;
    {
        support::MutexLock lock(ctx.callsMutex);
        for (core::CallMessage& call : ctx.readCalls) ctx.waitingCalls.push_back(std::move(call));
        newRunners = std::min(static_cast<int>(ctx.readCalls.size()), ctx.maxRunners - ctx.runners);
        ctx.runners += newRunners;
    }
    ctx.readCalls.clear();
    for (int i = 0; i < newRunners; ++i) g_thread_pool_push(ctx.tasks, new Task(RunCalls{}), nullptr);
    return G_SOURCE_REMOVE;
}

void runTask(gpointer data, gpointer ctxData) {
    std::unique_ptr<Task> task(static_cast<Task*>(data));
    Context& ctx = *static_cast<Context*>(ctxData);
    if (std::holds_alternative<RunCalls>(*task)) {
        runCalls(ctx);
    } else {
        runOnUiThread([&ctx, command = std::get<core::WindowCommand>(*task)] { carryOut(ctx, command); });
    }
}

void handleWindowCommand(Context& ctx, const core::WindowCommand& command) {
    using Kind = core::WindowCommand::Kind;
    // Judged as it arrives: judged only when carried out, a toggle sent while
    // the document is parsing could find the load done by then.
    if (command.kind == Kind::ToggleMaximise && !ctx.firstLoadDone) return;
    if (command.kind == Kind::Move || command.kind == Kind::Resize) {
        carryOut(ctx, command);  // the press is still held: no time to lose
    } else {
        g_thread_pool_push(ctx.tasks, new Task(command), nullptr);
    }
}

// Converts only the first characters of a posted string to UTF-8 to look for
// the key: a framed site can post megabytes, and converting them all would
// cost the user-interface thread far more than the check.
bool beginsWithKey(JSCValue* text, const std::string& key) {
    const int length = static_cast<int>(core::keyedPrefixLength(key));
    JSCValue* head = jsc_value_object_invoke_method(text, "slice", G_TYPE_INT, 0, G_TYPE_INT, length, G_TYPE_NONE);
    bool keyed = false;
    if (head && jsc_value_is_string(head)) {
        char* headText = jsc_value_to_string(head);
        keyed = core::beginsWithKey(headText, key);
        g_free(headText);
    }
    if (head) g_object_unref(head);
    return keyed;
}

}  // namespace

GThreadPool* newTaskPool(Context& ctx) {
    int threads = std::max(4, static_cast<int>(g_get_num_processors()));
    ctx.maxRunners = threads;
    return g_thread_pool_new(runTask, &ctx, threads, FALSE, nullptr);
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
    Context& ctx = *static_cast<Context*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    if (!jsc_value_is_string(value) || !beginsWithKey(value, ctx.key)) return;
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    core::Message parsed = core::parseMessage(std::string_view(text ? text : "", size), ctx.key);
    g_bytes_unref(bytes);

    switch (parsed.kind) {
    case core::Message::Kind::Call:
        ctx.readCalls.push_back(std::move(*parsed.call));
        if (ctx.readCalls.size() == 1) g_idle_add_full(G_PRIORITY_DEFAULT, handOverCalls, &ctx, nullptr);
        break;
    case core::Message::Kind::Window:
        handleWindowCommand(ctx, *parsed.window);
        break;
    case core::Message::Kind::Invalid:
        queueReply(ctx, core::encodeReplyText(*parsed.reply));
        break;
    case core::Message::Kind::Drop:
        break;
    }
}

}  // namespace shell::gtk
