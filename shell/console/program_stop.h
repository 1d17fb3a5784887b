// The one way out of the program from deep inside a procedure, taken by the console and by devices,
// and the one way to hear of it: stopProgram leaves, untilStopped runs a procedure that may leave.
#pragma once

#include <optional>

#ifdef VAULTRUN_STOP_BY_JUMP
#include <csetjmp>
#endif

// Leaving the program from deep inside a procedure (the run-time error stop, the break key, or a
// test script that has run out of keys); only the program entry (and the readers that try a level
// and say why it cannot be played) hears of it, so the screen is flushed and the terminal restored
// on one path.
struct ProgramStop {
    int exitCode;
    bool scriptEnded = false;
};

#ifdef VAULTRUN_STOP_BY_JUMP

// A build that catches no exceptions (catching them makes the browser page's module a quarter
// larger) leaves by a long jump to the innermost untilStopped. The frames jumped over run no
// destructors, so none of them may hold the heap where a stop can come: what they held would stay
// taken for good (the page's tests hold the heap steady across games stopped every way).
struct StopPoint {
    std::jmp_buf where;
    ProgramStop stop{0};
    StopPoint* outer = nullptr;
};

inline StopPoint* innermostStopPoint = nullptr;

[[noreturn]] inline void stopProgram(ProgramStop stop) {
    innermostStopPoint->stop = stop;
    std::longjmp(innermostStopPoint->where, 1);
}

// The call of run stays a direct one (the page's waiting paths follow only those).
template <typename Procedure>
[[gnu::noinline]] std::optional<ProgramStop> untilStopped(Procedure run) {
    StopPoint point;
    point.outer = innermostStopPoint;
    innermostStopPoint = &point;
    if (setjmp(point.where) == 0) {
        run();
        innermostStopPoint = point.outer;
        return std::nullopt;
    }
    innermostStopPoint = point.outer;
    return point.stop;
}

#else

[[noreturn]] inline void stopProgram(ProgramStop stop) { throw stop; }

// The stop that ended run early, if any.
template <typename Procedure>
std::optional<ProgramStop> untilStopped(Procedure run) {
    try {
        run();
    } catch (const ProgramStop& stop) {
        return stop;
    }
    return std::nullopt;
}

#endif
