#pragma once
// The shared main of the benchmark programs (bench_main.cpp), and the one
// thing a program may add to it: a start step of its own, e.g. benchmarks
// registered at run time, or a run as a child process of itself.

namespace pellanor::bench {

// Called by main after the QGuiApplication is made and before the
// benchmarks: a result of 0 or more ends the program with it (a child run);
// -1 goes on to the benchmarks.
using StartStep = int (*)(int argc, char** argv);

// Installs the program's start step; a static object of the program's:
//   const pellanor::bench::StartStepRegistration registration(&Start);
struct StartStepRegistration {
    explicit StartStepRegistration(StartStep step);
};

} // namespace pellanor::bench
