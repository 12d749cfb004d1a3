#include "glib_calls.h"

#include <glib.h>

#include "platform/linux/c_owner.h"

namespace zorim::platform {

namespace {

// The calling thread's own default context, made at its first call and dropped with the thread.
class ThreadContext {
public:
    ThreadContext() : m_context(g_main_context_new()) {
        g_main_context_push_thread_default(m_context.get());
    }
    ~ThreadContext() { g_main_context_pop_thread_default(m_context.get()); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    void DispatchPending() {
        while (g_main_context_iteration(m_context.get(), FALSE)) {
        }
    }

private:
    COwner<GMainContext, g_main_context_unref> m_context;
};

ThreadContext& ContextOfThisThread() {
    thread_local ThreadContext context;
    return context;
}

}  // namespace

GLibCalls::GLibCalls() {
    ContextOfThisThread().DispatchPending();
}

GLibCalls::~GLibCalls() {
    ContextOfThisThread().DispatchPending();
}

}  // namespace zorim::platform
