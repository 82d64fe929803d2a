#include "platform/crash.h"

#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ucontext.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

sigjmp_buf frame_jump;
volatile sig_atomic_t frame_active = 0;
volatile sig_atomic_t crash_signal = 0;
volatile uintptr_t crash_address = 0;
alignas(16) char alt_stack[64 * 1024];

void restore_default_handlers()
{
    for (int s : kSignals) std::signal(s, SIG_DFL);
}

void on_signal(int sig, siginfo_t* info, void* uc)
{
    if (!frame_active) {
        // No frame (or a crash inside the crash handling): die as the signal would.
        restore_default_handlers();
        ::raise(sig);
        ::_exit(128 + sig);
    }
    frame_active = 0;
    crash_signal = sig;
    uintptr_t addr = 0;
#if defined(__x86_64__) && defined(REG_RIP)
    if (uc) addr = static_cast<uintptr_t>(static_cast<ucontext_t*>(uc)->uc_mcontext.gregs[REG_RIP]);
#endif
    if (!addr && info) addr = reinterpret_cast<uintptr_t>(info->si_addr);
    crash_address = addr;
    siglongjmp(frame_jump, 1);
}

void install_handlers()
{
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    ::sigaltstack(&ss, nullptr); // room to handle a stack overflow
    struct sigaction sa {};
    sa.sa_sigaction = on_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

std::string signal_text(int sig)
{
    switch (sig) {
    case SIGSEGV: return "Access violation (segmentation fault)";
    case SIGBUS: return "Bus error";
    case SIGFPE: return "Arithmetic exception";
    case SIGILL: return "Illegal instruction";
    case SIGABRT: return "Abnormal program termination";
    case SIGTRAP: return "Breakpoint";
    default: return "Signal " + std::to_string(sig);
    }
}

// These two are kept out of the function that calls sigsetjmp: the strings they build would
// live in its frame, where the jump back may clobber them.
[[gnu::noinline]] void record_signal(CrashInfo& info)
{
    info.signal = crash_signal;
    info.address = crash_address;
    info.text = signal_text(crash_signal);
}

[[gnu::noinline]] bool run_catching(CrashFrameBody body, void* context, int& result, CrashInfo& info)
{
    try {
        result = body(context);
    } catch (const std::exception& e) {
        frame_active = 0;
        info = CrashInfo{0, 0, std::string("Unhandled exception: ") + e.what()};
        return false;
    } catch (...) {
        frame_active = 0;
        info = CrashInfo{0, 0, "Unhandled exception"};
        return false;
    }
    return true;
}

} // namespace

bool run_in_crash_frame(CrashFrameBody body, void* context, int& result, CrashInfo& info)
{
    install_handlers();
    if (sigsetjmp(frame_jump, 1) != 0) {
        record_signal(info);
        return false;
    }
    frame_active = 1;
    const bool ok = run_catching(body, context, result, info);
    frame_active = 0;
    return ok;
}

void raise_breakpoint()
{
    ::raise(SIGTRAP);
    // Only reached when SIGTRAP is ignored by the environment.
    std::abort();
}

} // namespace platform
